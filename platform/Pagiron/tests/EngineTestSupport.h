/*
 * Gives engine tests a temporary folder, a document registry and helpers that write, open and
 * measure fixture PDFs. A recording informer turns each callback into a line of text that a test
 * can compare or count, and notes the thread and the call state it came in. That call state is one
 * flag shared by the whole test program, which a scope object raises and lowers. Reports that are
 * posted arrive once the event loop runs, so a test settles or waits before it looks.
 */
#pragma once

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentChangeInformer.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>

#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <memory>
#include <string>
#include <vector>

namespace Zarvel::PDF::Testing {

// Set while a test is inside an engine call, so a callback from inside the call shows.
inline bool& InsideEngineCall() {
    // A static in an inline function is one object for all translation units, so every test file
    // sees the same flag.
    static bool inside = false;
    return inside;
}

// Put one on the stack around an engine call. The destructor clears the flag outright, so scopes
// must not nest: the inner one's end would hide the rest of the outer call.
struct EngineCall {
    EngineCall() { InsideEngineCall() = true; }
    ~EngineCall() { InsideEngineCall() = false; }
};

// Notes every report as a line of text, and whether any came on the wrong thread or from
// inside an engine call.
class RecordingInformer : public IDocumentChangeInformer {
public:
    void OnPageAdded(unsigned i) override { Note("added " + std::to_string(i)); }
    void OnPageContentChanged(unsigned i) override { Note("content " + std::to_string(i)); }
    void OnPageRotated(unsigned i, Rotation r) override {
        Note("rotated " + std::to_string(i) + " " + std::to_string(static_cast<int>(r)));
    }
    void OnPagesContentChanged(unsigned a, unsigned b) override {
        Note("range " + std::to_string(a) + " " + std::to_string(b));
    }
    // Indexes keep the order they came in: {1, 3} is noted as "deleted 1 3".
    void OnPagesDeleted(const std::vector<unsigned>& indexes) override {
        std::string text = "deleted";
        for (unsigned i : indexes)
            text += " " + std::to_string(i);
        Note(text);
    }
    void OnFormChanged() override { Note("form"); }
    void OnSearchedDataFound(long long, unsigned, const std::vector<SearchResultInfo>&,
                             const std::shared_ptr<ITextObject>&) override {
        Note("search");
    }
    void OnPageInfoUpdated(unsigned i) override { Note("info " + std::to_string(i)); }
    void OnPageImageRendered(unsigned i, ViewType type, const QImage& image) override {
        Note("image " + std::to_string(i) + " " + std::to_string(static_cast<int>(type)) + " " +
             std::to_string(image.width()) + "x" + std::to_string(image.height()));
        images.push_back(image);
    }

    // Needs a living QCoreApplication, whose thread is the one reports belong on. Both flags stay
    // set once raised, so a single stray report shows at the end of a test.
    void Note(const std::string& event) {
        events.push_back(event);
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            wrongThread = true;
        if (InsideEngineCall())
            insideCall = true;
    }

    std::vector<std::string> events;
    std::vector<QImage> images;
    bool wrongThread = false;
    bool insideCall = false;
};

// Runs the event loop for a while, so posted reports arrive.
inline void Settle(int ms = 50) { QTest::qWait(ms); }

// Events are processed between the checks, so done may depend on posted reports. False means the
// time ran out.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    return QTest::qWaitFor(done, timeoutMs);
}

class EngineTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.filePathUtf8(QString::fromStdString(name)); }

    std::string Numbered(int pages, const std::string& name = "numbered.pdf") {
        const std::string path = Path(name);
        EXPECT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(path, pages));
        return path;
    }

    // The checks do not stop the test, so after a failed open the caller still gets the negative
    // id.
    long long OpenOk(const std::string& path, const std::string& password = {}) {
        const auto [id, needsPassword] = registry->Open(path, password);
        EXPECT_GE(id, 0) << path;
        EXPECT_FALSE(needsPassword);
        return id;
    }

    // The page widths in order, which tell numbered pages apart.
    std::vector<int> Widths(long long id) {
        auto view = registry->GetView(id);
        std::vector<int> widths;
        for (int i = 0; i < view->GetPageCount(); ++i)
            widths.push_back(static_cast<int>(view->GetPage(i)->GeneratePageInfo().width));
        return widths;
    }

    // Page indexes of the numbered fixture, read back from their unturned widths.
    std::vector<int> Order(long long id) {
        auto view = registry->GetView(id);
        std::vector<int> order;
        for (int i = 0; i < view->GetPageCount(); ++i) {
            const auto info = view->GetPage(i)->GeneratePageInfo();
            // Page i is 300 + 10 * i points wide, so a width of 320 gives (320 - 300) / 10 = 2.
            order.push_back(static_cast<int>(info.right - info.left - 300) / 10);
        }
        return order;
    }

    // Declared before the registry, so it is destroyed after it: documents are let go while their
    // files still exist.
    Zarvel::Test::TempDir dir;
    std::unique_ptr<Core::DocumentRegistry> registry = std::make_unique<Core::DocumentRegistry>(nullptr);
};

}  // namespace Zarvel::PDF::Testing
