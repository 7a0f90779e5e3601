#pragma once

#include <string>

namespace Zarvel::Core::Base64 {

// The standard alphabet with "=" padding.
std::string Encode(const std::string& bytes);

}  // namespace Zarvel::Core::Base64
