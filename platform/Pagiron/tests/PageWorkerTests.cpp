#include "EngineTestSupport.h"

#include "DocumentCore.h"
#include "MuPdf.h"
#include "PageWorkers.h"
#include "SourceFile.h"
#include "WorkerPool.h"

#include <QFile>

#include <cstdint>
#include <map>
#include <utility>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;

struct Request {
    int index;
    QSize size;
    ViewType type;
};

// Document cores made as the registry makes them, over a pool of three, so their pool images
// may go to page workers.
class PageWorkerTest : public EngineTest {
protected:
    // With `privateCopy`, read from a copy of its own as the registry reads a file up to its limit.
    std::shared_ptr<Core::DocumentCore> OpenCore(const std::string& path, const std::string& password = {},
                                                 bool privateCopy = false) {
        const std::shared_ptr<Core::SourceFile> source = Source(path);
        if (privateCopy)
            source->KeepPrivateCopy(UINT64_MAX);
        Core::Mu::Opened opened;
        EXPECT_EQ(Core::Mu::OpenPdf(Core::Mu::Context(), source->ReadPath(), password, &opened),
                  Core::Mu::OpenResult::Opened);
        Core::DocumentCore::Environment env{QThread::currentThread(), &poster, pool.get(), nullptr, {}};
        auto core = std::make_shared<Core::DocumentCore>(++serial, opened.doc, opened.owner, ioPath(path), source, env);
        core->AddInformer(&informer);
        return core;
    }

    static std::shared_ptr<Core::SourceFile> Source(const std::string& path) {
        FileProblem problem = FileProblem::None;
        std::shared_ptr<Core::SourceFile> source = Core::SourceFile::Open(path, &problem);
        EXPECT_TRUE(source) << path;
        return source;
    }

    // Asks the pool for every image at once and waits for them all, by page and type.
    std::map<std::pair<int, ViewType>, QImage> Drawn(Core::DocumentCore& core, const std::vector<Request>& requests) {
        informer.events.clear();
        informer.images.clear();
        for (const Request& r : requests)
            core.RequestImage(*core.PageObject(r.index), r.size, r.type);
        EXPECT_TRUE(WaitFor([&] { return informer.images.size() >= requests.size(); }));
        std::map<std::pair<int, ViewType>, QImage> drawn;
        size_t next = 0;
        for (const std::string& event : informer.events) {
            int index = 0, type = 0;
            if (std::sscanf(event.c_str(), "image %d %d", &index, &type) == 2 && next < informer.images.size())
                drawn[{index, static_cast<ViewType>(type)}] = informer.images[next++];
        }
        return drawn;
    }

    // Every answer is what the shared path draws of the document in memory.
    void ExpectShared(Core::DocumentCore& core, const std::vector<Request>& requests) {
        const auto drawn = Drawn(core, requests);
        for (const Request& r : requests) {
            SCOPED_TRACE("page " + std::to_string(r.index) + ", type " + std::to_string(static_cast<int>(r.type)));
            const auto it = drawn.find({r.index, r.type});
            ASSERT_NE(it, drawn.end());
            const QImage shared = core.Render(*core.PageObject(r.index), r.size, r.type);
            ASSERT_EQ(it->second.size(), shared.size());
            EXPECT_TRUE(it->second == shared) << "the pool's image differs from the shared path's";
        }
    }

    // A document's first draws go the shared path while its first worker opens beside them.
    void WaitForWorker(Core::DocumentCore& core) {
        Drawn(core, {{0, QSize(40, 50), ViewType::Preview}});
        ASSERT_TRUE(WaitFor([&] { return core.OpenPageWorkers() >= 1; })) << "no page worker opened";
    }

    static std::vector<Request> EveryKind(int pages, QSize size) {
        std::vector<Request> requests;
        for (int i = 0; i < pages; ++i)
            for (ViewType type : {ViewType::Page, ViewType::Preview, ViewType::Print})
                requests.push_back({i, type == ViewType::Preview ? size / 4 : size, type});
        return requests;
    }

    static unsigned OpenOverAll(const std::vector<std::shared_ptr<Core::DocumentCore>>& cores) {
        unsigned open = 0;
        for (const auto& core : cores)
            open += core->OpenPageWorkers();
        return open;
    }

    QObject poster;
    std::unique_ptr<Core::WorkerPool> pool = std::make_unique<Core::WorkerPool>(3);
    RecordingInformer informer;
    long long serial = 0;
};

