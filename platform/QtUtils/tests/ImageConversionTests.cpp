/*
 * Checks the conversions between QImage and the PDF bitmap in both directions. A generated pattern
 * goes to a bitmap and back and must keep its format and pixels; single-pixel and one-byte images
 * pin the byte order and the meaning of mono bits. The rest covers input that is refused and the
 * step that brings other formats to a convertible one.
 */
#include <QtUtils/ImageConversion.h>

#include <Pagiron/Core/Bitmap.h>

#include <gtest/gtest.h>

namespace Zarvel::Util {
namespace {

// Thirteen pixels fill no whole number of bytes in Mono (2 bytes, 3 bits spare) and no multiple of
// four in Grayscale8, so a mix-up of width and row stride shows up. Alpha alternates between 90
// and 255.
QImage Pattern(QImage::Format format) {
    QImage image(13, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 19, y * 50, (x * y * 7) % 256, (x + y) % 2 ? 255 : 90));
    // Threshold dithering decides each pixel by itself; the default for Mono would spread errors
    // to its neighbours.
    if (format == QImage::Format_Mono)
        return image.convertToFormat(format, Qt::ThresholdDither);
    return image.convertToFormat(format);
}

TEST(ImageConversion, RoundTripKeepsPixels) {
    struct Row {
        QImage::Format format;
        int bitmapFormat;
    };
    const Row rows[] = {{QImage::Format_ARGB32, PDF::IBitmap::Bgra},
                        {QImage::Format_RGB32, PDF::IBitmap::Bgrx},
                        {QImage::Format_Grayscale8, PDF::IBitmap::Gray},
                        {QImage::Format_Mono, PDF::IBitmap::Mono}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        const QImage source = Pattern(row.format);
        const auto bitmap = CreateBitmapFromQImage(source);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->GetFormat(), row.bitmapFormat);
        EXPECT_EQ(bitmap->GetWidth(), 13);
        EXPECT_EQ(bitmap->GetHeight(), 5);
        const QImage back = CreateImageFromBitmap(*bitmap);
        ASSERT_EQ(back.format(), row.format);
        // Pixels are compared rather than raw bytes, as row padding carries no meaning.
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                ASSERT_EQ(back.pixel(x, y), source.pixel(x, y)) << x << "," << y;
    }
}

TEST(ImageConversion, BgraBytesAndMonoWhiteBits) {
    QImage argb(1, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(1, 2, 3, 4));
    const auto bitmap = CreateBitmapFromQImage(argb);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetData()[0], 3);  // blue first
    // Alpha comes last: red 1, green 2, blue 3, alpha 4 lie in memory as 3, 2, 1, 4.
    EXPECT_EQ(bitmap->GetData()[3], 4);

    // A mono image whose colour table says 0 is white still gives set bits for white.
    QImage mono(8, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Every index is 0, which this table makes white, so the eight pixels must come out as eight
    // set bits, 0xFF.
    mono.fill(0);
    const auto white = CreateBitmapFromQImage(mono);
    ASSERT_TRUE(white);
    EXPECT_EQ(white->GetData()[0], 0xFF);
    EXPECT_EQ(CreateImageFromBitmap(*white).pixel(3, 0), qRgb(255, 255, 255));
}

TEST(ImageConversion, RefusedFormats) {
    EXPECT_FALSE(CreateBitmapFromQImage(Pattern(QImage::Format_ARGB32_Premultiplied)));
    EXPECT_FALSE(CreateBitmapFromQImage(Pattern(QImage::Format_RGB888)));
    EXPECT_FALSE(CreateBitmapFromQImage(QImage()));
    // Two 3-byte pixels take 6 of the 8 bytes in a row and two rows fill the 16, so only the
    // format can be the reason for the null image.
    const PDF::Core::Bitmap bgr(PDF::IBitmap::Bgr, 2, 2, 8, std::vector<uint8_t>(16));
    EXPECT_TRUE(CreateImageFromBitmap(bgr).isNull());
    // Here the format is a convertible one, but there are no bytes behind it.
    const PDF::Core::Bitmap empty(PDF::IBitmap::Bgra, 2, 2, 4, {});
    EXPECT_TRUE(CreateImageFromBitmap(empty).isNull());
}

TEST(ImageConversion, ConvenientFormats) {
    for (QImage::Format kept : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
                                QImage::Format_Grayscale8, QImage::Format_Mono})
        EXPECT_EQ(ConvertToConvenientFormat(Pattern(kept)).format(), kept);
    // RGB16 is not among the kept formats, so it becomes ARGB32 at the same size.
    const QImage converted = ConvertToConvenientFormat(Pattern(QImage::Format_RGB16));
    EXPECT_EQ(converted.format(), QImage::Format_ARGB32);
    EXPECT_EQ(converted.size(), QSize(13, 5));
    EXPECT_TRUE(ConvertToConvenientFormat(QImage()).isNull());
}

}  // namespace
}  // namespace Zarvel::Util
