/*
 * Checks the page and preview holders that DocumentTechData keeps for one engine view: their
 * creation on demand, geometry, images and numbering. Activating a holder asks the engine for its
 * image, which comes back later as a report through IDocumentChangeInformer. When the engine's
 * pages change, the data object only signals it; PagesModelStandIn then brings the holders in
 * step, and tests wait for its handled count before they compare places. NumberShown reads the
 * number painted on a page, which proves whose image a holder has.
 */
#include "ViewDataTestSupport.h"

#include <TestSupport/LogCapture.h>

#include <QSignalSpy>

#include <thread>

namespace Zarvel::PDF::Testing {
namespace {


TEST_F(ViewDataTest, HoldersFollowThePagesAndTheirGeometry) {
    DocumentTechData data(registry->GetView(Open(FivePages())));
    ASSERT_EQ(data.PageCount(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        ASSERT_TRUE(data.Page(i));
        ASSERT_TRUE(data.Preview(i));
        EXPECT_EQ(data.Page(i)->GetPageIndex(), static_cast<int>(i));
        EXPECT_TRUE(data.Page(i)->GetPageObjectByType(PageObject::SearchResults));
        EXPECT_EQ(data.Page(i)->GetPageObject(0)->GetType(), PageObject::SearchResults);
        EXPECT_EQ(data.Page(i)->GetPageObject(1)->GetType(), PageObject::TextSelection);
        // Gives the holders the page's real geometry. Until the engine has it they carry a default
        // size, and the size checks below would fail.
        data.GetOrGeneratePageInfo(i);
    }
    EXPECT_FALSE(data.Page(5));
    EXPECT_FALSE(data.Preview(5));
    EXPECT_EQ(data.Page(2)->GetSize(), QSize(500, 300));
    // The preview size depends on the page's orientation and not on its exact proportions: 500 ×
    // 300 and 400 × 320 both get 162 × 116, and the upright page 0 gets 116 × 162.
    EXPECT_EQ(data.Preview(2)->GetViewSize(), QSize(162, 116));
    // The quarter-turned page is shown on its side.
    EXPECT_EQ(data.Page(3)->GetSize(), QSize(400, 320));
    EXPECT_EQ(data.Page(3)->GetRotation(), Rotation90);
    EXPECT_EQ(data.Preview(3)->GetSize(), QSize(400, 320));
    EXPECT_EQ(data.Preview(3)->GetViewSize(), QSize(162, 116));
    EXPECT_EQ(data.Preview(0)->GetViewSize(), QSize(116, 162));

    data.SetPageScale(1.5);
    data.SetDotsPerInchMultiplier(2);
    // Scale and multiplier both apply: 310 × 1.5 × 2 = 930 and 400 × 1.5 × 2 = 1200.
    EXPECT_EQ(data.Page(1)->GetViewSize(), QSize(930, 1200));

    // Lookups past the end give null, but calls that act on a page throw. Index 5 is the first one
    // past five pages.
    EXPECT_THROW(data.MarkImageAsInvalid(5), std::invalid_argument);
    try {
        data.GetOrGeneratePageInfo(7);
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Zarvel::PDF::DocumentTechData::GetOrGeneratePageInfo: Index out of range");
    }
    try {
        data.RemovePage(5);
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid page index to remove");
    }
}

TEST_F(ViewDataTest, ActiveHoldersGetImagesAtTheirDeviceSize) {
    DocumentTechData data(registry->GetView(Open(FivePages())));
    data.SetScreenScaleFactor(2);
    for (unsigned i = 0; i < 5; ++i)
        data.GetOrGeneratePageInfo(i);
    UI::Page* page = data.Page(2);
    UI::Preview* preview = data.Preview(2);
    QSignalSpy pageImages(page, &UI::Preview::ImageChanged);
    QSignalSpy previewImages(preview, &UI::Preview::ImageChanged);
    page->Activate();
    preview->Activate();
    ASSERT_TRUE(WaitFor([&] { return page->IsImageValid() && preview->IsImageValid(); }));
    // Runs what is still queued before counting, so that an image delivered twice would show up in
    // the spies.
    QCoreApplication::processEvents();
    EXPECT_EQ(pageImages.count(), 1);
    EXPECT_EQ(previewImages.count(), 1);
    // Images are in device pixels, twice the view size here: 500 × 300 becomes 1000 × 600, and the
    // preview's 162 × 116 becomes 324 × 232.
    EXPECT_EQ(page->GetImage().size(), QSize(1000, 600));
    EXPECT_EQ(preview->GetImage().size(), QSize(324, 232));
    EXPECT_EQ(NumberShown(page), 2);
    EXPECT_EQ(NumberShown(preview), 2);

    // A holder let go before its image came stays empty.
    data.Page(0)->Activate();
    data.Page(0)->Deactivate();
    // Page 1 is asked for after page 0, so the wait for its image gives a late image of page 0
    // time to come.
    data.Page(1)->Activate();
    ASSERT_TRUE(WaitFor([&] { return data.Page(1)->IsImageValid(); }));
    EXPECT_EQ(NumberShown(data.Page(1)), 1);
    EXPECT_TRUE(data.Page(0)->GetImage().isNull());
}

// A view out of sight gives back every page image, shown or kept; a page shown again asks for
// its image anew when it is drawn.
TEST_F(ViewDataTest, ReleasedImagesComeBackWhenDrawn) {
    DocumentTechData data(registry->GetView(Open(FivePages())));
    for (unsigned i = 0; i < 5; ++i)
        data.GetOrGeneratePageInfo(i);
    UI::Page* shown = data.Page(2);
    UI::Page* kept = data.Page(1);
    shown->Activate();
    kept->Activate();
    ASSERT_TRUE(WaitFor([&] { return shown->IsImageValid() && kept->IsImageValid(); }));
    kept->Deactivate();
    ASSERT_FALSE(kept->GetImage().isNull()) << "a page just left keeps its image";

    data.ReleasePageImages();
    EXPECT_FALSE(shown->IsImageValid());
    EXPECT_FALSE(kept->IsImageValid());
    EXPECT_TRUE(kept->GetImage().isNull());
    // Created after the release, so it counts just the request that the following GetImage call
    // makes. That call returns a null image and the rendering arrives later.
    QSignalSpy asked(shown, &UI::Preview::RequestPageImage);
    EXPECT_TRUE(shown->GetImage().isNull());
    EXPECT_EQ(asked.count(), 1) << "drawn again, the page asks for its image";
    ASSERT_TRUE(WaitFor([&] { return shown->IsImageValid(); }));
    EXPECT_EQ(NumberShown(shown), 2);
}

TEST_F(ViewDataTest, EngineReports) {
    DocumentTechData data(registry->GetView(Open(FivePages())));
    PagesModelStandIn views(data);
    // Called on this thread while page counts agree, these reports take effect before the call
    // returns, so the checks below need no event loop.
    IDocumentChangeInformer& informer = data;
    for (unsigned i = 0; i < 5; ++i)
        data.Page(i)->Activate();
    ASSERT_TRUE(WaitForPageImages(data));
    auto validity = [&] {
        std::vector<bool> valid;
        for (unsigned i = 0; i < 5; ++i)
            valid.push_back(data.Page(i)->IsImageValid());
        return valid;
    };
    // The holders are active and get new images by themselves. Each range below must start from
    // all valid, or pages left invalid by the previous one would blur the result.
    auto revalidate = [&] {
        return WaitFor([&] { return validity() == std::vector<bool>(5, true); });
    };
    // The bounds may come in either order, the larger one is excluded, and the range is cut to the
    // page count: (2, 2) touches nothing, (5, 2) touches pages 2 to 4, and (1, 99) touches pages 1
    // to 4.
    informer.OnPagesContentChanged(2, 2);
    EXPECT_EQ(validity(), std::vector<bool>(5, true));
    informer.OnPagesContentChanged(5, 2);
    EXPECT_EQ(validity(), (std::vector<bool>{true, true, false, false, false}));
    ASSERT_TRUE(revalidate());
    informer.OnPagesContentChanged(1, 99);
    EXPECT_EQ(validity(), (std::vector<bool>{true, false, false, false, false}));
    ASSERT_TRUE(revalidate());

    qRegisterMetaType<std::vector<uint>>("std::vector<uint>");  // as the pages model does
    QSignalSpy removed(&data, &DocumentTechData::PagesRemoved);
    data.BlockPageDeletionSignal(true);
    informer.OnPagesDeleted({3});
    EXPECT_EQ(removed.count(), 0);
    data.BlockPageDeletionSignal(false);
    // A report made while the signal is blocked is dropped, not kept for later: the count becomes
    // 1, with the arguments of this report.
    informer.OnPagesDeleted({3, 1});
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<std::vector<uint>>(), (std::vector<uint>{3, 1}));

    QSignalSpy added(&data, &DocumentTechData::PageAdded);
    QSignalSpy rotated(&data, &DocumentTechData::PageRotated);
    QSignalSpy content(&data, &DocumentTechData::PageContentChanged);
    QSignalSpy forms(&data, &DocumentTechData::FormChanged);
    QSignalSpy found(&data, &DocumentTechData::SearchDataFound);
    informer.OnPageAdded(4);
    informer.OnPageRotated(1, Rotation180);
    informer.OnPageContentChanged(2);
    informer.OnFormChanged();
    informer.OnSearchedDataFound(17, 3, {{4, 2}}, nullptr);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(rotated.at(0).at(0).toUInt(), 1u);
    EXPECT_EQ(content.at(0).at(0).toUInt(), 2u);
    EXPECT_EQ(forms.count(), 1);
    ASSERT_EQ(found.count(), 1);
    const auto search = found.at(0).at(0).value<DocumentTechData::SearchData>();
    EXPECT_EQ(search.searchId, 17);
    EXPECT_EQ(search.pageIndex, 3u);
    ASSERT_EQ(search.results.size(), 1u);
    EXPECT_EQ(search.results[0].first, 4u);
    // Both spellings must give the same type id, so that a lookup by either name finds the type
    // that the signal carries.
    EXPECT_EQ(QMetaType::type("SearchData"), qMetaTypeId<DocumentTechData::SearchData>());
    EXPECT_EQ(QMetaType::type("Zarvel::PDF::DocumentTechData::SearchData"), qMetaTypeId<DocumentTechData::SearchData>());

    ::Zarvel::Test::LogCapture log;
    // The reports above have so far only been signalled: the holders are still the five from
    // before, so index 4 exists and 5 is past the end.
    const QImage before = data.Page(4)->GetImage();
    // Unlike direct calls, engine reports with an index past the holders don't throw; they are
    // logged as errors and change nothing.
    informer.OnPageImageRendered(5, ViewType::Page, QImage(10, 10, QImage::Format_ARGB32));
    informer.OnPageInfoUpdated(6);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR,
                             "Zarvel::PDF::DocumentTechData::OnPageImageRendered: Index in invalid range: 5"))
        << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Index in invalid range: 6"));
    // Print images are not for the holders.
    informer.OnPageImageRendered(4, ViewType::Print, QImage(10, 10, QImage::Format_ARGB32));
    EXPECT_EQ(data.Page(4)->GetImage(), before);
}

