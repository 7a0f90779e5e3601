/*
 * Tells whether a token can still be used by comparing its expiry with the clock's current time.
 * validate takes the expiry from expiresAt, which decodes a token the first time it sees it and
 * afterwards answers from the map in Impl. A token that cannot be decoded ends up as the default
 * time point, and validate reads that as Invalid.
 */
#include <ZarvelWeb/JWTValidator.h>
#include <ZarvelWeb/Jwt.h>

#include <Foundation/Exception.h>

#include <boost/exception/diagnostic_information.hpp>

#include <glog/logging.h>

#include <limits>
#include <map>

namespace Zarvel::App::Web {

namespace {

// The "exp" claim, or -1 when it cannot be read. The token text never reaches the log.
std::int64_t DecodeToken(const std::string& token) {
    try {
        // A token without a usable claim falls out of the try block and shares the -1 exit with
        // the exceptions.
        if (const auto expiry = ReadTokenExpiry(token)) {
            return *expiry;
        }
    } catch (const Exception& error) {
        LOG(ERROR) << "JWT parser error: " << boost::diagnostic_information(error);
    } catch (const std::exception& error) {
        LOG(ERROR) << "JWT parser error: " << error.what();
    } catch (...) {
        LOG(ERROR) << "Unknown JWT parser error";
    }
    LOG(ERROR) << "Token invalid";
    return -1;
}

}  // namespace

struct JWTValidator::Impl {
    std::shared_ptr<Time::ISystemClock> clock;
    // Failures are stored as well, so a bad token is parsed and logged as an error once per
    // validator.
    std::map<std::string, Time::IClock::time_point> cache;
};

JWTValidator::JWTValidator(const std::shared_ptr<Time::ISystemClock>& clock)
    : impl(new Impl{clock, {}}) {}

JWTValidator::~JWTValidator() = default;

Time::IClock::time_point JWTValidator::expiresAt(const std::string& token) const {
    if (const auto found = impl->cache.find(token); found != impl->cache.end()) {
        return found->second;
    }
    const std::int64_t seconds = DecodeToken(token);
    // A claim of exactly -1 is treated like an unreadable one.
    const auto expiry = seconds == -1 ? Time::IClock::time_point() : Time::ISystemClock::FromTimeT(seconds);
    impl->cache.emplace(token, expiry);
    return expiry;
}

JWTValidator::ValidateResult JWTValidator::validate(const std::string& token) const {
    const auto expiry = expiresAt(token);
    if (expiry == Time::IClock::time_point()) {
        return ValidateResult::Invalid;
    }
    const auto now = impl->clock->Now();
    // A token whose expiry equals the current time still counts as valid.
    if (expiry >= now) {
        return ValidateResult::Valid;
    }
    std::int64_t late = 0;
    // With an expiry far below zero the difference can exceed 64 bits, so it is capped at the
    // maximum. The division below turns ticks into whole seconds: 2500000 is logged as 2.
    if (__builtin_sub_overflow(now.time_since_epoch().count(), expiry.time_since_epoch().count(), &late)) {
        late = std::numeric_limits<std::int64_t>::max();
    }
    LOG(WARNING) << "Token expired " << late / 1000000 << " seconds ago";
    return ValidateResult::Expired;
}

}  // namespace Zarvel::App::Web
