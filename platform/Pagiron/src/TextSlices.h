#pragma once

#include <Pagiron/Core/DocumentConverter.h>

#include <cstddef>

namespace Zarvel::PDF::Core {

// Plain text to `format`, read and laid out a slice of about `sliceBytes` at a time (each cut
// after a line end), its pages running on across the slices as if the text were laid out
// whole. DocumentConverter takes 512 KiB slices; tests take small ones to put many seams into
// a short text.
DocumentConverter::Result ConvertTextInSlices(const std::string& input, const std::string& output,
                                              const std::string& format, const DocumentConverter::Progress& progress,
                                              const std::atomic<bool>* cancel, size_t sliceBytes);

}  // namespace Zarvel::PDF::Core
