/*
 * Checks the helpers that parse replies and mask log text, with no server involved. Raw reply
 * texts go through Body into the two reply parsers, and the resulting verdict and data are
 * compared, the data in serialized form. ParseErrorInfo takes the data of a failed reply one step
 * further, to a code and a message. The remaining tests cover the account records, the bearer
 * header and LogSafeBody, which decides what part of a body may be logged.
 */
#include <ZarvelWeb/Utils.h>

#include <Foundation/DataInput.h>
#include <Foundation/JsonSerializer.h>
#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

using namespace Zarvel;
using namespace Zarvel::App::Web;
using Core::DataStore;
using Core::JsonSerializer;
using Zarvel::Test::LogCapture;

namespace {

boost::intrusive_ptr<Core::IDataInput> Body(const std::string& text) {
    // The input reads the string in place; keep the texts alive for the test.
    static std::vector<std::unique_ptr<std::string>> texts;
    // Each string is held by its own pointer, so its address stays valid when the vector grows and
    // moves its elements.
    texts.push_back(std::make_unique<std::string>(text));
    return Core::DataInputString::Create(texts.back().get());
}

DataStore Json(const std::string& text) { return JsonSerializer::Deserialize(text); }

TEST(ReplyParsingTest, EnvelopesDecideByTheirVerdictOrByAnOkStatus) {
    // A success member decides whatever the status, so a 500 can succeed and a 200 can fail; the
    // data is then the "data" or "error" member, or {} if absent. Without that member the status
    // decides, 200 and 204 passing and 500 and 0 failing, and the whole body is the data. A body
    // that does not parse fails even with 200 and yields {}.
    const struct {
        const char* body;
        int status;
        bool success;
        const char* data;  // serialized
    } rows[] = {
        {R"({"success":true,"data":{"token":"t"}})", 200, true, R"({"token":"t"})"},
        {R"({"success":true,"data":{"a":1}})", 500, true, R"({"a":1})"},
        {R"({"success":false})", 200, false, "{}"},
        {R"({"success":false,"error":"bad"})", 400, false, R"("bad")"},
        {R"({"token":"t"})", 200, true, R"({"token":"t"})"},
        {R"({"token":"t"})", 204, true, R"({"token":"t"})"},
        {R"({"message":"down"})", 500, false, R"({"message":"down"})"},
        {R"({"token":"t"})", 0, false, R"({"token":"t"})"},
        {"", 0, false, "{}"},
        {"<html>502</html>", 502, false, "{}"},
        {R"({"success":tr)", 200, false, "{}"},
    };
    for (const auto& row : rows) {
        const ParsedReply parsed = ParseEnvelopeReply(Body(row.body), row.status);
        EXPECT_EQ(parsed.success, row.success) << row.body << " " << row.status;
        EXPECT_EQ(JsonSerializer::Serialize(parsed.data), row.data) << row.body;
    }
    // The data of a failed reply feeds straight into ParseErrorInfo, also when the reply had no
    // envelope.
    EXPECT_EQ(ParseErrorInfo(ParseEnvelopeReply(Body(R"({"message":"down"})"), 500).data).message, "down ");
}

TEST(ReplyParsingTest, JsonRpcRepliesSucceedWithAResultAndLogTheirErrorSafely) {
    LogCapture log;
    // The presence of "result" decides: it wins over an "error" beside it, and a null result still
    // succeeds, with {} as data. Otherwise the "error" member becomes the data, or the whole reply
    // if that is missing too.
    const struct {
        const char* body;
        bool success;
        const char* data;
    } rows[] = {
        {R"({"result":{"entries":[]},"error":{"code":1}})", true, R"({"entries":[]})"},
        {R"({"result":null})", true, "{}"},
        {R"({"error":{"code":-32602,"message":"bad","password":"pw"}})", false,
         R"({"code":-32602,"message":"bad","password":"pw"})"},
        {R"({"jsonrpc":"2.0"})", false, R"({"jsonrpc":"2.0"})"},
        {"not json", false, "{}"},
    };
    for (const auto& row : rows) {
        const ParsedReply parsed = ParseJsonRpcReply(Body(row.body));
        EXPECT_EQ(parsed.success, row.success) << row.body;
        EXPECT_EQ(JsonSerializer::Serialize(parsed.data), row.data) << row.body;
    }
    // Masking touches only the logged copy: the parsed data in the row above still holds "pw".
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, R"({"code":-32602,"message":"bad","password":"***"})"))
        << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, R"({"jsonrpc":"2.0"})"));
}

TEST(ReplyParsingTest, ServerErrorsReadTheirCodeAndTexts) {
    // A bare string is taken as the message unchanged, with code -1. In an object the texts of
    // "message" and "data" are each followed by a blank, giving "M D ". If there is no text, or it
    // is not a string, the message is "Unknown error", but a code that is present is still read.
    const struct {
        DataStore error;
        int code;
        const char* message;
    } rows[] = {
        {DataStore("plain"), -1, "plain"},
        {DataStore(""), -1, ""},
        {Json(R"({"code":3,"message":"M"})"), 3, "M "},
        {Json(R"({"code":3,"message":"M","data":"D"})"), 3, "M D "},
        {Json(R"({"code":3})"), 3, "Unknown error"},
        {Json(R"({"code":3,"message":7})"), 3, "Unknown error"},
        {Json("[1]"), -1, "Unknown error"},
        {DataStore(), -1, "Unknown error"},
    };
    for (const auto& row : rows) {
        const ServerError error = ParseErrorInfo(row.error);
        EXPECT_EQ(error.code, row.code) << JsonSerializer::Serialize(row.error);
        EXPECT_EQ(error.message, row.message) << JsonSerializer::Serialize(row.error);
    }
}

