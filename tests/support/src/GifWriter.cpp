#include <TestSupport/GifWriter.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace Zarvel::Test {
namespace {

void Put16(QByteArray& out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// LZW data without compression: 2-bit pixels in 3-bit codes, with a clear code before every
// two pixels so the code width never grows.
QByteArray PixelData(int pixelCount, int colourIndex) {
    constexpr int kClear = 4, kEnd = 5, kWidth = 3;
    QByteArray bytes;
    unsigned bits = 0;
    int bitCount = 0;
    auto put = [&](int code) {
        bits |= unsigned(code) << bitCount;
        bitCount += kWidth;
        while (bitCount >= 8) {
            bytes.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    for (int i = 0; i < pixelCount; ++i) {
        if (i % 2 == 0) {
            put(kClear);
        }
        put(colourIndex);
    }
    put(kEnd);
    if (bitCount > 0) {
        bytes.append(char(bits & 0xFF));
    }
    QByteArray blocks;
    blocks.append(char(2));  // minimum code size
    for (int offset = 0; offset < bytes.size(); offset += 255) {
        const QByteArray block = bytes.mid(offset, 255);
        blocks.append(char(block.size()));
        blocks.append(block);
    }
    blocks.append(char(0));
    return blocks;
}

}  // namespace

bool WriteGif(const QString& path, int width, int height, const std::vector<GifFrame>& frames) {
    // Four palette entries: the frames' colours in order, the rest black.
    std::vector<QColor> palette;
    for (const GifFrame& frame : frames) {
        if (std::find(palette.begin(), palette.end(), frame.color) == palette.end() && palette.size() < 4) {
            palette.push_back(frame.color);
        }
    }
    palette.resize(4, QColor(Qt::black));

    QByteArray out("GIF89a");
    Put16(out, width);
    Put16(out, height);
    out.append(char(0x91));  // global table of 4 colours
    out.append(char(0));
    out.append(char(0));
    for (const QColor& colour : palette) {
        out.append(char(colour.red()));
        out.append(char(colour.green()));
        out.append(char(colour.blue()));
    }
    out.append(QByteArray::fromHex("21FF0B4E45545343415045322E300301000000"));  // loop for ever
    for (const GifFrame& frame : frames) {
        out.append(QByteArray::fromHex("21F904"));
        out.append(char(0x04));  // keep the frame in place; no transparency
        Put16(out, frame.delayCentiseconds);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2C));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, width);
        Put16(out, height);
        out.append(char(0));
        const auto index = std::find(palette.begin(), palette.end(), frame.color) - palette.begin();
        out.append(PixelData(width * height, int(index)));
    }
    out.append(char(0x3B));

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

}  // namespace Zarvel::Test
