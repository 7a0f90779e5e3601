#pragma once

// What a view or a print of a page shows, for the sources that run it through a device of their
// own: an image drawn once, the text of a page read once. Called inside fz_try: these throw.
extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace Zarvel::PDF::Core::Mu {

// MuPDF's page object is loaded only where an annotation other than a link or a popup shows:
// loading it parses every link's destination, a named one through the document's name tree.
struct ShownPage {
    pdf_obj* object = nullptr;  // the page dictionary, a reference of its own
    pdf_page* page = nullptr;   // null where the content alone shows
    fz_rect bounds{};           // in MuPDF's page space
};

// The page at pageIndex, whose object number is pageObject: the dictionary is loaded by its
// number, since a lookup by index walks the page tree (in a flat tree, past every page before it).
void LoadShownPage(fz_context* ctx, pdf_document* doc, int pageIndex, int pageObject, ShownPage* out);
// Runs the page under ctm with usage "View" or "Print".
void RunShownPage(fz_context* ctx, pdf_document* doc, const ShownPage& shown, fz_device* device, fz_matrix ctm,
                  const char* usage, fz_cookie* cookie);
void DropShownPage(fz_context* ctx, ShownPage* shown);

}  // namespace Zarvel::PDF::Core::Mu
