// Draws the splash animation (800×200: the product name and a page being filled with lines,
// a light running along the bar below) and writes it as an animated GIF.
// Usage: FolvaneSplashArt OUT.gif
#include <AppUtils/CommandLine.h>

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 200;
// Thirty frames of 5 hundredths of a second make a loop of 1.5 seconds.
constexpr int kFrames = 30;
constexpr int kDelayCentiseconds = 5;

const QColor kBackground(0x1d, 0x3b, 0x63);
const QColor kAccent(0x5b, 0xa4, 0xf5);
const QColor kTrack(0x16, 0x2d, 0x4c);

// Paints one frame from its number alone, so frames do not depend on each other. The pixel format
// must stay 32-bit, because Palette and Indices read the scan lines as QRgb.
QImage DrawFrame(int frame) {
    // The last frame has t = 29/30, not 1; t = 1 would look like frame 0 and make the loop pause
    // there.
    const double t = double(frame) / kFrames;  // 0 … 1 over one loop
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // A page with a folded corner, its lines written one after the other.
    const QRectF page(96, 44, 78, 100);
    const double fold = 22;
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - fold, page.top());
    sheet.lineTo(page.right(), page.top() + fold);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    p.fillPath(sheet, Qt::white);
    // The folded flap lies inside the white sheet's outline, so it has to be filled after the
    // sheet.
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    p.fillPath(corner, QColor(0xc9, 0xd6, 0xe6));
    const int lines = 5;
    const double written = t * (lines + 1);  // one beat of rest with every line written
    for (int i = 0; i < lines; ++i) {
        const double share = std::clamp(written - i, 0.0, 1.0);
        const double full = (i == lines - 1 ? 30 : 50);
        if (share > 0)
            p.fillRect(QRectF(page.left() + 12, page.top() + 36 + i * 12, full * share, 5), kAccent);
    }

    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(58);
    name.setBold(true);
    p.setFont(name);
    p.setPen(Qt::white);
    // The point is the left end of the text's baseline, not its top corner.
    p.drawText(QPointF(206, 108), QStringLiteral("Folvane"));
    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(19);
    p.setFont(line);
    p.setPen(QColor(0xb8, 0xcd, 0xe6));
    p.drawText(QPointF(208, 142), QStringLiteral("PDF reader and editor"));

    // The bar: a light runs along it and wraps round.
    const QRectF track(96, 166, 608, 4);
    p.fillRect(track, kTrack);
    const double length = 150;
    // The extra length lets the light leave completely: at t = 0 its head is at the left edge of
    // the track, and near t = 1 its tail reaches the right edge. The bar is therefore empty at the
    // wrap and the loop shows no jump. Halfway, the head is at 96 + 379 = 475.
    const double head = track.left() + t * (track.width() + length);
    // The light starts and ends outside the track, so it must be clipped. The clip comes last
    // because it would also cut off the page and the text.
    p.setClipRect(track);
    QLinearGradient light(head - length, 0, head, 0);
    // The tail has the track's own colour, so the light fades in without a visible edge.
    light.setColorAt(0, kTrack);
    light.setColorAt(1, kAccent);
    p.fillRect(QRectF(head - length, track.top(), length, track.height()), light);
    return image;
}

// One palette for every frame: the most used colours, at five bits a channel.
std::vector<QRgb> Palette(const std::vector<QImage>& frames) {
    std::unordered_map<uint32_t, long> counts;
    for (const QImage& frame : frames) {
        for (int y = 0; y < frame.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                ++counts[((qRed(row[x]) >> 3) << 10) | ((qGreen(row[x]) >> 3) << 5) | (qBlue(row[x]) >> 3)];
        }
    }
    // Pairs are sorted by count, largest first, and equal counts by key, so the result does not
    // depend on the hash map's order.
    std::vector<std::pair<long, uint32_t>> byUse;
    for (const auto& [key, count] : counts)
        byUse.emplace_back(count, key);
    std::sort(byUse.rbegin(), byUse.rend());
    std::vector<QRgb> palette;
    for (size_t i = 0; i < byUse.size() && palette.size() < 256; ++i) {
        const uint32_t key = byUse[i].second;
        // Repeats the top bits in the low ones to spread 0…31 over 0…255: 31 becomes 255 and 16
        // becomes 132, where a plain shift would stop at 248.
        const auto channel = [](uint32_t five) { return int((five << 3) | (five >> 2)); };
        palette.push_back(qRgb(channel(key >> 10), channel((key >> 5) & 31), channel(key & 31)));
    }
    // Indices and the GIF colour table both count on exactly 256 entries, so a shorter palette is
    // padded with black.
    palette.resize(256, qRgb(0, 0, 0));
    return palette;
}