TEST_F(ViewDataTest, InsertedHolderShiftsTheOthersUntilRenumbered) {
    DocumentTechData data(registry->GetView(Open(FivePages())));
    UI::Page* formerFirst = data.Page(0);
    for (unsigned i = 1; i < 5; ++i)
        data.Page(i);  // holders made before the insertion keep their index
    data.AddPage(0);
    ASSERT_EQ(data.PageCount(), 6u);
    EXPECT_EQ(data.Page(1), formerFirst);
    // Place and index differ here: the holder at place 1 still says 0. An insertion only moves
    // holders, and UpdateIndexes must follow before their indexes are used.
    for (unsigned i = 1; i < 6; ++i)
        EXPECT_EQ(data.Page(i)->GetPageIndex(), static_cast<int>(i) - 1);
    data.RemovePage(0);  // back in step with the engine's five pages
    data.AddPage(0);
    data.UpdateIndexes(0);
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(data.Page(i)->GetPageIndex(), static_cast<int>(i));
        EXPECT_EQ(data.Preview(i)->GetPageIndex(), static_cast<int>(i));
    }
}

// A long document's holders are made as its pages are asked for, with the view's scale and the
// index of their place at that time.
TEST_F(ViewDataTest, HoldersAreMadeWhenTheirPageIsFirstAskedFor) {
    DocumentTechData data(registry->GetView(Open(FivePages())));
    EXPECT_EQ(data.PageCount(), 5u);
    // Holders are QObject children of the data, and a page is also a preview, so this one search
    // would find either kind.
    EXPECT_TRUE(data.findChildren<UI::Preview*>().isEmpty());
    data.SetPageScale(1.5);
    data.SetDotsPerInchMultiplier(2);
    data.MarkImageAsInvalid(4);
    EXPECT_TRUE(data.findChildren<UI::Preview*>().isEmpty()) << "nothing made for work on pages never shown";
    // MadePageOrNull looks without making anything, whereas Page makes the holder when the index
    // is in range.
    EXPECT_FALSE(data.MadePageOrNull(1));

    data.GetOrGeneratePageInfo(1);
    UI::Page* page = data.Page(1);
    ASSERT_TRUE(page);
    EXPECT_EQ(data.MadePageOrNull(1), page);
    EXPECT_EQ(data.Page(1), page) << "made once";
    EXPECT_EQ(data.findChildren<UI::Page*>().size(), 1);
    EXPECT_EQ(page->GetPageIndex(), 1);
    // Scale 1.5 and multiplier 2 were set before this holder existed, and it takes them over when
    // made.
    EXPECT_EQ(page->GetViewSize(), QSize(930, 1200));
    EXPECT_EQ(data.Preview(1)->GetPageIndex(), 1);

    data.AddPage(0);
    data.UpdateIndexes(0);
    EXPECT_EQ(data.Page(2), page) << "moved with its page";
    EXPECT_EQ(page->GetPageIndex(), 2);
    EXPECT_EQ(data.Page(4)->GetPageIndex(), 4) << "made after the insertion at its place";
    // Place 0 has a holder because AddPage makes one at once, 2 is the moved page, and 4 was asked
    // for just above. Places 1, 3 and 5 have none. Removing place 0 turns the list into 1 and 3.
    EXPECT_EQ(data.MadePageIndexes(), (std::vector<unsigned>{0, 2, 4}));
    data.RemovePage(0);
    data.UpdateIndexes(0);
    EXPECT_EQ(data.MadePageIndexes(), (std::vector<unsigned>{1, 3})) << "the removed holder is not listed";
    EXPECT_EQ(data.Page(1), page);
    data.SetPageScale(2);
    EXPECT_EQ(page->GetPageScale(), 2) << "the pages made follow the scale";
}