TEST_F(PageWorkerTest, WorkersDrawTheSamePixelsAsTheSharedPath) {
    const std::string coded = Path("coded.pdf"), grouped = Path("grouped.pdf"), screenAndPrint = Path("print.pdf");
    ASSERT_TRUE(WriteNumberCodedPdf(coded, {{300, 400, 0}, {400, 300, 90}, {300, 400, 180}, {200, 500, 270}}));
    ASSERT_TRUE(WriteRgbGroupPdf(grouped));
    ASSERT_TRUE(WriteScreenAndPrintPdf(screenAndPrint));
    const struct {
        std::string path;
        int pages;
        QSize size;
    } files[] = {{coded, 4, QSize(240, 320)}, {grouped, 1, QSize(200, 300)}, {screenAndPrint, 1, QSize(300, 400)}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        auto core = OpenCore(file.path);
        WaitForWorker(*core);
        ExpectShared(*core, EveryKind(file.pages, file.size));
        EXPECT_GE(core->OpenPageWorkers(), 1u) << "no page worker drew the pages";
    }
}

TEST_F(PageWorkerTest, AnEditedDocumentIsDrawnOnTheSharedPathWithItsEdit) {
    auto core = OpenCore(Numbered(3));
    const std::vector<Request> first = {{0, QSize(150, 200), ViewType::Page}, {1, QSize(160, 200), ViewType::Preview}};
    WaitForWorker(*core);
    ExpectShared(*core, first);

    // Turned, then the first page gone: the workers' copies of the file know neither.
    core->RotatePage(0, 1);
    ExpectShared(*core, {{0, QSize(200, 150), ViewType::Page}, {0, QSize(200, 150), ViewType::Preview}});
    ASSERT_TRUE(core->DeletePages({0}));
    const auto drawn = Drawn(*core, {{0, QSize(160, 200), ViewType::Page}, {1, QSize(170, 200), ViewType::Print}});
    // Numbered pages are 300 + 10 × index wide: the first page now is the old second.
    EXPECT_EQ(drawn.at({0, ViewType::Page}), core->Render(*core->PageObject(0), QSize(160, 200), ViewType::Page));
    EXPECT_EQ(core->ComputePageInfo(*core->PageObject(0))->width, NumberedPageWidth(1));
}

TEST_F(PageWorkerTest, ADocumentNoWorkerCanOpenIsDrawnOnTheSharedPath) {
    const std::string locked = Path("locked.pdf"), theirs = Numbered(5, "theirs.pdf");
    ASSERT_TRUE(WriteEncryptedPdf(locked, 3, "user", "owner", kAllPermissions));
    // As `cp` writes: the same file, other bytes.
    const auto rewrite = [&](const std::string& path) {
        QFile from(QString::fromStdString(theirs)), to(QString::fromStdString(path));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(to.write(from.readAll()), 0);
    };
    const struct {
        const char* name;
        std::string path, password;
        bool privateCopy;
        std::function<void(const std::string&)> afterOpen;
        bool workers;
    } cases[] = {
        {"opened with its password", locked, "user", false, [](const std::string&) {}, false},
        // The workers read the bytes the document was read from, not the file now at its name.
        {"file replaced after open", Path("replaced.pdf"), "", false,
         [](const std::string& path) { ASSERT_TRUE(WriteNumberedPdf(path, 5)); }, true},
        // The bytes read are no longer those in memory: their pages are not the document's.
        {"file rewritten in place after open", Path("rewritten.pdf"), "", false, rewrite, false},
        // Read from a copy of its own: the rewrite does not reach the workers' bytes either.
        {"file rewritten in place, read from a copy", Path("copied.pdf"), "", true, rewrite, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path != locked) {
            ASSERT_TRUE(WriteNumberedPdf(c.path, 3));
        }
        auto core = OpenCore(c.path, c.password, c.privateCopy);
        c.afterOpen(c.path);
        ExpectShared(*core, EveryKind(3, QSize(150, 200)));
        if (c.workers) {
            EXPECT_TRUE(WaitFor([&] { return core->OpenPageWorkers() > 0; }));
        } else {
            EXPECT_EQ(core->OpenPageWorkers(), 0u);
        }
    }
}

TEST_F(PageWorkerTest, ClosingADocumentClosesItsWorkersAndStopsTheirPages) {
    const std::string path = Path("text.pdf");
    ASSERT_TRUE(WriteBenchmarkPdf(path, 12));
    auto core = OpenCore(path);
    WaitForWorker(*core);
    Drawn(*core, EveryKind(2, QSize(306, 396)));

    core->Close();
    EXPECT_EQ(core->OpenPageWorkers(), 0u) << "idle workers outlived their document";
    // Pages asked for and being drawn while the document closes.
    auto other = OpenCore(path);
    Drawn(*other, {{0, QSize(306, 396), ViewType::Preview}});
    informer.images.clear();
    for (int i = 0; i < 12; ++i)
        other->RequestImage(*other->PageObject(i), QSize(612, 792), i % 2 ? ViewType::Page : ViewType::Preview);
    other->Close();
    pool.reset();  // every job has ended
    EXPECT_EQ(other->OpenPageWorkers(), 0u);
    Settle();
    EXPECT_TRUE(informer.images.empty());
}