// Maps each pixel, row by row, to the palette entry with the smallest squared RGB distance. The
// search over 256 entries runs once per distinct colour; the map answers repeats.
std::vector<uint8_t> Indices(const QImage& frame, const std::vector<QRgb>& palette) {
    std::unordered_map<QRgb, uint8_t> nearest;
    std::vector<uint8_t> indices;
    indices.reserve(size_t(frame.width()) * frame.height());
    for (int y = 0; y < frame.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb colour = row[x] | 0xff000000u;
            auto found = nearest.find(colour);
            if (found == nearest.end()) {
                int best = 0;
                long bestDistance = -1;
                for (int i = 0; i < 256; ++i) {
                    const long dr = qRed(colour) - qRed(palette[i]);
                    const long dg = qGreen(colour) - qGreen(palette[i]);
                    const long db = qBlue(colour) - qBlue(palette[i]);
                    const long distance = dr * dr + dg * dg + db * db;
                    // The strict comparison keeps the lowest index on a tie, so the black padding
                    // cannot displace an equal earlier entry.
                    if (bestDistance < 0 || distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
                found = nearest.emplace(colour, uint8_t(best)).first;
            }
            indices.push_back(found->second);
        }
    }
    return indices;
}

// GIF's variable-length LZW over 8-bit indices, codes packed from the low bit up.
std::vector<uint8_t> Lzw(const std::vector<uint8_t>& indices) {
    // Must match the code size byte that Gif writes before the image data.
    constexpr int kMinCodeSize = 8;
    constexpr int kClear = 1 << kMinCodeSize;
    constexpr int kEnd = kClear + 1;
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int bitCount = 0;
    int codeSize = kMinCodeSize + 1;
    // Fewer than 8 bits are left over between calls and a code has at most 12, so the 32-bit
    // buffer cannot overflow.
    const auto put = [&](int code) {
        bits |= uint32_t(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            out.push_back(uint8_t(bits & 0xff));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    std::unordered_map<uint32_t, int> table;  // (prefix code << 8 | index) -> code
    int lastCode = kEnd;
    put(kClear);
    // Needs at least one index. For 7 7 7 the codes are clear, 7, 258, end: the first pair is
    // stored as 258, and the second match is sent as that single code.
    int prefix = indices.front();
    for (size_t i = 1; i < indices.size(); ++i) {
        const uint32_t key = (uint32_t(prefix) << 8) | indices[i];
        if (const auto found = table.find(key); found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        table.emplace(key, ++lastCode);
        // The reader builds its table one entry behind this one, so the width grows only once code
        // 512 (then 1024, 2048) has been assigned, not at 511.
        if (lastCode >= (1 << codeSize))
            ++codeSize;
        // Codes may not exceed 12 bits. The clear code must go out at the old width before the
        // table and width are reset.
        if (lastCode == 4095) {
            put(kClear);
            table.clear();
            codeSize = kMinCodeSize + 1;
            lastCode = kEnd;
        }
        prefix = indices[i];
    }
    put(prefix);
    put(kEnd);
    if (bitCount > 0)
        out.push_back(uint8_t(bits & 0xff));
    return out;
}

void Append(std::vector<uint8_t>& gif, std::initializer_list<int> bytes) {
    for (int byte : bytes)
        gif.push_back(uint8_t(byte));
}

// Low byte first: 800 is written as 0x20, 0x03.
void AppendWord(std::vector<uint8_t>& gif, int value) { Append(gif, {value & 0xff, (value >> 8) & 0xff}); }

// Writes the header, shared palette, loop block, frames and end mark in the order the format
// demands. Frames must measure kWidth by kHeight, since those constants are written as their size.
std::vector<uint8_t> Gif(const std::vector<QImage>& frames) {
    const std::vector<QRgb> palette = Palette(frames);
    std::vector<uint8_t> gif;
    for (char c : QByteArray("GIF89a"))
        gif.push_back(uint8_t(c));
    AppendWord(gif, kWidth);
    AppendWord(gif, kHeight);
    Append(gif, {0xf7, 0, 0});  // a global table of 256 colours
    for (QRgb colour : palette)
        Append(gif, {qRed(colour), qGreen(colour), qBlue(colour)});
    Append(gif, {0x21, 0xff, 0x0b});  // loop for ever
    for (char c : QByteArray("NETSCAPE2.0"))
        gif.push_back(uint8_t(c));
    Append(gif, {0x03, 0x01, 0x00, 0x00, 0x00});
    for (const QImage& frame : frames) {
        Append(gif, {0x21, 0xf9, 0x04, 0x04});  // each frame stays under the next
        AppendWord(gif, kDelayCentiseconds);
        Append(gif, {0x00, 0x00, 0x2c});
        AppendWord(gif, 0);
        AppendWord(gif, 0);
        AppendWord(gif, kWidth);
        AppendWord(gif, kHeight);
        // No local colour table, so the frame uses the global one; then the LZW minimum code size.
        Append(gif, {0x00, 0x08});
        const std::vector<uint8_t> data = Lzw(Indices(frame, palette));
        // A block's length must fit in one byte, so 600 bytes become blocks of 255, 255 and 90.
        // The loop never writes an empty block, because a zero length ends the image data.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t length = std::min<size_t>(255, data.size() - at);
            gif.push_back(uint8_t(length));
            gif.insert(gif.end(), data.begin() + long(at), data.begin() + long(at + length));
        }
        gif.push_back(0);
    }
    gif.push_back(0x3b);
    return gif;
}

const char kUsage[] =
    "Usage: FolvaneSplashArt OUT.gif\n"
    "Draws the splash animation and writes it to OUT.gif. The build runs it.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    const Zarvel::App::CommandLine commandLine = Zarvel::App::ParseCommandLine(argc, argv);
    // A negative exit code means carry on; otherwise the program ends here, before Qt's GUI is
    // started.
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "FolvaneSplashArt", kUsage, 1, 1);
        exitCode >= 0)
        return exitCode;
    // Fonts and text drawing need this object, so it must exist before the first DrawFrame.
    QGuiApplication application(argc, argv);
    std::vector<QImage> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(DrawFrame(i));
    const std::vector<uint8_t> gif = Gif(frames);
    QFile out(commandLine.operands.first());
    // A short write counts as a failure, just like a file that cannot be opened.
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(gif.data()), qint64(gif.size())) != qint64(gif.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(commandLine.operands.first()));
        return 1;
    }
    return 0;
}
