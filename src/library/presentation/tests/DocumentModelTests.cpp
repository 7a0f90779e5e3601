/*
 * Checks which indexes of a DocumentModel yield a page image, how large that image is, which rows
 * are announced as changed, and how page turns reach the document and are taken back. The tests
 * give a model the id of a document in the registry, then compare its answers and signals with
 * expected values or with the document itself.
 */
#include "Harness.h"

#include <Slidara/DocumentModel.h>

#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/IUndoRedoController.h>

#include <QSignalSpy>

namespace Zarvel::PDF::Presentation {
namespace {

namespace F = Test::Fixtures;

// Makes indexes of any row, as a view could hand in.
class IndexingModel : public DocumentModel {
public:
    using DocumentModel::DocumentModel;
    using QAbstractItemModel::createIndex;
};

class DocumentModelTest : public Zarvel::Test::EngineTest {
protected:
    // Reads the rotations from the registry's view rather than from the model, so a test sees what
    // the document holds.
    std::vector<int> Rotations(int id) {
        std::vector<int> rotations;
        const auto view = registry->GetView(id);
        for (int i = 0; i < view->GetPageCount(); ++i)
            rotations.push_back(view->GetPage(i)->GeneratePageInfo().rotation);
        return rotations;
    }
};

TEST_F(DocumentModelTest, AnswersAnImageOnlyForTheDisplayRoleOfAPage) {
    const int id = OpenPages(3);
    IndexingModel model(id, registry);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(model.index(1)), 3) << "the parent is not consulted";

    struct Case {
        int row;
        int role;
        bool image;
    } cases[] = {
        {0, Qt::DisplayRole, true},     {2, Qt::DisplayRole, true},  {1, Qt::DecorationRole, false},
        {1, Qt::EditRole, false},       {-1, Qt::DisplayRole, false}, {3, Qt::DisplayRole, false},
    };
    for (const Case& c : cases) {
        // createIndex checks no range, so rows -1 and 3, just outside the three pages, reach
        // data() as they are.
        const QVariant value = model.data(model.createIndex(c.row, 0), c.role);
        EXPECT_EQ(value.isValid(), c.image) << "row " << c.row << " role " << c.role;
        if (c.image) {
            // The page number read out of the image shows that the right page was drawn, not just
            // some image.
            EXPECT_EQ(F::ReadPageNumber(value.value<QImage>()), c.row);
        }
    }
}

TEST_F(DocumentModelTest, ADocumentWithoutPagesHasNoRow) {
    const long long id = registry->Create();
    IndexingModel model(static_cast<int>(id), registry);
    EXPECT_EQ(model.rowCount(), 0);
    // Row 0 is already past the end here.
    EXPECT_FALSE(model.data(model.createIndex(0, 0), Qt::DisplayRole).isValid());
}

// With a provider the page is fitted into the view: 842 x 595 in 600 x 1000 gives a width of 600
// and a height of 600 * 595 / 842 = 423.99, expected as 423. The pixel ratio multiplies both
// sides, 762 x 1080 becoming 1524 x 2160. Without a provider the size follows the page.
TEST_F(DocumentModelTest, RendersEachPageAtTheSizeItIsShown) {
    const int id = Open({{595, 842, 0}, {842, 595, 0}});
    DocumentModel model(id, registry);
    const auto full = std::make_shared<Zarvel::Test::FixedSize>(1920, 1080);
    const auto portrait = std::make_shared<Zarvel::Test::FixedSize>(600, 1000);
    struct Case {
        std::shared_ptr<IViewSizeProvider> provider;
        double ratio, scale;
        int row;
        QSize expected;
    } cases[] = {
        {full, 1, 96.0 / 72, 0, {762, 1080}},
        {full, 2, 96.0 / 72, 0, {1524, 2160}},
        {nullptr, 1, 96.0 / 72, 0, {594, 842}},
        {nullptr, 2, 96.0 / 72, 0, {1188, 1684}},
        {portrait, 1, 1, 1, {600, 423}},  // a landscape page fills a portrait view's width
    };
    // One model serves all cases, so a null provider must also undo the one set before it.
    for (const Case& c : cases) {
        model.SetViewSizeProvider(c.provider);
        model.SetScreenInfo(c.ratio, c.scale);
        const QImage image = model.data(model.index(c.row), Qt::DisplayRole).value<QImage>();
        EXPECT_EQ(image.size(), c.expected) << "ratio " << c.ratio << " provider " << bool(c.provider);
    }
}

TEST_F(DocumentModelTest, ScreenInfoAnnouncesEveryRowAndAProviderNothing) {
    const int id = OpenPages(4);
    DocumentModel model(id, registry);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetViewSizeProvider(std::make_shared<Zarvel::Test::FixedSize>(100, 100));
    EXPECT_EQ(changed.count(), 0);
    model.SetScreenInfo(2, 1);
    // One signal covers all four rows, 0 to 3.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 3);
}

TEST_F(DocumentModelTest, RestoringTakesBackEveryTurn) {
    const int id = OpenPages(3);
    const auto undo = registry->GetUndoRedoController(id);
    const std::vector<int> before = Rotations(id);
    const bool couldUndo = undo->CanUndo();
    {
        DocumentModel model(id, registry);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.RotatePageRight(0);
        const QImage turned = model.data(model.index(0), Qt::DisplayRole).value<QImage>();
        EXPECT_GT(turned.width(), turned.height()) << "the portrait page shows turned";
        model.RotatePageLeft(0);
        model.RotatePageRight(2);
        model.RotatePageRight(2);
        // A right turn adds one step and a left turn takes it back: page 0 ends where it began,
        // page 2 is two steps on. All four turns are announced, the last for row 2 alone.
        EXPECT_EQ(Rotations(id), (std::vector<int>{0, 0, 2}));
        ASSERT_EQ(changed.count(), 4);
        EXPECT_EQ(changed[3][0].toModelIndex().row(), 2);
        EXPECT_EQ(changed[3][1].toModelIndex().row(), 2);
        model.RestoreDocumentState();
    }
    // Checked once the model is gone: the rotations are as before, and so is the answer to whether
    // anything can be undone.
    EXPECT_EQ(Rotations(id), before);
    EXPECT_EQ(undo->CanUndo(), couldUndo);
}

TEST_F(DocumentModelTest, AnIndexOutsideTheDocumentChangesNothing) {
    const int id = OpenPages(2);
    DocumentModel model(id, registry);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.RotatePageLeft(-1);
    model.RotatePageRight(2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Rotations(id), (std::vector<int>{0, 0}));
    // Restoring is also called when no turn was made.
    model.RestoreDocumentState();
}

}  // namespace
}  // namespace Zarvel::PDF::Presentation
