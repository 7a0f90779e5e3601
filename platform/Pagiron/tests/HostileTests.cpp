// Documents with honest page trees whose content is built to crash MuPDF, take the process's
// memory or hold the document for good (TestSupport/HostilePdfs.h writes them).
#include "EngineTestSupport.h"

#include "MuPdf.h"

#include <TestSupport/HostilePdfs.h>

#include <QElapsedTimer>
#include <QFile>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zarvel::PDF::Testing {
namespace {

namespace F = Zarvel::Test::Fixtures;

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

template <typename Test>
int Count(const QImage& image, Test test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

int CountRed(const QImage& image) {
    return Count(image, [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; });
}

int CountDark(const QImage& image) {
    return Count(image, [](QRgb c) { return qGray(c) < 160; });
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
    const auto rows = F::HostilePdfs(dir.path().toStdString());
    for (const F::HostilePdf& row : rows) {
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
        // A page refused whole says so in the view, rather than pass for an empty page.
        if (!row.red && row.hits == 0)
            EXPECT_GT(CountDark(page->RenderImage(QSizeF(200, 200), ViewType::Page)), 0) << "an empty page, no word";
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
    const long long id = OpenOk(Write("forms.pdf", F::FanOutFormsPdf(30)));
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

    const long long id = OpenOk(Write("forms.pdf", F::FanOutFormsPdf(30)));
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
    const long long id = OpenOk(Write("large-image.pdf", F::LargeRedImagePdf()));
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
