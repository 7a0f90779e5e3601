#pragma once

#include "MuContent.h"

#include <Pagiron/Types.h>

#include <QPointF>

#include <map>
#include <optional>
#include <vector>

namespace Zarvel::PDF::Core {

class PageText;

// Where a run read from a page came from: each of its characters as the page draws it, and what
// the fonts that draw them can draw, so that writing it back keeps them.
struct TextSource {
    struct Glyph {
        uint32_t code = 0;   // the character as read
        double x = 0, y = 0;  // its origin
        // The page glyph that draws it: itself, an earlier character's (the further characters
        // of a ligature), or none (a space the text extraction inferred from a gap).
        int drawnBy = -1;
        Mu::DrawnGlyph drawn;  // when drawnBy is itself
        Color color;
    };
    long long document = -1;
    int pageObject = 0;
    TransformMatrix transform;  // the run's, as read
    std::vector<Glyph> glyphs;
    std::map<int, Mu::RunFont> fonts;  // by font object
};

namespace Content {
// The line under the point; of lines whose boxes overlap there, the one whose middle is nearest.
std::optional<size_t> LineAt(const PageText& text, const QPointF& point);
}  // namespace Content

}  // namespace Zarvel::PDF::Core