TEST_F(ViewDataTest, EmptyDocumentHasNoHolders) {
    const long long id = registry->Create();
    ASSERT_GE(id, 0);
    auto view = registry->GetView(id);
    ASSERT_EQ(view->GetPageCount(), 0);
    DocumentTechData data(view);
    EXPECT_EQ(data.PageCount(), 0u);
    EXPECT_FALSE(data.Page(0));
    EXPECT_FALSE(data.Preview(0));
}

TEST_F(ViewDataTest, DestroyedWithRendersInFlight) {
    const long long id = Open(FivePages());
    {
        DocumentTechData data(registry->GetView(id));
        data.SetScreenScaleFactor(3);
        // Nothing waits in this block, so the data object is destroyed while up to ten requests, a
        // page and a preview for each index, are unanswered.
        for (unsigned i = 0; i < 5; ++i) {
            data.Page(i)->Activate();
            data.Preview(i)->Activate();
        }
    }
    // Another view data of the same document gets its images; the destroyed one got nothing.
    DocumentTechData other(registry->GetView(id));
    PagesModelStandIn views(other);
    other.Page(4)->Activate();
    EXPECT_TRUE(WaitFor([&] { return other.Page(4)->IsImageValid(); }));
    // Delivers what is still queued, so that a callback aimed at the destroyed object would run
    // within this test.
    QCoreApplication::processEvents();
}

