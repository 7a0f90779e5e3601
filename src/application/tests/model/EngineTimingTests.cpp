// Timings that the real engine does not produce on demand, injected with the engine tap:
// page geometry and engine callbacks held back until the test releases them.
#include "ViewDataTestSupport.h"

#include <TestSupport/EngineTap.h>

namespace Zarvel::PDF::Testing {
namespace {

class HeldGeometryTest : public ViewDataTest {
protected:
    void SetUp() override {
        id = Open(FivePages());
        tap = std::make_unique<::Zarvel::Test::EngineTap>(registry->GetView(id));
    }

    // Activates the page's holder and waits for its image.
    static bool Show(DocumentTechData& data, unsigned index) {
        data.Page(index)->Activate();
        return WaitFor([&] { return data.Page(index)->IsImageValid(); });
    }

    long long id = -1;
    std::unique_ptr<::Zarvel::Test::EngineTap> tap;
};

TEST_F(HeldGeometryTest, OneGeometryRequestPerPageAndViewType) {
    tap->HoldPageInfo();
    DocumentTechData data(tap->View());
    UI::Page* page = data.Page(1);
    UI::Preview* preview = data.Preview(1);
    page->Activate();
    preview->Activate();
    for (int i = 0; i < 3; ++i) {
        page->GetImage();
        preview->GetImage();
        data.MarkImageAsInvalid(1);
    }
    EXPECT_EQ(tap->Count("RequestPageInfo 1"), 2);
    EXPECT_EQ(tap->Count("RequestImage 1"), 0);

    tap->ReleasePageInfo();
    EXPECT_EQ(tap->Count("RequestImage 1 Page 310x400"), 1);
    EXPECT_EQ(tap->Count("RequestImage 1 Preview 116x162"), 1);
    // Nothing waits any more: the next ask renders at once.
    tap->ClearCalls();
    page->MarkImageAsInvalid();
    EXPECT_EQ(tap->Count("RequestImage 1 Page"), 1);
    EXPECT_EQ(tap->Count("RequestPageInfo"), 0);
    ASSERT_TRUE(WaitFor([&] { return page->IsImageValid() && preview->IsImageValid(); }));
    EXPECT_EQ(NumberShown(page), 1);
}

TEST_F(HeldGeometryTest, LettingGoCancelsWhatOnlyThatHolderWaitsFor) {
    tap->HoldPageInfo();
    DocumentTechData data(tap->View());
    data.Page(3)->Activate();
    data.Preview(3)->Activate();
    data.Preview(3)->Deactivate();
    EXPECT_EQ(tap->Count("CancelImageRequest 3 Preview"), 1);
    EXPECT_EQ(tap->Count("CancelPageInfoRequest 3"), 0);
    data.Page(3)->Deactivate();
    EXPECT_EQ(tap->Count("CancelImageRequest 3 Page"), 1);
    EXPECT_EQ(tap->Count("CancelPageInfoRequest 3"), 1);
    tap->ReleasePageInfo();
    EXPECT_EQ(tap->Count("RequestImage"), 0) << ::testing::PrintToString(tap->Calls());
}

TEST_F(HeldGeometryTest, StaleHolderTakesTheGeometryBeforeRendering) {
    DocumentTechData data(tap->View());  // the engine has no geometry yet: default holders
    UI::Page* page = data.Page(2);
    ASSERT_EQ(page->GetSize(), QSize(595, 842));
    registry->GetView(id)->GetPage(2)->GeneratePageInfo();
    page->Activate();
    EXPECT_EQ(tap->Count("RequestImage 2"), 0);
    EXPECT_EQ(page->GetSize(), QSize(500, 300));
    page->GetImage();
    EXPECT_EQ(tap->Count("RequestImage 2 Page 500x300"), 1);
    ASSERT_TRUE(WaitFor([&] { return page->IsImageValid(); }));
    EXPECT_EQ(page->GetImage().size(), QSize(500, 300));
}

// A waiting request follows its page when an earlier page is deleted, and the geometry answer,
// reported with the page's new index, serves it.
TEST_F(HeldGeometryTest, PendingRequestFollowsItsPage) {
    tap->HoldPageInfo(4);
    DocumentTechData data(tap->View());
    PagesModelStandIn model(data);
    UI::Page* waiting = data.Page(4);
    waiting->Activate();
    ASSERT_EQ(tap->Count("RequestPageInfo 4"), 1);

    registry->GetController(id)->DeletePages({2});
    ASSERT_TRUE(WaitFor([&] { return model.handled == 1; }));
    ASSERT_EQ(data.Page(3), waiting);
    ASSERT_EQ(waiting->GetPageIndex(), 3);

    tap->ClearCalls();
    tap->ReleasePageInfo();
    EXPECT_EQ(tap->Count("RequestImage 3 Page 330x400"), 1);
    EXPECT_EQ(tap->Count("RequestImage 4"), 0);
    ASSERT_TRUE(WaitFor([&] { return waiting->IsImageValid(); }));
    EXPECT_EQ(NumberShown(waiting), 4);
}

// A rendering that arrives after its holder was let go is dropped.
TEST_F(HeldGeometryTest, LateImageForAHolderLetGo) {
    DocumentTechData data(tap->View());
    PagesModelStandIn views(data);
    data.GetOrGeneratePageInfo(0);
    data.GetOrGeneratePageInfo(1);
    tap->HoldCallbacks();
    data.Page(0)->Activate();
    data.Page(1)->Activate();
    ASSERT_EQ(tap->Count("RequestImage 0 Page"), 1);
    ASSERT_TRUE(WaitFor([&] { return tap->QueuedCallbackCount() == 2; }));  // both images rendered
    data.Page(0)->Deactivate();
    tap->ReleaseCallbacks();
    EXPECT_TRUE(data.Page(1)->IsImageValid());
    EXPECT_EQ(NumberShown(data.Page(1)), 1);
    EXPECT_TRUE(data.Page(0)->GetImage().isNull());
}

// Turning back to a page just left shows its image at once, without drawing it again; only the
// last four pages left keep theirs, and a kept image of an old zoom is drawn anew.
TEST_F(HeldGeometryTest, PagesJustLeftKeepTheirImagesForTheWayBack) {
    DocumentTechData data(tap->View());
    for (unsigned i = 0; i < 5; ++i) {
        ASSERT_TRUE(Show(data, i)) << i;
        data.Page(i)->Deactivate();
    }
    EXPECT_TRUE(data.Page(0)->GetImage().isNull()) << "the first page left is the fifth one back";
    for (unsigned i = 1; i < 5; ++i)
        EXPECT_FALSE(data.Page(i)->GetImage().isNull()) << i;

    tap->ClearCalls();
    data.Page(4)->Activate();
    EXPECT_TRUE(data.Page(4)->IsImageValid());
    EXPECT_EQ(NumberShown(data.Page(4)), 4);
    data.Page(0)->Activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(tap->Count("RequestImage 4 Page"), 0);
    EXPECT_EQ(tap->Count("RequestImage 0 Page"), 1);

    data.SetPageScale(2);
    tap->ClearCalls();
    data.Page(3)->Activate();
    EXPECT_EQ(tap->Count("RequestImage 3 Page 800x640"), 1) << ::testing::PrintToString(tap->Calls());
}

// A page left, shown again and left once more counts once among the pages kept: the pages
// left before it keep their images meanwhile.
TEST_F(HeldGeometryTest, APageShownAgainTakesNoKeptSlot) {
    DocumentTechData data(tap->View());
    for (unsigned i = 0; i < 4; ++i) {
        ASSERT_TRUE(Show(data, i)) << i;
        data.Page(i)->Deactivate();
    }
    ASSERT_TRUE(Show(data, 3));
    ASSERT_TRUE(Show(data, 4));
    data.Page(4)->Deactivate();
    for (unsigned i : {0, 1, 2, 4})
        EXPECT_FALSE(data.Page(i)->GetImage().isNull()) << i;
    data.Page(3)->Deactivate();
    EXPECT_TRUE(data.Page(0)->GetImage().isNull()) << "now the fifth page back";
    EXPECT_FALSE(data.Page(3)->GetImage().isNull());
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
