/*
 * Checks how JWTValidator sorts tokens into valid, expired and invalid, and how
 * JWTValidatorWrapper reports a refusal to its observers. A fake clock starts at kNow, the same
 * second that several tokens carry as exp, so the tests can step across the boundary exactly. The
 * captured log shows which messages a call wrote; loops over rows clear it first so that counts
 * belong to one row.
 */
#include "WebTestKit.h"

#include <ZarvelWeb/JWTValidator.h>
#include <ZarvelWeb/Jwt.h>

#include <Application/EventHandlerList.h>
#include <TestSupport/FakeClock.h>

using namespace Zarvel;
using namespace Zarvel::App::Web;
using namespace Zarvel::Test;
using namespace Zarvel::Test::Web;

namespace {

constexpr std::int64_t kNow = 1700000000;

class ValidatorTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Time::SystemClock::FromTimeT(kNow));
    JWTValidator validator{clock};
    LogCapture log;
};

TEST_F(ValidatorTest, TextsThatAreNotTokensAreInvalidAndLoggedOnce) {
    EXPECT_EQ(validator.validate("abc"), JWTValidator::ValidateResult::Invalid);
    EXPECT_EQ(log.count(google::GLOG_ERROR, "JWT parser error: "), 1) << log.dump();
    EXPECT_EQ(log.count(google::GLOG_ERROR, "Token invalid"), 1);
    EXPECT_EQ(validator.validate("abc"), JWTValidator::ValidateResult::Invalid);
    // The first call wrote two entries, the parser error and the verdict; the second call adds
    // none.
    EXPECT_EQ(log.entries().size(), 2u) << "answered from the cache";
    // A token whose expiry cannot be read gives the default time point.
    EXPECT_EQ(validator.expiresAt("abc"), Time::IClock::time_point());

    // parserError separates tokens that cannot be taken apart from those that parse but have no
    // numeric exp, such as a missing or quoted one. The insert puts a character outside the
    // base64url alphabet into the token, and the added ".x" makes a fourth part.
    const struct {
        std::string token;
        bool parserError;
    } rows[] = {
        {"", true},
        {MakeToken(R"({"sub":"u"})"), false},
        {MakeToken(R"({"exp":"1700000000"})"), false},
        {MakeToken(R"({"exp":1700000000})").insert(3, "*"), true},
        {MakeToken(R"({"exp":1700000000})") + ".x", true},
        {"e30.W10.x", true},
        {"e30.eyJleHAiOjE.x", true},
    };
    for (const auto& row : rows) {
        log.clear();
        EXPECT_EQ(validator.validate(row.token), JWTValidator::ValidateResult::Invalid) << row.token;
        EXPECT_EQ(log.count(google::GLOG_ERROR, "JWT parser error: "), row.parserError ? 1 : 0) << log.dump();
        EXPECT_EQ(log.count(google::GLOG_ERROR, "Token invalid"), 1) << row.token;
        // An empty string is found in any text, so for the empty token a character that no message
        // should hold is searched for instead.
        ExpectNoSecretIn(log, {row.token.empty() ? "\x01" : row.token});
    }
}

TEST_F(ValidatorTest, ComparesTheExpiryWithTheClockToTheMicrosecond) {
    const std::string token = MakeToken(R"({"exp":1700000000})");
    EXPECT_EQ(validator.validate(token), JWTValidator::ValidateResult::Valid);
    // One tick of the clock's duration is a microsecond. A token is still valid at the very
    // instant of its exp and expired one tick later.
    clock->Advance(Time::IClock::duration(1));
    EXPECT_EQ(validator.validate(token), JWTValidator::ValidateResult::Expired);

    const struct {
        std::int64_t secondsAgoTimes10;
        const char* line;
    } rows[] = {{36000, "Token expired 3600 seconds ago"}, {15, "Token expired 1 seconds ago"}};
    for (const auto& row : rows) {
        log.clear();
        // Tenths of a second times 100000 give microseconds: 15 becomes 1500000, or 1.5 seconds,
        // which the log cuts down to 1.
        clock->SetNow(Time::SystemClock::FromTimeT(kNow) + Time::IClock::duration(row.secondsAgoTimes10 * 100000));
        EXPECT_EQ(validator.validate(token), JWTValidator::ValidateResult::Expired);
        EXPECT_TRUE(log.contains(google::GLOG_WARNING, row.line)) << log.dump();
    }
    // Values beyond the range of a 64-bit integer must keep their direction and not wrap: far
    // future stays valid, far past expired. The clock still stands 1.5 seconds after kNow from the
    // last row, so an exp of 0.9 seconds after it has passed.
    EXPECT_EQ(validator.validate(MakeToken(R"({"exp":1e30})")), JWTValidator::ValidateResult::Valid);
    EXPECT_EQ(validator.validate(MakeToken(R"({"exp":-1e30})")), JWTValidator::ValidateResult::Expired);
    EXPECT_EQ(validator.validate(MakeToken(R"({"exp":1700000000.9})")), JWTValidator::ValidateResult::Expired);
    // The cap is the largest number of whole seconds, 9223372036854, that still fits into 64 bits
    // once turned into microseconds.
    EXPECT_EQ(ReadTokenExpiry(MakeToken(R"({"exp":18446744073709551615})")), INT64_MAX / 1000000);
}

// Observers write into one vector held by reference, so the order of calls across them can be
// compared; the vector must outlive them.
struct TokenObserver {
    enum class Action { Send = 4 };
    explicit TokenObserver(std::vector<std::string>& heard, std::string name) : heard(heard), name(std::move(name)) {}
    virtual ~TokenObserver() = default;
    virtual void OnTokenExpired(Action action, const std::string& token) {
        heard.push_back(name + " expired " + std::to_string(int(action)) + " " + token);
    }
    virtual void OnTokenInvalid(Action action, const std::string& token) {
        heard.push_back(name + " invalid " + std::to_string(int(action)) + " " + token);
    }
    std::vector<std::string>& heard;
    std::string name;
};

TEST_F(ValidatorTest, CheckTokenTellsEveryObserverInOrderBeforeItRefuses) {
    Core::EventHandlerList<TokenObserver> observers;
    std::vector<std::string> heard;
    TokenObserver first(heard, "first"), second(heard, "second");
    // The list is given plain pointers to locals, and the calls are expected in the order of
    // registration.
    observers.RegisterEventHandler(&first);
    observers.RegisterEventHandler(&second);
    JWTValidatorWrapper<TokenObserver> wrapper(&observers, clock);

    const std::string expired = MakeToken(R"({"exp":1600000000})");
    EXPECT_FALSE(wrapper.CheckToken(TokenObserver::Action::Send, expired));
    EXPECT_EQ(heard, (std::vector<std::string>{"first expired 4 " + expired, "second expired 4 " + expired}));
    heard.clear();
    EXPECT_FALSE(wrapper.CheckToken(TokenObserver::Action::Send, "x"));
    EXPECT_EQ(heard, (std::vector<std::string>{"first invalid 4 x", "second invalid 4 x"}));
    heard.clear();
    // This exp lies 100000000 seconds after kNow, so the token passes and no observer is called.
    EXPECT_TRUE(wrapper.CheckToken(TokenObserver::Action::Send, MakeToken(R"({"exp":1800000000})")));
    EXPECT_TRUE(heard.empty());
}

}  // namespace
