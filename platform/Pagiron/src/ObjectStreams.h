#pragma once

#include <cstddef>
#include <string>

namespace Zarvel::PDF::Core {

// The same unencrypted PDF with its objects packed into compressed object streams (by qpdf):
// MuPDF writes every object on its own, which makes a file whose producer packed them (pdfTeX,
// LuaTeX, qpdf) a quarter larger. Streams are copied as they are. Empty when it cannot be done;
// the file is then written as it stands.
std::string PackObjectStreams(const char* pdf, size_t size);

}  // namespace Zarvel::PDF::Core
