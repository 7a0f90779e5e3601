// Documents with honest page trees whose content is built to crash MuPDF, take the process's
// memory or hold the document for good. Each is written here byte by byte.
#include "EngineTestSupport.h"

#include "MuPdf.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

namespace Zarvel::PDF::Testing {
namespace {

// ---- Writing PDF files ------------------------------------------------------------------

using Zarvel::Test::Fixtures::RawPdf;
using Zarvel::Test::Fixtures::RawStream;

std::string Deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// Text the search looks for, drawn after what the row's resources draw.
constexpr char kWord[] = "Hostile";

// One page of 200 × 200 that draws `drawing` with these resources, then the word; objects 2
// (pages), 3 (page), 4 (contents) and 5 (font) come first, the row's from 6 on.
std::string OnePage(const std::string& resources, const std::string& drawing, std::vector<std::string> more,
                    const std::string& catalogExtra = {}, const std::string& pageExtra = {}) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> " + resources +
            " >> /Contents 4 0 R " + pageExtra + " >>",
        RawStream("", drawing + "\nBT /F1 12 Tf 20 20 Td (" + kWord + ") Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return RawPdf(objects);
}

// A shading whose colours come from a sampled function declaring a table of `size` samples per
// input and three 32-bit outputs, over 64 bytes of data.
std::string SampledShadingPdf(bool twoInputs) {
    const std::string shading = twoInputs ? "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Function 7 0 R >>"
                                          : "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function 7 0 R >>";
    const std::string function = RawStream(std::string("/FunctionType 0 ") +
                                            (twoInputs ? "/Domain [0 1 0 1] /Size [65536 65536]"
                                                       : "/Domain [0 1] /Size [100000000]") +
                                            " /Range [0 1 0 1 0 1] /BitsPerSample 32",
                                        std::string(64, '\x7f'));
    return OnePage("/Shading << /Sh1 6 0 R >>", "/Sh1 sh", {shading, function});
}

// A 64 × 64 JPEG 2000 codestream from opj_compress, its SIZ patched to declare width × height
// in one tile; empty when it cannot be made.
std::string PatchedCodestream(const std::string& folder, uint32_t width, uint32_t height) {
    const std::string source = folder + "/gray.pgm", target = folder + "/gray.j2k";
    std::string pgm = "P5\n64 64\n255\n";
    for (int i = 0; i < 64 * 64; ++i)
        pgm += static_cast<char>(i % 251);
    if (!Zarvel::Test::Fixtures::WriteBytes(source, pgm))
        return {};
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("opj_compress"));
    if (tool.isEmpty())
        return {};
    QProcess compress;
    compress.start(tool, {QStringLiteral("-i"), QString::fromStdString(source), QStringLiteral("-o"),
                          QString::fromStdString(target)});
    if (!compress.waitForFinished(60000) || compress.exitCode() != 0)
        return {};
    std::string codestream = Zarvel::Test::Fixtures::ReadBytes(target);
    // SOC, then SIZ: marker, length, capabilities, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz.
    if (codestream.size() < 32 || codestream.compare(0, 4, "\xff\x4f\xff\x51") != 0)
        return {};
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            codestream[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    put(8, width);
    put(12, height);
    put(24, width);
    put(28, height);
    return codestream;
}

std::string JpxPdf(const std::string& codestream) {
    return OnePage("/XObject << /Im1 6 0 R >>", "q 200 0 0 200 0 0 cm /Im1 Do Q",
                   {RawStream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /Filter /JPXDecode", codestream)});
}

// An outline of `entries` items in one /Next chain.
std::string LongOutlinePdf(int entries) {
    std::vector<std::string> items;
    const int first = 7;
    items.push_back("<< /Type /Outlines /First " + std::to_string(first) + " 0 R /Last " +
                    std::to_string(first + entries - 1) + " 0 R /Count " + std::to_string(entries) + " >>");
    for (int i = 0; i < entries; ++i) {
        const int num = first + i;
        std::string item = "<< /Title (e) /Parent 6 0 R /Dest [3 0 R /Fit]";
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
        const int x = i % 180, y = (i / 180) % 180;
        annotations.push_back("<< /Type /Annot /Subtype /" + kind + " /Rect [" + std::to_string(x) + " " +
                              std::to_string(y) + " " + std::to_string(x + 10) + " " + std::to_string(y + 10) +
                              "] /C [0 0 1] /Border [0 0 1] /P 3 0 R" +
                              (kind == "Link" ? " /A << /S /URI /URI (https://example.org/) >>" : "") + " >>");
        list += std::to_string(6 + i) + " 0 R ";
    }
    return OnePage("", "", annotations, {}, list + "]");
}

// `levels` nested forms, each drawing the next twice: 2^levels runs of the last from a few
// kilobytes, with no form drawing itself.
std::string FanOutFormsPdf(int levels) {
    std::vector<std::string> forms;
    const int first = 6;
    for (int i = 0; i < levels; ++i) {
        const bool last = i + 1 == levels;
        forms.push_back(RawStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]" +
                                   (last ? std::string() : " /Resources << /XObject << /F " + std::to_string(first + i + 1) + " 0 R >> >>"),
                               last ? "1 0 0 rg 10 10 5 5 re f" : "/F Do /F Do"));
    }
    return OnePage("/XObject << /F 6 0 R >>", "/F Do", forms);
}

// A 3000 × 3000 red image, deflated to a few kilobytes: 27 MB once decoded.
std::string LargeRedImagePdf() {
    std::string pixels;
    pixels.reserve(size_t(3000) * 3000 * 3);
    for (int i = 0; i < 3000 * 3000; ++i)
        pixels.append("\xff\x00\x00", 3);
    return OnePage("/XObject << /Im1 6 0 R >>", "q 200 0 0 200 0 0 cm /Im1 Do Q",
                   {RawStream("/Type /XObject /Subtype /Image /Width 3000 /Height 3000 /ColorSpace /DeviceRGB "
                           "/BitsPerComponent 8 /Filter /FlateDecode",
                           Deflated(pixels))});
}

// ---- Memory -------------------------------------------------------------------------------

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field) + 1));
    return -1;
}

