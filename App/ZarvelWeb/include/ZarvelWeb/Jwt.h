#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Zarvel::App::Web {

// The "exp" claim of a JSON Web Token, in whole seconds since the epoch, clamped to what a
// microsecond time point holds; none when the claim is missing or not a number. Throws
// Zarvel::Exception when the text is not three Base64url parts with JSON objects in the
// first two. The signature is not checked: use the result only to schedule or skip work,
// never to decide on identity or access.
std::optional<std::int64_t> ReadTokenExpiry(const std::string& token);

}  // namespace Zarvel::App::Web