TEST(AccountRecordsTest, ProfilesReadWhatIsThereAndToleratePoorlyTypedMembers) {
    using Kind = Request::Parameter::Kind;
    const DataStore full = Json(R"({"username":"u","email":"e@x","createdAt":"2024-01-02","isEmailVerified":true,
        "country":"DE","language":"de","isBlocked":false,
        "aliases":[{"email":"a@x","confirmed":true,"username":"au","confirmedAt":"c","verificationCodeExpiresAt":"v",
                    "verificationCodeSentAt":"s"},{"email":"b@x"}],
        "profile":{"pictureUrl":"https://p/1.png","pictureSource":"gravatar"}})");
    // The two cookies differ only in case, and the wrong one comes first, so a lookup that ignores
    // case would return "no".
    const UserInfo info =
        ParseUserInfo(full, {{Kind::Cookie, "phpsessid", "no"}, {Kind::Cookie, "PHPSESSID", "s1"}});
    EXPECT_EQ(info.username, "u");
    EXPECT_EQ(info.email, "e@x");
    EXPECT_EQ(info.createdAt, "2024-01-02");
    EXPECT_TRUE(info.isEmailVerified);
    EXPECT_EQ(info.country, "DE");
    EXPECT_EQ(info.language, "de");
    EXPECT_FALSE(info.isBlocked);
    EXPECT_EQ(info.sessionId, "s1") << "only the exact name is the session";
    ASSERT_EQ(info.aliases.size(), 2u);
    EXPECT_EQ(info.aliases[0].email, "a@x");
    EXPECT_TRUE(info.aliases[0].confirmed);
    EXPECT_EQ(info.aliases[0].verificationCodeSentAt, "s");
    // The second alias has only an email; a missing flag reads as false.
    EXPECT_FALSE(info.aliases[1].confirmed);
    EXPECT_EQ(info.profile.pictureSource, "gravatar");

    // Members of the wrong type count as absent: an object for the alias list, a string for the
    // profile and a number for the email leave the defaults and do not throw.
    const UserInfo odd = ParseUserInfo(Json(R"({"aliases":{"email":"a"},"profile":"p","email":5})"),
                                       {{Kind::Cookie, "phpsessid", "no"}});
    EXPECT_TRUE(odd.aliases.empty());
    EXPECT_EQ(odd.profile.pictureUrl, "");
    EXPECT_EQ(odd.email, "");
    EXPECT_EQ(odd.sessionId, "");

    std::vector<Request::Parameter> parameters;
    // An empty token still adds the header, with the blank after "Bearer".
    MakeBearerHeader(parameters, "");
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].name, "Authorization");
    EXPECT_EQ(parameters[0].value, "Bearer ");
    EXPECT_EQ(parameters[0].kind, Kind::Header);
}

TEST(LogSafeBodyTest, HidesSecretsAtAnyDepthAndCapsTheLength) {
    // Keys match without regard to case, inside nested objects and arrays alike. Only string
    // values are replaced here: the number under "password" and the ordinary message stay.
    EXPECT_EQ(LogSafeBody(R"({"Token":"a","x":{"refresh_token":"b","list":[{"CODE":"c"}]},"accessToken":"d",)"
                          R"("password":5,"message":"m"})"),
              R"({"Token":"***","x":{"refresh_token":"***","list":[{"CODE":"***"}]},"accessToken":"***",)"
              R"("password":5,"message":"m"})");
    // Valid JSON that is too long is cut to exactly 1024 bytes in total.
    const std::string longJson = R"({"message":")" + std::string(5000, 'x') + R"("})";
    EXPECT_EQ(LogSafeBody(longJson).size(), 1024u);
}

// Whatever does not parse may hold a secret in any form: only its size and type are logged.
TEST(LogSafeBodyTest, ABodyThatIsNotJsonIsNeverShown) {
    // The first body has text after its JSON, the second a byte that is not valid UTF-8, the third
    // is HTML. The size counts bytes, so \xff adds one to reach 22. In the content type, the
    // carriage return and the line feed each turn into a question mark, which keeps the message on
    // one line.
    const struct {
        std::string body;
        std::string contentType;
        std::string logged;
    } rows[] = {
        {R"({"success":false,"token":"tk-secret"} trailing)", "application/json",
         R"((46 bytes that are not JSON, content type "application/json"))"},
        {"{\"token\":\"tk-secret\xff\"}", "", R"((22 bytes that are not JSON, content type ""))"},
        {"<html>tk-secret</html>", "text/html\r\nX: 1", R"((22 bytes that are not JSON, content type "text/html??X: 1"))"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(LogSafeBody(row.body, row.contentType), row.logged) << row.body;
    }
}

}  // namespace
