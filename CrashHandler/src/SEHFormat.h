#pragma once

#include "TextSink.h"

#include <Crashwell/SEHInformation.h>

namespace Zarvel::Core::detail {

// SEHInformation into a sink: async-signal-safe. `modulePath` empty (or null) for an address
// in no module.
void FormatSEHInformation(const SEHRecord& record, const char* modulePath, std::uintptr_t loadBase, TextSink& out);

}  // namespace Zarvel::Core::detail
