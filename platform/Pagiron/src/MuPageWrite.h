#pragma once

// Steps of the edits that draw onto a page. Unlike the rest of the Mu layer they throw MuPDF's
// errors: they run inside an edit's fz_try. Only the Mu*.cpp files include it.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace Zarvel::PDF::Core::Mu {

// The page's own resource dictionary of that kind (/XObject, /Font, /ExtGState); an inherited
// or shared one is copied for the page first.
pdf_obj* OwnResources(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* kind);
// Puts value into dict under a new name "prefixN", written to name.
void PutUnused(fz_context* ctx, pdf_obj* dict, const char* prefix, pdf_obj* value, char (&name)[32]);
// Appends drawing after the page's content, which is wrapped in q ... Q so its state cannot
// move what comes after.
void AppendContent(fz_context* ctx, pdf_document* doc, pdf_obj* page, fz_buffer* drawing);

}  // namespace Zarvel::PDF::Core::Mu
