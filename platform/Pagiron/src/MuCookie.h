#pragma once

// What a Cookie is, for the sources that hand it to MuPDF.
extern "C" {
#include <mupdf/fitz.h>
}

namespace Zarvel::PDF::Core::Mu {

struct Cookie {
    fz_cookie cookie{};
};

}  // namespace Zarvel::PDF::Core::Mu
