#pragma once

#include <string>

namespace Zarvel::Core {

// Knows the interface language in use, as a locale code ("en_US"); empty when none is set.
class ILocaleSource {
public:
    virtual ~ILocaleSource() = default;
    virtual const std::string& GetCurrentLocale() const = 0;
};

}  // namespace Zarvel::Core
