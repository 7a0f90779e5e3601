#pragma once

// Checks of what MuPDF takes on trust from a file, made before MuPDF acts on it: sizes and
// tables an object declares, which MuPDF allocates and indexes by without comparing them with
// what the object holds.

#include <cstddef>

struct fz_context;
struct pdf_document;
struct pdf_obj;

namespace Zarvel::PDF::Core::Mu {

// The most annotations of one page that are drawn; a page of more is drawn without them.
constexpr int kMaxDrawnAnnotations = 10'000;

// What is wrong with an object the page draws (its resources, forms, patterns, fonts, shadings,
// functions, images and annotation appearances, followed without recursion), or null when
// nothing is: a sampled function whose table is beyond its data or beyond what may be
// sampled, a stitching function whose arrays disagree, an image declaring more pixels than
// may be decoded (by its own headers for JPX and JBIG2), or more objects than a page may
// draw. Never throws; an object that cannot be read is left to MuPDF.
const char* HostileObject(fz_context* ctx, pdf_obj* page);

// The stack a write of the whole document may need: MuPDF marks the objects it keeps by
// recursion, one level for each object along a chain of references (an outline's /Next
// chain of a hundred thousand entries), so the deepest chain is bounded by the object count.
size_t WriteStackBytes(fz_context* ctx, pdf_document* doc);

}  // namespace Zarvel::PDF::Core::Mu