// Reports from another thread are posted and change no holder before the loop runs.
TEST_F(ViewDataTest, ReportFromAnotherThreadLandsOnTheGuiThread) {
    DocumentTechData data(registry->GetView(Open(FivePages())));
    PagesModelStandIn views(data);
    data.Page(1)->Activate();
    ASSERT_TRUE(WaitFor([&] { return data.Page(1)->IsImageValid(); }));
    // An 8 × 8 image of one colour can't be mistaken for a rendering of the page, so equality
    // proves that the report was applied.
    QImage marker(8, 8, QImage::Format_ARGB32);
    marker.fill(qRgb(1, 2, 3));
    QSignalSpy changed(&data, &DocumentTechData::PageContentChanged);
    std::thread engine([&] {
        IDocumentChangeInformer& informer = data;
        informer.OnPageImageRendered(1, ViewType::Page, marker);
        informer.OnPageContentChanged(1);
    });
    // After the join both reports have been made, but this thread has run no event loop, so the
    // old image and a zero count show that they were posted.
    engine.join();
    EXPECT_NE(data.Page(1)->GetImage(), marker);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(WaitFor([&] { return data.Page(1)->GetImage() == marker; }));
    ASSERT_EQ(changed.count(), 1);
}

// Deleting a page while its image is on its way never shows it on the page that moved up.
TEST_F(ViewDataTest, DeletedPageImageNeverReachesItsSuccessor) {
    const long long id = Open(FivePages());
    DocumentTechData data(registry->GetView(id));
    PagesModelStandIn model(data);
    for (unsigned i = 0; i < 5; ++i)
        data.GetOrGeneratePageInfo(i);
    UI::Page* successor = data.Page(3);
    std::vector<int> shown;
    // Records the number in each image the holder receives, so a wrong image is caught even if the
    // right one replaces it soon after.
    QObject::connect(successor, &UI::Preview::ImageChanged, [&] { shown.push_back(NumberShown(successor)); });
    successor->Activate();
    data.Page(2)->Activate();
    registry->GetController(id)->DeletePages({2});
    ASSERT_TRUE(WaitFor([&] { return model.handled == 1; }));
    ASSERT_EQ(data.PageCount(), 4u);
    // The holder moves from place 3 to 2 with its page, and its image keeps the painted number 3.
    // A 2 in the record would be the deleted page.
    ASSERT_EQ(data.Page(2), successor);
    ASSERT_TRUE(WaitFor([&] { return successor->IsImageValid(); }));
    EXPECT_EQ(NumberShown(successor), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 2), 0);
}

