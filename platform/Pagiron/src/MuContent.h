#pragma once

// The MuPDF sequences that read and change what a page shows: its text, links, highlight
// annotations and images. Like MuPdf.h, every function catches MuPDF's errors and answers with
// a status, and everything crossing this header is in PDF user space (points, y up).

#include <Pagiron/Types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct fz_context;
struct fz_display_list;
struct pdf_document;

namespace Zarvel::PDF::Core::Mu {

struct Cookie;

// Maps PDF user space to MuPDF's page space (y down, rotation applied) and back.
struct PageTransform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // MuPDF's order: x' = a·x + c·y + e
    void Map(double x, double y, double* ox, double* oy) const {
        *ox = a * x + c * y + e;
        *oy = b * x + d * y + f;
    }
    PageTransform Inverted() const;
};
bool PageTransformOf(fz_context* ctx, pdf_document* doc, int pageObject, PageTransform* out);

// ---- Text ---------------------------------------------------------------------------------

struct FontInfo {
    std::string name;  // the base font name as stored, subset tag included
    bool bold = false;
    bool italic = false;
};

struct TextChar {
    uint32_t code = 0;  // a code point
    Box box;
    double originX = 0, originY = 0;
    double size = 0;
    uint32_t rgb = 0;  // 0xRRGGBB
    int font = 0;      // into PageTextData::fonts
};

struct TextLine {
    std::vector<TextChar> chars;
    double dirX = 1, dirY = 0;  // baseline direction, unit length
    Box bounds;
};

struct PageTextData {
    std::vector<TextLine> lines;
    std::vector<FontInfo> fonts;
};

// The structured text of a display list in MuPDF's page space, mapped back by toUser.
bool ExtractText(fz_context* ctx, fz_display_list* list, const PageTransform& toUser, PageTextData* out);
// The same straight from the page, for a page read once: no list is built for it.
bool ExtractPageText(fz_context* ctx, pdf_document* doc, int pageIndex, int pageObject, const PageTransform& toUser,
                     PageTextData* out, Cookie* cookie);

// Glyphs filled with an opacity below 1, by their origin in user space; the structured text
// does not keep the opacity.
struct GlyphAlpha {
    double x = 0, y = 0, alpha = 1;
};
bool TranslucentGlyphs(fz_context* ctx, fz_display_list* list, const PageTransform& toUser,
                       std::vector<GlyphAlpha>* out);

// ---- Links and annotations ----------------------------------------------------------------

struct LinkArea {
    Box area;
    int annotObject = 0;  // object number; 0 for a direct dictionary
    int position = 0;     // place in the page's /Annots
};
bool ReadLinkAreas(fz_context* ctx, pdf_document* doc, int pageObject, std::vector<LinkArea>* out);

// The link's target: a destination page object (0 for none) with the coordinates it names,
// and the URI's bytes. Other actions give neither.
struct LinkTarget {
    int pageObject = 0;
    bool hasX = false, hasY = false;
    double x = 0, y = 0;
    std::string uri;
};
bool ReadLinkTarget(fz_context* ctx, pdf_document* doc, int pageObject, int position, LinkTarget* out);

struct Highlight {
    int position = 0;  // in /Annots
    std::vector<Box> quads;
    Color color;
};
// The topmost visible highlight whose quads hold the point.
bool FindHighlight(fz_context* ctx, pdf_document* doc, int pageObject, double x, double y, Highlight* out);
// Removes the annotation at that place of /Annots and its popup; one journal operation.
bool RemoveAnnotation(fz_context* ctx, pdf_document* doc, int pageObject, int position);
// One quad per box, with its appearance; one journal operation.
bool AddHighlight(fz_context* ctx, pdf_document* doc, int pageIndex, const std::vector<Box>& quads,
                  const Color& color);

// ---- Images -------------------------------------------------------------------------------

