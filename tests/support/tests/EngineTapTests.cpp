/*
 * Checks the tap that sits between a test and the PDF engine, using a real registry and a numbered
 * PDF written for each test. The tests cover the record of calls, failures and refusals injected
 * for coming calls, and page infos and callbacks held back until released. What the tap records is
 * compared with what the engine's page count, the files on disk and the informer show.
 */
#include <TestSupport/EngineTapRegistry.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <QFileInfo>

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentChangeInformer.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>

#include <gtest/gtest.h>

#include <QTest>

#include <stdexcept>

namespace Zarvel::Test {
namespace {

using namespace PDF;

// Keeps only what the tests compare: the deleted index lists, the pages whose info came, and the
// number of images. The other notices are ignored.
class CountingInformer : public IDocumentChangeInformer {
public:
    void OnPageAdded(unsigned) override {}
    void OnPageContentChanged(unsigned) override {}
    void OnPageRotated(unsigned, Rotation) override {}
    void OnPagesContentChanged(unsigned, unsigned) override {}
    void OnPagesDeleted(const std::vector<unsigned>& indexes) override { deleted.push_back(indexes); }
    void OnFormChanged() override {}
    void OnSearchedDataFound(long long, unsigned, const std::vector<SearchResultInfo>&,
                             const std::shared_ptr<ITextObject>&) override {}
    void OnPageInfoUpdated(unsigned index) override { infos.push_back(index); }
    void OnPageImageRendered(unsigned, ViewType, const QImage&) override { ++images; }

    std::vector<std::vector<unsigned>> deleted;
    std::vector<unsigned> infos;
    int images = 0;
};

class EngineTapTest : public ::testing::Test {
protected:
    // Leaves the file's name in path, which the record of Open is compared with, and returns the
    // document's id, the first part of what Open gives.
    long long OpenNumbered(int pages) {
        path = dir.filePathUtf8("numbered.pdf");
        EXPECT_TRUE(Fixtures::WriteNumberedPdf(path, pages));
        return tapped.Open(path).first;
    }

    TempDir dir;
    std::string path;
    EngineTapRegistry tapped{std::make_shared<Core::DocumentRegistry>(nullptr)};
};

TEST_F(EngineTapTest, RecordsAndForwards) {
    const long long id = OpenNumbered(3);
    ASSERT_GE(id, 0);
    auto view = tapped.GetView(id);
    CountingInformer informer;
    view->AddChangeInformer(&informer);
    EXPECT_EQ(view->GetPageCount(), 3);
    tapped.GetController(id)->DeletePages({1});
    EXPECT_EQ(view->GetPageCount(), 2);
    ASSERT_EQ(informer.deleted.size(), 1u);
    tapped.GetUndoRedoController(id)->Undo();
    // The view holds a plain pointer to the informer, a local of the test, so it is taken out
    // before that goes away.
    view->RemoveChangeInformer(&informer);
    tapped.Close(id);

    const std::string document = std::to_string(id);
    // The list has neither GetPageCount nor the informer calls, though the view received them; the
    // document's tap counts those, as the checks below show, even after Close.
    EXPECT_EQ(tapped.Calls(), (std::vector<std::string>{"Open " + path, "GetView " + document,
                                                        "GetController " + document, "DeletePages " + document + " 1",
                                                        "GetUndoRedoController " + document, "Undo " + document,
                                                        "Close " + document}));
    // One call before the deletion and one after it.
    EXPECT_EQ(tapped.Tap(id).Count("GetPageCount"), 2);
    EXPECT_EQ(tapped.Tap(id).Count("AddChangeInformer"), 1);
}

TEST_F(EngineTapTest, InjectedFailureThrowsWithoutReachingTheEngine) {
    const long long id = OpenNumbered(3);
    tapped.FailNext("DeletePages");
    auto controller = tapped.GetController(id);
    EXPECT_THROW(controller->DeletePages({0}), std::runtime_error);
    EXPECT_EQ(tapped.GetView(id)->GetPageCount(), 3);
    controller->DeletePages({0});  // only the next call failed
    EXPECT_EQ(tapped.GetView(id)->GetPageCount(), 2);
    // The call that threw is counted along with the one that went through.
    EXPECT_EQ(tapped.Count("DeletePages"), 2);
}

// Two refusals are queued, so two calls return false without writing the file and the third
// succeeds. Unlike FailNext, nothing is thrown, and all three calls are counted.
TEST_F(EngineTapTest, InjectedRefusalsAnswerFailureOncePerInjection) {
    const long long id = OpenNumbered(2);
    tapped.RefuseNext("SavePages");
    tapped.RefuseNext("SavePages");
    auto controller = tapped.GetController(id);
    const std::string path = dir.filePathUtf8("pages.pdf");
    EXPECT_FALSE(controller->SavePages({0}, path));
    EXPECT_FALSE(controller->SavePages({0}, path));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_TRUE(controller->SavePages({0}, path));
    EXPECT_EQ(tapped.Count("SavePages"), 3);
}

TEST_F(EngineTapTest, HeldGeometryAndCallbacks) {
    const long long id = OpenNumbered(3);
    auto view = tapped.GetView(id);
    CountingInformer informer;
    view->AddChangeInformer(&informer);
    EngineTap& tap = tapped.Tap(id);

    // Held by page and not by index: after page 0 is deleted, the info asked for as page 2 must
    // arrive as page 1.
    tap.HoldPageInfo(2);
    view->GetPage(2)->RequestPageInfo();
    EXPECT_FALSE(view->GetPage(2)->GetPageInfo());
    tapped.GetController(id)->DeletePages({0});  // the held page is now page 1
    tap.ReleasePageInfo();
    EXPECT_EQ(informer.infos, std::vector<unsigned>{1});
    EXPECT_TRUE(view->GetPage(1)->GetPageInfo());

    tap.HoldCallbacks();
    view->GetPage(0)->RequestImage(QSizeF(30, 40), ViewType::Page);
    // The image is rendered in the background, so the event loop runs until its callback is
    // queued, for 10 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tap.QueuedCallbackCount() == 1; }, 10000));
    EXPECT_EQ(informer.images, 0);
    tap.ReleaseCallbacks();
    // Checked with no wait in between, so the release has to deliver the queued callback before it
    // returns.
    EXPECT_EQ(informer.images, 1);
    // Count also takes a call with its arguments, here the page, the view type and the size.
    EXPECT_EQ(tap.Count("RequestImage 0 Page 30x40"), 1);
    view->RemoveChangeInformer(&informer);
}

}  // namespace
}  // namespace Zarvel::Test