// The peak resident memory from now on: the kernel's mark is reset to what is resident now.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

int CountRed(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += IsRed(image.pixel(x, y)) ? 1 : 0;
    return n;
}

class SearchCounter : public RecordingInformer {
public:
    void OnSearchedDataFound(long long, unsigned, const std::vector<SearchResultInfo>& results,
                             const std::shared_ptr<ITextObject>&) override {
        ++reports;
        hits += results.size();
    }
    int reports = 0;
    size_t hits = 0;
};

class HostileTest : public EngineTest {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        EXPECT_TRUE(Zarvel::Test::Fixtures::WriteBytes(path, bytes)) << path;
        return path;
    }
};

// ---- The table ----------------------------------------------------------------------------

// Each document opens, draws its page for the view, the print and the thumbnail, is searched,
// turned and saved, without a crash and within a bound of resident memory.
TEST_F(HostileTest, HostileContentOpensDrawsSearchesAndSavesWithinBoundedMemory) {
    constexpr long kResidentBoundKb = 300 * 1024;
    struct Row {
        std::string name;
        std::function<std::string()> bytes;
        bool red;     // whether the page shows its red drawing
        size_t hits;  // of the word drawn after it: none where the page is refused or stopped before
    };
    const std::string folder = dir.path().toStdString();
    const Row rows[] = {
        {"sampled function of two inputs, 65536 x 65536 samples", [] { return SampledShadingPdf(true); }, false, 0},
        {"sampled function of one input, 10^8 samples", [] { return SampledShadingPdf(false); }, false, 0},
        {"JPX codestream declaring 100000 x 100000",
         [&] { return JpxPdf(PatchedCodestream(folder, 100000, 100000)); }, false, 0},
        {"JPX codestream declaring (2^31-1)^2",
         [&] { return JpxPdf(PatchedCodestream(folder, 0x7FFFFFFF, 0x7FFFFFFF)); }, false, 0},
        {"outline of 100,000 entries in one chain", [] { return LongOutlinePdf(100000); }, false, 1},
        {"30 nested forms each drawing the next twice", [] { return FanOutFormsPdf(30); }, true, 0},
        {"200,000 annotations without appearances", [] { return ManyAnnotationsPdf(200000, "Square"); }, false, 1},
        {"200,000 links", [] { return ManyAnnotationsPdf(200000, "Link"); }, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = row.bytes();
        ASSERT_GT(bytes.size(), 200u) << "the fixture could not be made (opj_compress: tools/packages.txt)";
        const std::string path = Write("hostile.pdf", bytes);
        ResetPeakResident();
        const long before = StatusKb("VmRSS:");

        const long long id = OpenOk(path);
        ASSERT_GE(id, 0);
        auto view = registry->GetView(id);
        auto page = view->GetPage(0);
        for (ViewType type : {ViewType::Page, ViewType::Print, ViewType::Preview}) {
            const QImage image = page->RenderImage(QSizeF(200, 200), type);
            EXPECT_EQ(image.size(), QSize(200, 200)) << static_cast<int>(type);
            EXPECT_EQ(CountRed(image) > 0, row.red);
        }
        SearchCounter search;
        view->AddChangeInformer(&search);
        view->StartSearch(0, L"hostile");
        EXPECT_TRUE(WaitFor([&] { return search.reports == 1; }, 60000));
        EXPECT_EQ(search.hits, row.hits);
        view->RemoveChangeInformer(&search);

        auto controller = registry->GetController(id);
        controller->RotatePage(0, Rotation90);
        const std::string saved = Path("saved.pdf");
        EXPECT_TRUE(controller->SaveAs(saved));
        registry->Close(id);
        EXPECT_LT(StatusKb("VmHWM:") - before, kResidentBoundKb);
    }
}

// The drawing of a page is bounded in its work: the fan-out of forms stops at the bound and
// shows what it drew by then, in little time however many runs it declares.
TEST_F(HostileTest, APageOfEndlessFormsIsDrawnInPartAsTooComplex) {
    const long long id = OpenOk(Write("forms.pdf", FanOutFormsPdf(30)));
    auto page = registry->GetView(id)->GetPage(0);
    const uint64_t before = Core::Mu::FormsRun();
    const QImage image = page->RenderImage(QSizeF(100, 100), ViewType::Page);
    EXPECT_GT(CountRed(image), 0) << "what was drawn before the bound shows";
    const uint64_t run = Core::Mu::FormsRun() - before;
    EXPECT_GT(run, 1000u);
    EXPECT_LE(run, 200001u);  // the bound of 100,000, for the list and its text at most
}

// An edit of a page being drawn cancels the draw rather than wait for it; the page is drawn
// again after the edit. The draw here would run for hours: the bound is lifted for the test.
TEST_F(HostileTest, AnEditDuringADrawCancelsTheDrawAndReturns) {
    const int bound = Core::Mu::SetFormBound(1 << 30);
    // Should the edit wait, it is let go after a while so the test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread rescue([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return finished; }))
            Core::Mu::SetFormBound(1);
    });

    const long long id = OpenOk(Write("forms.pdf", FanOutFormsPdf(30)));
    auto view = registry->GetView(id);
    auto controller = registry->GetController(id);
    // Changed, the document is drawn on the shared context under its lock, not on page workers
    // with their own copy of the file.
    controller->RotatePage(0, Rotation180);
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    const uint64_t before = Core::Mu::FormsRun();
    view->GetPage(0)->RequestImage(QSizeF(100, 100), ViewType::Page);
    ASSERT_TRUE(WaitFor([&] { return Core::Mu::FormsRun() > before + 1000; }, 60000)) << "the draw never began";

    QElapsedTimer edit;
    edit.start();
    controller->RotatePage(0, Rotation90);
    const qint64 took = edit.elapsed();
    EXPECT_LT(took, 20000) << "the edit waited for the draw";
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_all();
    rescue.join();
    // The edit draws the page again at once; with the bound back that draw ends, and the page's
    // information, read under the same lock, does not wait for two to the thirtieth forms.
    Core::Mu::SetFormBound(bound);
    EXPECT_EQ(registry->GetView(id)->GetPage(0)->GeneratePageInfo().rotation, Rotation270);  // turned twice

    // The page drawn again after the edit arrives, unasked.
    EXPECT_TRUE(WaitFor([&] {
        return std::any_of(informer.events.begin(), informer.events.end(),
                           [](const std::string& e) { return e.rfind("image 0", 0) == 0; });
    }, 60000));
    view->RemoveChangeInformer(&informer);
    registry->Close(id);
}

// MuPDF's allocations have a budget over the whole process: past it, the page fails to draw
// (here its 27 MB image) and everything else goes on.
TEST_F(HostileTest, AnAllocationPastTheMemoryBudgetFailsThePageNotTheProgram) {
    const long long id = OpenOk(Write("large-image.pdf", LargeRedImagePdf()));
    auto page = registry->GetView(id)->GetPage(0);
    // Drawn at the image's own size, so MuPDF decodes it whole.
    const QSizeF whole(3000, 3000);
    const size_t budget = Core::Mu::SetMemoryBudget(Core::Mu::AllocatedBytes() + (size_t(8) << 20));
    const QImage refused = page->RenderImage(whole, ViewType::Preview);
    Core::Mu::SetMemoryBudget(budget);
    EXPECT_EQ(CountRed(refused.scaled(100, 100)), 0);
    EXPECT_GT(CountRed(page->RenderImage(whole, ViewType::Preview).scaled(100, 100)), 0);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
