#pragma once

// What a Cookie is, for the sources that hand it to MuPDF. Every fz_cookie the engine hands to
// MuPDF is the first member of one, so a run processor finds its Cookie from MuPDF's.
extern "C" {
#include <mupdf/fitz.h>
}

#include <atomic>

namespace Zarvel::PDF::Core::Mu {

struct Cookie {
    fz_cookie cookie{};
    // Aborted so that an edit need not wait: the page is drawn again after it.
    std::atomic<bool> cancelled{false};
    // Forms run under it so far, and whether that reached the bound on a page's work (counted
    // on the thread that runs it).
    int forms = 0;
    bool tooComplex = false;
};

}  // namespace Zarvel::PDF::Core::Mu