// A raster image drawn on a page, in drawing order.
struct PlacedImage {
    TransformMatrix matrix;  // maps the unit square to PDF user space
    int serial = 0;          // drawing order among the page's images
};
bool ListImages(fz_context* ctx, fz_display_list* list, const PageTransform& toUser,
                std::vector<PlacedImage>* out);
// Decodes the image of that serial as straight-alpha BGRA, at most maxPixels pixels.
bool DecodeImage(fz_context* ctx, fz_display_list* list, int serial, double maxPixels, int* width, int* height,
                 std::vector<uint8_t>* bgra);
// Removes the drawing of the image whose matrix (as ListImages gives it) is that one; shared
// content is copied for this page first. One journal operation.
bool RemoveImage(fz_context* ctx, pdf_document* doc, int pageIndex, const TransformMatrix& matrix,
                 bool* found);
// Draws BGRA pixels (straight alpha) over the page so that the unit square maps by matrix.
bool AddImage(fz_context* ctx, pdf_document* doc, int pageObject, int width, int height,
              const std::vector<uint8_t>& bgra, bool hasAlpha, const TransformMatrix& matrix);

// ---- Text runs ----------------------------------------------------------------------------

struct FontFace {
    std::string path;
    int index = 0;
};

// Glyph indexes of code points in a font file; 0 for those it lacks.
bool GlyphIndexes(fz_context* ctx, const FontFace& face, const std::vector<uint32_t>& codes,
                  std::vector<uint32_t>* out);
// Advances of code points in a font file, at size 1.
bool GlyphAdvances(fz_context* ctx, const FontFace& face, const std::vector<uint32_t>& codes,
                   std::vector<double>* out);

// A glyph by what it shows and where: the same character at the same origin (user space) is
// the same glyph, however the content around it changed.
struct GlyphKey {
    uint32_t code = 0;
    double x = 0, y = 0;
};

// A glyph as the page draws it, with what draws it again in its own font.
struct DrawnGlyph {
    uint32_t code = 0;       // its first code point; U+FFFD for none
    double x = 0, y = 0;     // origin in user space
    TransformMatrix matrix;  // glyph space at size 1 to user space
    bool invisible = false;  // drawn with text render mode 3
    int fontObject = 0;      // 0: its font is not one of the page's resources
    std::string bytes;       // its code in that font's encoding
    double advance = 0;      // in glyph space at size 1
};

// The characters a page font can draw, each with its code and advance.
struct RunFont {
    struct Glyph {
        std::string bytes;
        double advance = 0;
    };
    std::map<uint32_t, Glyph> glyphs;
};

// The glyphs the display list draws at those origins (codes aside), and what each of their fonts
// can draw, by font object.
bool ReadDrawnGlyphs(fz_context* ctx, pdf_document* doc, fz_display_list* list, int pageObject,
                     const PageTransform& toUser, const std::vector<GlyphKey>& near, std::vector<DrawnGlyph>* out,
                     std::map<int, RunFont>* fonts);

// Removes from the page's content every glyph that is one of the keys; found tells whether each
// key was there, and nothing is removed (false) when one was not. Shared content is copied for
// this page first. One journal operation.
bool RemoveGlyphs(fz_context* ctx, pdf_document* doc, int pageIndex, const std::vector<GlyphKey>& keys, bool* found);

struct TextGlyph {
    uint32_t code = 0;       // a code point
    int font = -1;           // into the faces given with it; -1: in fontObject, by bytes
    int fontObject = 0;
    std::string bytes;
    TransformMatrix matrix;  // glyph space at size 1 to user space
    bool invisible = false;
    double red = 0, green = 0, blue = 0, alpha = 1;  // 0..1
};
// Writes the glyphs over the page: in the page's fonts by their codes, or in the faces given,
// each embedded as a subset of the glyphs it draws, with a ToUnicode map. One journal operation.
bool AddText(fz_context* ctx, pdf_document* doc, int pageObject, const std::vector<FontFace>& faces,
             const std::vector<TextGlyph>& glyphs);

}  // namespace Zarvel::PDF::Core::Mu