// After an insertion the engine answers in its new page order at once; the holders follow only
// when the pages model has handled the report. Nothing is served in between.
TEST_F(ViewDataTest, InsertionIsServedOnceHoldersAreInStep) {
    const long long id = Open({{300, 400}, {310, 400}, {320, 400}, {330, 400}});
    DocumentTechData data(registry->GetView(id));
    PagesModelStandIn model(data);
    for (unsigned i = 0; i < 4; ++i)
        data.Page(i)->Activate();
    ASSERT_TRUE(WaitForPageImages(data));
    for (unsigned i = 0; i < 4; ++i)
        ASSERT_EQ(NumberShown(data.Page(i)), static_cast<int>(i));
    UI::Page* formerOne = data.Page(1);
    UI::Page* formerTwo = data.Page(2);
    registry->GetController(id)->InsertBlankPage(0, QSizeF(200, 200));
    // Old page 1 is the engine's page 2 now; this is the engine rendering it for that index.
    const QImage formerOneRendering =
        registry->GetView(id)->GetPage(2)->RenderImage(QSizeF(formerOne->GetViewSize()), ViewType::Page);
    ASSERT_EQ(::Zarvel::Test::Fixtures::ReadPageNumber(formerOneRendering), 1);
    IDocumentChangeInformer& informer = data;
    // Place 2 still belongs to the former page 2. Served now, this image of the former page 1
    // would land on the wrong holder.
    informer.OnPageImageRendered(2, ViewType::Page, formerOneRendering);
    // This holder still has index 1, which in the engine is the former page 0, so a request sent
    // now would fetch the wrong page.
    formerOne->MarkImageAsInvalid();
    EXPECT_EQ(NumberShown(formerTwo), 2);
    EXPECT_EQ(model.handled, 0);

    ASSERT_TRUE(WaitFor([&] { return model.handled == 1; }));
    ASSERT_EQ(data.PageCount(), 5u);
    data.Page(0)->Activate();
    ASSERT_TRUE(WaitForPageImages(data));
    QCoreApplication::processEvents();
    EXPECT_EQ(data.Page(2), formerOne);
    // Each old page moved up by one and kept its painted number, so place 1 shows 0 and place 4
    // shows 3.
    for (unsigned i = 1; i < 5; ++i)
        EXPECT_EQ(NumberShown(data.Page(i)), static_cast<int>(i) - 1) << i;
    EXPECT_EQ(NumberShown(data.Page(0)), -1);
    // The blank page has no number to read, so a white pixel shows that an image of it did arrive.
    EXPECT_EQ(data.Page(0)->GetImage().pixel(data.Page(0)->GetImage().width() / 2, 10), qRgb(255, 255, 255));
}

}  // namespace
// Page counts that stay apart (an engine edit the holders never hear of) stop holding the
// reports back after a bound: the report is served as the holders stand, and an index past
// them is logged, rather than waited on for ever.
TEST_F(ViewDataTest, ReportsWaitOnlyBoundedForCountsThatStayApart) {
    const long long id = Open(FivePages());
    DocumentTechData data(registry->GetView(id));  // no pages model adds the holder
    Zarvel::Test::LogCapture log;
    // Inserting at 5 appends a page: index 5 is now valid for the engine but past the five
    // holders.
    registry->GetController(id)->InsertBlankPage(5, QSizeF(200, 200));
    ASSERT_EQ(registry->GetView(id)->GetPageCount(), 6);
    IDocumentChangeInformer& informer = data;
    informer.OnPageInfoUpdated(5);
    EXPECT_FALSE(log.contains("Index in invalid range")) << "served at once";
    EXPECT_TRUE(WaitFor([&] { return log.contains(google::GLOG_ERROR, "Index in invalid range: 5"); }))
        << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "the engine has 6 pages and the view 5"));
    EXPECT_EQ(data.PageCount(), 5u);
}

