#pragma once

#include <QPointF>

#include <any>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Coordinates throughout the engine are PDF user space in points: y grows upwards, boxes are
// unrotated, and a page's box is its crop box clipped to its media box.
namespace Zarvel::PDF {

// Quarter turns clockwise.
enum Rotation : int { Rotation0 = 0, Rotation90 = 1, Rotation180 = 2, Rotation270 = 3 };

enum class ViewType : int { Page = 0, Preview = 1, Print = 2 };

// Affine matrix in QMatrix order: x' = m11·x + m21·y + dx, y' = m12·x + m22·y + dy.
struct TransformMatrix {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

struct Color {
    int32_t red = 0, green = 0, blue = 0, alpha = 255;
};

// A rectangle in points with top > bottom.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// One UTF-16 code unit of a page's text with its glyph box.
struct SymbolDesc {
    int index = 0;
    uint32_t charCode = 0;
    double lineCoordinate = 0;
    Box box;
};

// Symbol positions of one search hit in the text object reported with it.
struct SearchResultInfo {
    uint32_t first = 0;
    uint32_t count = 0;
};

struct LinkInfo {
    int destinationPage = -1;
    double x = 0, y = 0;
    std::string url;
};

// Two corners of a text run's bounds, its unrotated size and its baseline angle (radians,
// counter-clockwise).
struct TextFrame {
    QPointF first, second;
    double width = 0, height = 0, angle = 0;
};

enum KeyModifier : int { Shift = 1, Ctrl = 2, Alt = 4, Meta = 8, Keypad = 16, AutoRepeat = 32 };
using KeyModifiers = int;

// Opaque to callers; empty means none.
using TextIds = std::vector<uint32_t>;

// "rects" → std::vector<Box>, "color" → Color, "transformMatrix" → TransformMatrix,
// "type" → uint32_t.
using AnnotationProperties = std::map<std::string, std::any>;

// Defined by the fonts provider library; the engine only keeps the pointer.
class IFontProviderFactory;

}  // namespace Zarvel::PDF
