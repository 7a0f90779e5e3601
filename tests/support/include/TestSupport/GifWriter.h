#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace Zarvel::Test {

// A looping animated GIF of solid-coloured frames, for tests that need an animation.
struct GifFrame {
    QColor color;
    int delayCentiseconds = 10;  // 0 to 65535
};

// False when the file cannot be written.
bool WriteGif(const QString& path, int width, int height, const std::vector<GifFrame>& frames);

}  // namespace Zarvel::Test