// A page tree whose counts promise four pages more than it holds: once the engine meets the
// lie, the holders follow its count and each row keeps to its page, its image included.
TEST_F(ViewDataTest, HoldersFollowAPageTreeRepairedUnderThem) {
    using ::Zarvel::Test::Fixtures::NumberedPageWidth;
    const std::string path = dir.filePathUtf8("miscounted.pdf");
    ASSERT_TRUE(::Zarvel::Test::Fixtures::WriteMiscountedNestedPdf(path, 600, 100, 2, 104));
    const auto opened = registry->Open(path);
    DocumentTechData data(registry->GetView(opened.first));
    PagesModelStandIn model(data);
    ASSERT_EQ(data.PageCount(), 604u);
    Zarvel::Test::LogCapture log;
    // Drawing this page makes the engine find the real count, so the wait covers both the
    // shrinking to 600 rows and the image.
    UI::Page* page = data.Page(250);
    page->Activate();
    ASSERT_TRUE(WaitFor([&] { return data.PageCount() == 600u && page->IsImageValid(); }));
    EXPECT_EQ(page->GetPageIndex(), 250);
    // Page widths are derived from the page number, so the width tells which page was drawn.
    EXPECT_EQ(page->GetImage().width(), static_cast<int>(NumberedPageWidth(250)));
    for (unsigned i : {0u, 299u, 300u, 599u})
        EXPECT_EQ(data.GetOrGeneratePageInfo(i).width, NumberedPageWidth(static_cast<int>(i)));
    // Leaves time for late reports with indexes from the old count, which would be logged as
    // errors.
    QTest::qWait(50);
    EXPECT_EQ(log.count(google::GLOG_ERROR), 0) << log.dump();
}

}  // namespace Zarvel::PDF::Testing
