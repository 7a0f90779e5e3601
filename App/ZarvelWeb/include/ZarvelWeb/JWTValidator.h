#pragma once

#include <Application/EventHandlerList.h>
#include <Foundation/Clock.h>

#include <memory>
#include <string>

namespace Zarvel::App::Web {

// Knows the expiry of tokens (cached per text) and compares it with the clock.
class JWTValidator {
public:
    enum class ValidateResult { Valid = 0, Expired = 1, Invalid = 2 };

    explicit JWTValidator(const std::shared_ptr<Time::ISystemClock>& clock);
    ~JWTValidator();
    JWTValidator(const JWTValidator&) = delete;
    JWTValidator& operator=(const JWTValidator&) = delete;

    // The zero time point when the token has no usable expiry.
    Time::IClock::time_point expiresAt(const std::string& token) const;
    ValidateResult validate(const std::string& token) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The token check of a service: refuses an unusable token and tells the observers.
template <class Observer>
class JWTValidatorWrapper {
public:
    JWTValidatorWrapper(Core::EventHandlerList<Observer, Core::SyncExecutePolicy>* observers,
                        const std::shared_ptr<Time::ISystemClock>& clock)
        : observers(observers), validator(clock) {}

    bool CheckToken(typename Observer::Action action, const std::string& token) {
        switch (validator.validate(token)) {
        case JWTValidator::ValidateResult::Valid:
            return true;
        case JWTValidator::ValidateResult::Expired:
            observers->Notify(&Observer::OnTokenExpired, action, token);
            return false;
        case JWTValidator::ValidateResult::Invalid:
            break;
        }
        observers->Notify(&Observer::OnTokenInvalid, action, token);
        return false;
    }

private:
    Core::EventHandlerList<Observer, Core::SyncExecutePolicy>* observers;
    JWTValidator validator;
};

}  // namespace Zarvel::App::Web