TEST_F(PageWorkerTest, DocumentsShareThePoolsWidthOfWorkers) {
    const std::string a = Numbered(3, "a.pdf"), b = Numbered(3, "b.pdf");
    Core::PageWorkers first(1, Source(a), pool->PageWorkers()), second(2, Source(b), pool->PageWorkers());
    const Core::PageWorkerSet& set = *pool->PageWorkers();
    std::vector<Core::PageWorkers::Lease> firsts, seconds;
    // Each step: what the first and the second document then have lent and open.
    const struct {
        const char* step;
        std::function<void()> act;
        size_t firstLent, secondLent;
        unsigned firstOpen, secondOpen;
    } steps[] = {
        {"the first draws three pages", [&] { for (int i = 0; i < 3; ++i) firsts.push_back(first.Borrow()); }, 3, 0, 3, 0},
        // Every worker of the pool is drawing: the other document takes the shared path.
        {"the second asks while all three draw", [&] { seconds.push_back(second.Borrow()); }, 3, 0, 3, 0},
        // One without any worker takes the unused one, though the first is still drawing.
        {"the first gives one back, the second asks", [&] { firsts.pop_back(); seconds.push_back(second.Borrow()); }, 2, 1, 2, 1},
        // A document drawing now keeps its unused workers for its next pages.
        {"the first gives one more back, the second asks", [&] { firsts.pop_back(); seconds.push_back(second.Borrow()); }, 1, 1, 2, 1},
        // Once it is not drawing, they go to the one that is.
        {"the first gives back its last, the second asks", [&] { firsts.clear(); seconds.push_back(second.Borrow()); }, 0, 2, 1, 2},
        // A document takes its own unused worker before closing another's.
        {"the second gives both back and asks for one", [&] { seconds.clear(); seconds.push_back(second.Borrow()); }, 0, 1, 1, 2},
    };
    const auto lent = [](const std::vector<Core::PageWorkers::Lease>& leases) {
        return static_cast<size_t>(std::count_if(leases.begin(), leases.end(), [](const auto& l) { return bool(l); }));
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(lent(firsts), s.firstLent);
        EXPECT_EQ(lent(seconds), s.secondLent);
        EXPECT_EQ(first.Open(), s.firstOpen);
        EXPECT_EQ(second.Open(), s.secondOpen);
        EXPECT_LE(set.Open(), 3u);
    }
    seconds.clear();

    // Documents drawing side by side through the pool stay within its width together.
    std::vector<std::shared_ptr<Core::DocumentCore>> cores;
    for (const char* name : {"c.pdf", "d.pdf", "e.pdf", "f.pdf"}) {
        const std::string path = Path(name);
        ASSERT_TRUE(WriteBenchmarkPdf(path, 6));
        cores.push_back(OpenCore(path));
    }
    for (auto& core : cores)
        for (int i = 0; i < 6; ++i)
            core->RequestImage(*core->PageObject(i), QSize(306, 396), i % 2 ? ViewType::Page : ViewType::Preview);
    EXPECT_TRUE(WaitFor([&] { return informer.images.size() >= cores.size() * 6; }));
    EXPECT_LE(set.Open(), 3u);
    // A worker may still be opening beside the last pages.
    EXPECT_TRUE(WaitFor([&] { return set.Open() == OpenOverAll(cores) + first.Open() + second.Open(); }))
        << "a document's workers are not the pool's";
}

TEST_F(PageWorkerTest, UnusedWorkersClose) {
    pool = std::make_unique<Core::WorkerPool>(3, std::chrono::milliseconds(0));
    auto core = OpenCore(Numbered(4));
    ExpectShared(*core, EveryKind(4, QSize(150, 200)));
    EXPECT_TRUE(WaitFor([&] { return core->OpenPageWorkers() == 0; })) << "unused workers stayed open";
    // Asked again, the document opens workers anew and draws the same pixels.
    ExpectShared(*core, EveryKind(4, QSize(150, 200)));

    // A worker in use stays open while the others' close.
    Core::PageWorkers drawing(7, Source(Numbered(2, "drawing.pdf")), pool->PageWorkers());
    Core::PageWorkers idle(8, Source(Numbered(2, "idle.pdf")), pool->PageWorkers());
    Core::PageWorkers::Lease lent = drawing.Borrow();
    ASSERT_TRUE(lent && idle.Borrow());
    EXPECT_TRUE(WaitFor([&] { return idle.Open() == 0 && core->OpenPageWorkers() == 0; }));
    EXPECT_EQ(drawing.Open(), 1u);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
