/*
 * Builds PDFs in memory whose declared sizes, nesting, item counts or field values cost a reader
 * far more than one page suggests, and lists them as test cases. The builders pass their own
 * objects to OnePage, which puts five common ones in front and lets RawPdf number the list, so
 * references such as 6 0 R rest on list order alone. HostilePdfs pairs a description and file name
 * with a callable, and a document is built only when that callable runs. The JPX cases also write
 * to the given folder and run an external encoder, giving an empty string when that fails.
 */
#include "TestSupport/HostilePdfs.h"

#include "TestSupport/PdfFixtures.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdint>

#include <zlib.h>

namespace Zarvel::Test::Fixtures {
namespace {

std::string Deflated(const std::string& data) {
    // compressBound gives the worst-case size, so the buffer has room even for data that does not
    // shrink. compress then overwrites size with the length really used, and the resize below cuts
    // the string to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// One page that draws `drawing` with these resources, then the word; objects 2 (pages), 3
// (page), 4 (contents) and 5 (font) come first, the document's own from 6 on.
std::string OnePage(const std::string& resources, const std::string& drawing, std::vector<std::string> more,
                    const std::string& catalogExtra = {}, const std::string& pageExtra = {}) {
    // RawPdf numbers this list from 1, so a string's place here is its object number. The
    // references 2 0 R to 5 0 R depend on that order.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> " + resources +
            " >> /Contents 4 0 R " + pageExtra + " >>",
        RawStream("", drawing + "\nBT /F1 12 Tf 20 20 Td (" + kHostileWord + ") Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    // The caller's first extra object becomes number 6, the second 7, and so on; the builders
    // below write their references on that basis.
    objects.insert(objects.end(), more.begin(), more.end());
    return RawPdf(objects);
}

// A shading whose colours come from a sampled function declaring a table of 65536 samples per
// input (10^8 for one input) and three 32-bit outputs, over 64 bytes of data; `type` is its
// /FunctionType entry (MuPDF takes a function without one for a sampled one), `outputs` its
// /Range and /BitsPerSample.
std::string SampledShadingPdf(bool twoInputs, const std::string& type = "/FunctionType 0",
                              const std::string& outputs = "/Range [0 1 0 1 0 1] /BitsPerSample 32") {
    // The shading is object 6 and its function object 7. Type 1 feeds the function x and y, while
    // type 2 runs along a line from x 0 to 200 and feeds it one value.
    const std::string shading = twoInputs ? "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Function 7 0 R >>"
                                          : "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function 7 0 R >>";
    // Two inputs declare 65536 × 65536 × 3 samples of 4 bytes, which is 48 GiB; one input declares
    // 10^8 × 3 × 4 bytes, or 1.2 GB. RawStream still writes the true /Length of 64, so only the
    // table size disagrees with the data.
    const std::string function = RawStream(type + " " +
                                               (twoInputs ? "/Domain [0 1 0 1] /Size [65536 65536]"
                                                          : "/Domain [0 1] /Size [100000000]") +
                                               " " + outputs,
                                           std::string(64, '\x7f'));
    return OnePage("/Shading << /Sh1 6 0 R >>", "/Sh1 sh", {shading, function});
}

// A 64 × 64 JPEG 2000 codestream from opj_compress, its SIZ patched to declare width × height
// in one tile; empty when it cannot be made.
std::string PatchedCodestream(const std::string& folder, uint32_t width, uint32_t height) {
    const std::string source = folder + "/gray.pgm", target = folder + "/gray.j2k";
    std::string pgm = "P5\n64 64\n255\n";
    // The grey ramp restarts after 251 pixels while a row has 64, so neighbouring rows differ.
    for (int i = 0; i < 64 * 64; ++i)
        pgm += static_cast<char>(i % 251);
    if (!WriteBytes(source, pgm))
        return {};
    // The encoder is looked up on the PATH. Without it the result is empty, which JpxPdf hands on
    // unchanged.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("opj_compress"));
    if (tool.isEmpty())
        return {};
    QProcess compress;
    compress.start(tool, {QStringLiteral("-i"), QString::fromStdString(source), QStringLiteral("-o"),
                          QString::fromStdString(target)});
    // This also fails when the process could not start or needs more than 60 seconds, so the
    // output is read only after a clean exit.
    if (!compress.waitForFinished(60000) || compress.exitCode() != 0)
        return {};
    std::string codestream = ReadBytes(target);
    // SOC, then SIZ: marker, length, capabilities, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz.
    if (codestream.size() < 32 || codestream.compare(0, 4, "\xff\x4f\xff\x51") != 0)
        return {};
    // Stores four bytes with the highest first, as the codestream has them: 100000 is 0x000186A0
    // and becomes 00 01 86 A0.
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            codestream[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    // SOC, the SIZ marker, its length and the capabilities take two bytes apiece, which puts Xsiz
    // at 8 and Ysiz at 12. The two offsets fill 16 to 23, so the tile size sits at 24 and 28 and
    // ends at byte 32, the least length accepted above.
    put(8, width);
    put(12, height);
    // The tile has to grow with the image; left at its old size it would split the declared area
    // into a great many small tiles.
    put(24, width);
    put(28, height);
    return codestream;
}

std::string JpxPdf(const std::string& codestream) {
    if (codestream.empty())
        return {};
    // The image dictionary keeps saying 64 × 64, so the large size stands only in the codestream.
    // The matrix stretches the image over the whole 200 × 200 page.
    return OnePage("/XObject << /Im1 6 0 R >>", "q 200 0 0 200 0 0 cm /Im1 Do Q",
                   {RawStream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /Filter /JPXDecode", codestream)});
}

// An outline of `entries` items in one /Next chain.
std::string LongOutlinePdf(int entries) {
    std::vector<std::string> items;
    // Object 6 is the outline root, pushed first, so entry i is object 7 + i. Three entries give
    // /First 7, /Last 9 and the chain 7, 8, 9.
    const int first = 7;
    items.push_back("<< /Type /Outlines /First " + std::to_string(first) + " 0 R /Last " +
                    std::to_string(first + entries - 1) + " 0 R /Count " + std::to_string(entries) + " >>");
    for (int i = 0; i < entries; ++i) {
        const int num = first + i;
        std::string item = "<< /Title (e) /Parent 6 0 R /Dest [3 0 R /Fit]";
        // The ends of the chain stay open: the first entry has no /Prev and the last no /Next.
        if (i > 0)
            item += " /Prev " + std::to_string(num - 1) + " 0 R";
        if (i + 1 < entries)
            item += " /Next " + std::to_string(num + 1) + " 0 R";
        items.push_back(item + " >>");
    }
    return OnePage("", "", items, "/Outlines 6 0 R");
}

// `count` annotations of the kind on the page, none with an appearance stream.
std::string ManyAnnotationsPdf(int count, const std::string& kind) {
    std::vector<std::string> annotations;
    std::string list = "/Annots [";
    for (int i = 0; i < count; ++i) {
        // Positions fill rows of 180 and start over after 180 rows, so the 10-point boxes stay
        // inside the page. Number 200 lands at (20, 1), and number 32400 is back at (0, 0).
        const int x = i % 180, y = (i / 180) % 180;
        annotations.push_back("<< /Type /Annot /Subtype /" + kind + " /Rect [" + std::to_string(x) + " " +
                              std::to_string(y) + " " + std::to_string(x + 10) + " " + std::to_string(y + 10) +
                              "] /C [0 0 1] /Border [0 0 1] /P 3 0 R" +
                              (kind == "Link" ? " /A << /S /URI /URI (https://example.org/) >>" : "") + " >>");
        list += std::to_string(6 + i) + " 0 R ";
    }
    return OnePage("", "", annotations, {}, list + "]");
}

// /Helv resolves to object 5, the font that OnePage adds.
const char kFormFont[] = "/DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >>";

std::string TextWidget(const std::string& name, const std::string& rect, const std::string& rest) {
    // Field and widget are one dictionary, bound to page object 3. The name and the rest go in
    // unescaped, so their parentheses must balance.
    return "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /T (" + name + ") /Rect " + rect +
           " /DA (/Helv 12 Tf 0 g) " + rest + " >>";
}

constexpr size_t kLongValue = size_t(10) << 20;

}  // namespace

std::string LongFieldValue(size_t bytes) {
    static const std::string words = "All work and no play makes a dull field value. ";
    std::string value;
    // Whole phrases of 47 characters are added until the length is reached, then the surplus is
    // cut: 100 bytes take three phrases, 141 characters, trimmed to 100. The phrase has no
    // parenthesis or backslash, so LongLiteralValuePdf can put it into a literal string without
    // escapes.
    value.reserve(bytes);
    while (value.size() < bytes)
        value += words;
    value.resize(bytes);
    return value;
}

std::string LongStreamValuePdf(size_t bytes) {
    // The fields come before their value, so a copy cut short still holds them.
    return OnePage("", "",
                   {TextWidget("long", "[10 120 190 140]", "/MaxLen 2147483647 /V 8 0 R"),
                    TextWidget("negative", "[10 90 190 110]", "/MaxLen -1 /V 8 0 R"),
                    RawStream("", LongFieldValue(bytes))},
                   std::string("/AcroForm << /Fields [6 0 R 7 0 R] ") + kFormFont + " >>", "/Annots [6 0 R 7 0 R]");
}

std::string LongLiteralValuePdf(size_t bytes) {
    // Flag 4096 makes the field multi-line. /NeedAppearances asks the reader to lay out the value
    // itself, since the widget brings no appearance.
    return OnePage("", "", {TextWidget("literal", "[10 60 190 180]", "/Ff 4096 /V (" + LongFieldValue(bytes) + ")")},
                   std::string("/AcroForm << /Fields [6 0 R] /NeedAppearances true ") + kFormFont + " >>",
                   "/Annots [6 0 R]");
}

std::string FanOutFormsPdf(int levels) {
    std::vector<std::string> forms;
    const int first = 6;
    for (int i = 0; i < levels; ++i) {
        const bool last = i + 1 == levels;
        // /F is looked up in the form's own resources, where it names the next object, so one
        // drawing text serves all inner levels. Work doubles per level: with 3 levels the last
        // form is painted 4 times, with 30 it is 2^29 times. The last form has no /F and paints a
        // small square, which ends the chain.
        forms.push_back(RawStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]" +
                                      (last ? std::string()
                                            : " /Resources << /XObject << /F " + std::to_string(first + i + 1) + " 0 R >> >>"),
                                  last ? "1 0 0 rg 10 10 5 5 re f" : "/F Do /F Do"));
    }
    return OnePage("/XObject << /F 6 0 R >>", "/F Do", forms);
}

std::string LargeRedImagePdf() {
    std::string pixels;
    pixels.reserve(size_t(3000) * 3000 * 3);
    // The explicit length 3 matters, because the pixel holds zero bytes and a plain C string would
    // end after the first byte. The loop yields 27,000,000 bytes before compression.
    for (int i = 0; i < 3000 * 3000; ++i)
        pixels.append("\xff\x00\x00", 3);
    return OnePage("/XObject << /Im1 6 0 R >>", "q 200 0 0 200 0 0 cm /Im1 Do Q",
                   {RawStream("/Type /XObject /Subtype /Image /Width 3000 /Height 3000 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /Filter /FlateDecode",
                              Deflated(pixels))});
}

std::vector<HostilePdf> HostilePdfs(const std::string& folder) {
    // The JPX callables copy folder, so they stay usable after this function returns. PDF names
    // are case-sensitive, so the spelling /FunCtionType is an unknown key and leaves the function
    // without a /FunctionType.
    return {
        {"sampled function of two inputs, 65536 x 65536 samples", "shading-2d.pdf", [] { return SampledShadingPdf(true); },
         false, 0},
        {"sampled function of one input, 10^8 samples", "shading-1d.pdf", [] { return SampledShadingPdf(false); }, false, 0},
        {"sampled function of two inputs without /FunctionType", "shading-untyped.pdf",
         [] { return SampledShadingPdf(true, "/FunCtionType 0"); }, false, 0},
        {"sampled function without /FunctionType, /Range or /BitsPerSample", "shading-bare.pdf",
         [] { return SampledShadingPdf(true, "/FunCtionType 0", ""); }, false, 0},
        {"JPX codestream declaring 100000 x 100000", "jpx-huge.pdf",
         [folder] { return JpxPdf(PatchedCodestream(folder, 100000, 100000)); }, false, 0},
        {"JPX codestream declaring (2^31-1)^2", "jpx-max.pdf",
         [folder] { return JpxPdf(PatchedCodestream(folder, 0x7FFFFFFF, 0x7FFFFFFF)); }, false, 0},
        {"outline of 100,000 entries in one chain", "outline.pdf", [] { return LongOutlinePdf(100000); }, false, 1},
        {"30 nested forms each drawing the next twice", "forms.pdf", [] { return FanOutFormsPdf(30); }, true, 0},
        {"200,000 annotations without appearances", "annotations.pdf", [] { return ManyAnnotationsPdf(200000, "Square"); },
         false, 1},
        {"200,000 links", "links.pdf", [] { return ManyAnnotationsPdf(200000, "Link"); }, false, 1},
        {"text fields whose value is a 10 MB stream, MaxLen 2^31-1 and -1", "field-stream.pdf",
         [] { return LongStreamValuePdf(kLongValue); }, false, 1},
        {"multi-line text field whose value is a 10 MB literal string", "field-literal.pdf",
         [] { return LongLiteralValuePdf(kLongValue); }, false, 1},
    };
}

}  // namespace Zarvel::Test::Fixtures
