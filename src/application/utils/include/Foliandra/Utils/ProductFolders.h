#pragma once

namespace Zarvel::PDF::Util {

// The product's folder inside the user's Documents and Pictures folders.
inline constexpr const char* kProductFolderName = "Folvane by Zarvel";

}  // namespace Zarvel::PDF::Util
