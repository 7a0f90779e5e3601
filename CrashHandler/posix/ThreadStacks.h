#pragma once

#include <cstddef>

namespace Zarvel::Core::detail {

// The alternate signal stack of each thread the process starts while enabled.
inline constexpr std::size_t kThreadAltStackSize = 64 * 1024;

// While on, every new thread runs on with an alternate signal stack of its own.
void EnableThreadAltStacks(bool on);

}  // namespace Zarvel::Core::detail
