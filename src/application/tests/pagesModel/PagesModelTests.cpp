// Rows, engine reports, page operations, saving and appending files of the pages model.
#include "Harness.h"

#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/Model/DocumentFile.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/Preview.h>
#include <Foliandra/Settings/DocumentStateSettings.h>
#include <Foliandra/Statistics/IStatisticProvider.h>
#include <Foliandra/Workers/PrintWorker.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <SaveAnswer.h>

#include "AtomicFile.h"

#include <QFile>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <unistd.h>

namespace Zarvel::PDF::Testing {
namespace {

namespace F = Test::Fixtures;

// Checks that the model's rows and page holders stay in step with the engine's document through
// page edits, undo, saves and appended files. Pages get different widths and coded numbers, so
// their order can be read back after an operation. Edits go from the model to the engine through
// the shared registry and many reports return by the event loop, which is why tests settle it
// before they compare. The registry also counts calls, makes a chosen call refuse or throw, and
// can hold back the answers of saves.
class PagesModelTest : public ::testing::Test {
protected:
    // Page i is 300 + 10 * i wide and 400 high, so page 2 is 320 wide wherever it is moved. Calls
    // with the same name write to the same path, so a test that needs two documents at once passes
    // a name of its own.
    std::string Numbered(int pages, const QString& name = "numbered.pdf") {
        std::vector<F::PageSpec> specs;
        for (int i = 0; i < pages; ++i)
            specs.push_back({300.0 + 10 * i, 400, 0});
        const std::string path = dir.filePathUtf8(name);
        EXPECT_TRUE(F::WriteNumberCodedPdf(path, specs));
        return path;
    }
    // Reads the index each holder believes it has. After an operation the result must be 0, 1, 2
    // and so on, since a holder with an old index would act on the wrong page.
    std::vector<int> HolderIndexes(PagesModel& model) {
        std::vector<int> indexes;
        for (int i = 0; i < model.rowCount(); ++i)
            indexes.push_back(Holder(model, i)->GetPageIndex());
        return indexes;
    }
    // Iota(3) is 0, 1, 2, and Iota(2, 5) is 5, 6; a count of 0 gives an empty list.
    static std::vector<int> Iota(int n, int from = 0) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(from + i);
        return v;
    }

    Zarvel::Test::TempDir dir;
    // The model does not keep this alive: one test resets it and finds the registry gone while its
    // model still exists.
    std::shared_ptr<TapRegistry> registry = MakeRegistry();
};

// Reaches a row past the end, which the list model's own index() refuses.
class RowProbe : public PagesModel {
public:
    using PagesModel::PagesModel;
    // createIndex is protected in the Qt base class and checks no range, so it takes a subclass to
    // hand data() a row that does not exist.
    QModelIndex At(int row) const { return createIndex(row, 0); }
};

// Another program's change of the document's file is noticed however it is written, a file
// removed too, and the document's own save is no change. Kept, the change is noticed no more,
// until the file changes again.
TEST_F(PagesModelTest, TheDocumentNoticesAnotherProgramsChangeOfItsFile) {
    // Writes new content into the same file, while the rename below puts a different file at the
    // same path. A watch on the file sees these as different events. Three pages replace the two
    // that were opened, so the content is sure to differ.
    const auto rewriteInPlace = [](const std::string& path) {
        const std::string theirs = path + ".theirs";
        ASSERT_TRUE(F::WriteNumberedPdf(theirs, 3));
        QFile from(QString::fromStdString(theirs)), to(QString::fromStdString(path));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        to.write(from.readAll());
    };
    const auto replaceByRename = [](const std::string& path) {
        const std::string theirs = path + ".theirs";
        ASSERT_TRUE(F::WriteNumberedPdf(theirs, 3));
        ASSERT_EQ(::rename(theirs.c_str(), path.c_str()), 0);
    };
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
        // False for the removal, because a file that is gone cannot be unlinked a second time.
        bool again;  // the change can be made once more
    } cases[] = {
        {"replaced by a rename", replaceByRename, true},
        {"rewritten in place", rewriteInPlace, true},
        {"removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Numbered(2, QString("%1.pdf").arg(c.name));
        const auto model = OpenModel(registry, path);
        auto& file = model->File();
        QSignalSpy notices(&file, &DocumentFile::changedOnDiskChanged);
        EXPECT_FALSE(file.ChangedSinceSynced());
        c.change(path);
        // This compares with the file on the spot and needs no event loop; the notice to the user
        // comes later, by the signal waited for next.
        EXPECT_TRUE(file.ChangedSinceSynced());
        ASSERT_TRUE(notices.wait(5000)) << "no notice of the change";
        EXPECT_TRUE(file.IsChangeNoticed());
        // Keeping the open version ends the notice but does not make the file the document's own
        // again, so the two answers differ from here until the save.
        file.keepOpenVersion();
        EXPECT_FALSE(file.IsChangeNoticed());
        EXPECT_TRUE(file.ChangedSinceSynced()) << "kept, the file is still another program's";
        if (c.again) {
            notices.clear();
            c.change(path);
            ASSERT_TRUE(notices.wait(5000)) << "a second change went unnoticed";
            EXPECT_TRUE(file.IsChangeNoticed());
        }
        // The save brings file and document together again and both answers go back to false. In
        // the removal case it also has to make the file anew.
        ASSERT_TRUE(WaitSave(*model));
        EXPECT_FALSE(file.IsChangeNoticed());
        EXPECT_FALSE(file.ChangedSinceSynced()) << "its own save counted as another program's";
    }
}

TEST_F(PagesModelTest, RowsRolesAndHolders) {
    const auto id = registry->Open(ioPath(Numbered(3))).first;
    // Built by hand because OpenModel makes a plain PagesModel; the services this test has no use
    // for are null.
    RowProbe model(id, "", nullptr, registry, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(model.rowCount(), 3);
    // A row past the end gives a valid variant with a null pointer in it, so a reader still gets
    // the type it expects. An invalid index or a role the model does not serve gives an invalid
    // variant instead.
    const QVariant past = model.data(model.At(3), PagesModel::PageDataRole);
    ASSERT_TRUE(past.isValid());
    EXPECT_TRUE(past.value<QPointer<UI::Page>>().isNull());
    EXPECT_FALSE(model.data(QModelIndex(), PagesModel::PageDataRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    // The bare numbers are used on purpose beside the enum: 257 has to stay the preview and 258
    // the page.
    EXPECT_STREQ(model.data(model.index(0), 258).typeName(), "QPointer<Zarvel::PDF::UI::Page>");
    EXPECT_STREQ(model.data(model.index(0), 257).typeName(), "QPointer<Zarvel::PDF::UI::Preview>");
    EXPECT_EQ(model.data(model.index(1), 258).value<QObject*>()->objectName(), "Page");
    const auto names = model.roleNames();
    EXPECT_EQ(names.value(257), "previewData");
    EXPECT_EQ(names.value(258), "pageData");
    // The roles of the base class have to remain beside the two added ones.
    EXPECT_EQ(names.value(Qt::DisplayRole), "display");
}

TEST_F(PagesModelTest, QmlDelegatesHandOnTheHolders) {
    auto model = OpenModel(registry, Numbered(2));
    // Declared after the model, so the engine and the items made from it are destroyed first and
    // the model outlives its delegates.
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("pagesModel", model.get());
    QQmlComponent component(&engine);
    // As the page and thumbnail items take them: through a variant property.
    component.setData(R"(
        import QtQuick 2.15
        Item {
            property var pages: []
            property var previews: []
            Repeater {
                model: pagesModel
                delegate: Item {
                    Component.onCompleted: { pages.push(pageData); previews.push(previewData) }
                }
            }
        })", QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const QVariantList pages = root->property("pages").toList();
    const QVariantList previews = root->property("previews").toList();
    ASSERT_EQ(pages.size(), 2);
    ASSERT_EQ(previews.size(), 2);
    for (int row = 0; row < 2; ++row) {
        auto* page = pages[row].value<QObject*>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), "Page");
        // The very same object must come out in QML as in C++; a pointer lost on the way through
        // the variant property would be null here.
        EXPECT_EQ(page, model->data(model->index(row), 258).value<QPointer<UI::Page>>().data());
        EXPECT_EQ(previews[row].value<QObject*>(), model->data(model->index(row), 257).value<QPointer<UI::Preview>>().data());
    }
}

TEST_F(PagesModelTest, BlankPagesAreInsertedByTheEngineReport) {
    auto model = OpenModel(registry, Numbered(3));
    QSignalSpy changed(model.get(), &PagesModel::hasChangesChanged);
    QSignalSpy added(model.get(), &PagesModel::onPageAdded);
    model->AddBlankPage(0);
    // Adding asks the engine only. A row inserted here as well would be counted twice when the
    // report arrives.
    EXPECT_EQ(model->rowCount(), 3);  // the row follows the report
    Settle();
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(HolderIndexes(*model), Iota(4));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added[0][0].toInt(), 0);
    // -1 stands for a page without a coded number, which is the new blank one.
    EXPECT_EQ(PageNumbers(*model), (std::vector<int>{-1, 0, 1, 2}));

    // With four pages, index 4 is the place after the last and is accepted. Index 6 lies past the
    // end of the five pages there are by then and adds nothing.
    model->AddBlankPage(4);
    model->AddBlankPage(6);  // past the end
    Settle();
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(PageNumbers(*model).back(), -1);
    // Several edits were made but the signal came once: it tells of the state turning, not of each
    // edit.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed[0][0].toBool());
}

TEST_F(PagesModelTest, DeletingPagesRemovesRowsHighestFirstAndUndoBringsThemBack) {
    struct Row {
        QVariantList indexes;
        std::string engineIndexes;
        std::vector<int> removed;
        std::vector<int> numbers;
    };
    // The request 1, 3, 2 goes to the engine as "3,2,1" and the rows go in that order, so removing
    // row 3 does not shift rows 2 and 1. Pages 0, 4 and 5 remain. An empty request makes no engine
    // call and leaves no changes.
    const Row rows[] = {
        {{1, 3, 2}, "3,2,1", {3, 2, 1}, {0, 4, 5}},
        {{5}, "5", {5}, {0, 1, 2, 3, 4}},
        {{}, "", {}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Row& row : rows) {
        auto model = OpenModel(registry, Numbered(6));
        registry->ClearCalls();
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
        model->DeletePagesRequested(row.indexes);
        EXPECT_EQ(registry->Count("DeletePages"), row.engineIndexes.empty() ? 0 : 1);
        if (!row.engineIndexes.empty()) {
            EXPECT_EQ(registry->Count("DeletePages " + std::to_string(model->getDocumentId()) + " " + row.engineIndexes), 1);
        }
        std::vector<int> removedRows;
        // The second argument of this signal is the first row being removed; the first is the
        // parent index.
        for (const auto& args : removed)
            removedRows.push_back(args[1].toInt());
        // Compared before the loop runs, since the model removes its rows within the call. A
        // report that removed them again would leave too few pages in the check after Settle.
        EXPECT_EQ(removedRows, row.removed);
        Settle();  // the engine's own report was swallowed
        EXPECT_EQ(PageNumbers(*model), row.numbers);
        EXPECT_EQ(HolderIndexes(*model), Iota(model->rowCount()));
        EXPECT_EQ(model->HasChanges(), !row.removed.empty());
    }

    auto model = OpenModel(registry, Numbered(6));
    model->DeletePagesRequested({1, 3, 2});
    Settle();
    ASSERT_TRUE(model->IsUndoAllowed());
    // The three pages went in one request, so a single undo brings them all back.
    model->undo();
    Settle();
    EXPECT_EQ(PageNumbers(*model), Iota(6));
    EXPECT_EQ(HolderIndexes(*model), Iota(6));
    model->redo();
    Settle();
    EXPECT_EQ(PageNumbers(*model), (std::vector<int>{0, 4, 5}));
}

TEST_F(PagesModelTest, DestructionClosesOnceAndRemembersThePageOfAFile) {
    Zarvel::Test::SettingsSandbox sandbox;
    ModelOptions options;
    options.documentState = std::make_shared<Settings::DocumentStateSettings>(sandbox.application());
    const std::string path = Numbered(3);
    long long id = -1;
    {
        auto model = OpenModel(registry, path, options);
        id = model->getDocumentId();
        model->setCurrentPageIndex(1);
        model->setCurrentPageIndex(2);  // within a second of the first: stored at the end
        registry->ClearCalls();
    }
    // The first count is for this document's id and the second for a close of whatever id, so
    // together they show one close and no other.
    EXPECT_EQ(registry->Count("Close " + std::to_string(id)), 1);
    EXPECT_EQ(registry->Count("Close"), 1);
    // The later page, 2, has to win over page 1 even though destruction came before a delayed
    // store could.
    EXPECT_EQ(options.documentState->GetLastOpenedPage(ioPath(path)), 2);
    {
        auto restored = OpenModel(registry, path, options);
        QSignalSpy shown(restored.get(), &PagesModel::showDestination);
        restored->restoreDocState();
        ASSERT_EQ(shown.count(), 1);
        EXPECT_EQ(shown[0][0].toInt(), 2);
    }

    // A document without a file stores nothing and restores nothing.
    const long long created = registry->Create();
    {
        // A created document has an empty path. Its state must not be stored under that empty key,
        // where the next unsaved document would find it; the last check reads -1 for nothing
        // stored.
        auto model = MakeModel(registry, created, "", options);
        model->AddBlankPage(0);
        Settle();
        QSignalSpy shown(model.get(), &PagesModel::showDestination);
        model->restoreDocState();
        EXPECT_EQ(shown.count(), 0);
        EXPECT_TRUE(model->containsTempDoc());
    }
    EXPECT_EQ(options.documentState->GetLastOpenedPage(ioPath("")), -1);
}

TEST_F(PagesModelTest, AnExpiredRegistryIsLoggedAtDestruction) {
    auto model = OpenModel(registry, Numbered(2));
    std::weak_ptr<TapRegistry> weak = registry;
    registry.reset();
    // Shows that the model holds no owning reference; otherwise the calls below would not meet an
    // expired registry.
    ASSERT_TRUE(weak.expired());
    Zarvel::Test::LogCapture log;
    // The getter throws, while the import below catches the failure and turns it into an error
    // signal, since it is a call the interface makes directly.
    EXPECT_THROW(model->GetDocumentController(), std::runtime_error);
    QSignalSpy failed(model.get(), &PagesModel::unknownError);
    model->ImportDocumentPages(0, 0);
    EXPECT_EQ(failed.count(), 1);
    QSignalSpy appendFailed(model.get(), &PagesModel::appendError);
    model->appendFiles({{"urls", QVariantList{QUrl::fromLocalFile("/a.pdf"), QUrl::fromLocalFile("/b.pdf")}}}, 0);
    // Each of the two files is reported on its own, so the first failure does not end the list.
    EXPECT_EQ(appendFailed.count(), 2);
    EXPECT_EQ(model->rowCount(), 2);
    // Destruction can no longer unregister from the engine or close the document. That has to end
    // in log lines, because an exception leaving a destructor would end the program.
    model.reset();
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Failed to unregister IUndoRedoObserver")) << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Document registry expired"));
}

TEST_F(PagesModelTest, ImportInsertsTheSourceRows) {
    auto model = OpenModel(registry, Numbered(4));
    const std::string source = dir.filePathUtf8("source.pdf");
    ASSERT_TRUE(F::WriteNumberCodedPdf(source, {{500, 400, 0}, {510, 400, 0}, {520, 400, 0}}));
    const long long sourceId = registry->Open(ioPath(source)).first;
    model->ImportDocumentPages(sourceId, 2);
    // Checked without settling: unlike a blank page, imported pages have their rows when the call
    // returns.
    ASSERT_EQ(model->rowCount(), 7);
    std::vector<double> widths;
    for (int i = 0; i < 7; ++i)
        widths.push_back(model->GetPageSize(i).width());
    // Inserted at 2, the three pages 500, 510 and 520 wide stand after 300 and 310, and the old
    // pages 320 and 330 move behind them.
    EXPECT_EQ(widths, (std::vector<double>{300, 310, 500, 510, 520, 320, 330}));
    EXPECT_EQ(HolderIndexes(*model), Iota(7));
    EXPECT_TRUE(model->HasChanges());

    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    // A newly created document has no pages, so there is nothing to insert and no row signal may
    // be sent.
    model->ImportDocumentPages(registry->Create(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model->rowCount(), 7);
}

TEST_F(PagesModelTest, AnImportThatThrowsReportsAndInsertsNothing) {
    // Injected: the real engine throws only for bad ids, which it checks before changing anything.
    auto model = OpenModel(registry, Numbered(2));
    const long long source = registry->Open(ioPath(Numbered(3, "source.pdf"))).first;
    registry->FailNext("ImportAllPages");
    QSignalSpy failed(model.get(), &PagesModel::unknownError);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    model->ImportDocumentPages(source, 1);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model->rowCount(), 2);
    // After a throw the document counts as changed even though no row came in. A refused edit,
    // tested below, leaves it unchanged.
    EXPECT_TRUE(model->HasChanges());
}

// An engine edit that did not happen changes no rows and is reported; appending counts only
// the pages that came in.
TEST_F(PagesModelTest, EngineEditsThatFailChangeNoRows) {
    const std::string overlong = dir.filePathUtf8("overlong.pdf");
    ASSERT_TRUE(F::WriteOverlongStreamPdf(overlong));
    const QUrl broken = QUrl::fromLocalFile(QString::fromStdString(overlong));
    const QUrl one = QUrl::fromLocalFile(QString::fromStdString(Numbered(1, "one.pdf")));
    // Each case tells how many errors it raises, which pages remain, and whether a pagesInserted
    // report follows. A report with count 0 is not the same as no report: an append finishes with
    // one even if nothing came in, while a refused deletion or import sends none.
    const struct {
        const char* name;
        std::function<void(PagesModel&)> edit;
        int errors;
        std::vector<int> numbers;
        int insertedReport;  // the count of the pagesInserted report, -1 for none
    } cases[] = {
        {"a refused deletion",
         [&](PagesModel& model) {
             // RefuseNext lets the next such call fail without an exception; FailNext, used above,
             // makes it throw.
             registry->RefuseNext("DeletePages");
             model.DeletePagesRequested({1});
         },
         1, {0, 1, 2}, -1},
        {"a refused import",
         [&](PagesModel& model) {
             const long long source = registry->Open(ioPath(Numbered(2, "source.pdf"))).first;
             registry->RefuseNext("ImportAllPages");
             EXPECT_EQ(model.ImportDocumentPages(source, 1), 0);
         },
         1, {0, 1, 2}, -1},
        {"appending a file the engine cannot copy, then one it can",
         [&](PagesModel& model) {
             // The file that cannot be copied comes first, so this also shows that the append goes
             // on: one error, then page 0 of one.pdf at the end.
             model.appendFiles({{"urls", QVariantList{broken, one}}}, 3);
         },
         1, {0, 1, 2, 0}, 1},
        {"appending only a file the engine cannot copy",
         [&](PagesModel& model) { model.appendFiles({{"urls", QVariantList{broken}}}, 0); }, 1, {0, 1, 2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = OpenModel(registry, Numbered(3));
        QSignalSpy errors(model.get(), &PagesModel::unknownError);
        QSignalSpy inserted(model.get(), &PagesModel::pagesInserted);
        c.edit(*model);
        Settle();
        EXPECT_EQ(errors.count(), c.errors);
        EXPECT_EQ(PageNumbers(*model), c.numbers);
        EXPECT_EQ(model->rowCount(), static_cast<int>(c.numbers.size()));
        EXPECT_EQ(HolderIndexes(*model), Iota(static_cast<int>(c.numbers.size())));
        if (c.insertedReport < 0) {
            EXPECT_EQ(inserted.count(), 0);
        } else {
            ASSERT_EQ(inserted.count(), 1);
            EXPECT_EQ(inserted[0][2].toInt(), c.insertedReport);
        }
        // Only pages that really came in count as a change, so the cases with -1 and 0 both expect
        // none.
        EXPECT_EQ(model->HasChanges(), c.insertedReport > 0);
    }
}

TEST_F(PagesModelTest, MovingPages) {
    struct Row {
        QVariantList indexes;
        int destination;
        bool moves;
        std::vector<int> numbers;
        int firstChanged, lastChanged;
    };
    // The destination is a gap counted before the move, from 0 to the page count. Pages 1 and 2
    // moved to 4 stand before page 4, giving 0, 3, 1, 2, 4; gap 5 is the end, and -1 and 6 are
    // refused. The changed rows run from the lowest to the highest place touched, ending at the
    // last row at most: moving page 0 to gap 5 reports rows 0 to 4.
    const Row rows[] = {
        {{1, 2}, 4, true, {0, 3, 1, 2, 4}, 1, 4},
        {{3}, 0, true, {3, 0, 1, 2, 4}, 0, 3},
        {{0}, 5, true, {1, 2, 3, 4, 0}, 0, 4},
        {{1}, -1, false, {0, 1, 2, 3, 4}, -1, -1},
        {{1}, 6, false, {0, 1, 2, 3, 4}, -1, -1},
        {{}, 2, false, {0, 1, 2, 3, 4}, -1, -1},
    };
    for (const Row& row : rows) {
        auto model = OpenModel(registry, Numbered(5));
        // Sets a search text as a marker. A move that happens has to drop the search, whose hits
        // belong to the old page order, while a refused one keeps it.
        model->searchText(0, "x");
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        EXPECT_EQ(model->MovePagesRequested(row.indexes, row.destination), row.moves);
        Settle();
        EXPECT_EQ(PageNumbers(*model), row.numbers);
        EXPECT_EQ(HolderIndexes(*model), Iota(5));
        EXPECT_EQ(model->getSearchText().isEmpty(), row.moves);
        if (row.moves) {
            ASSERT_FALSE(changed.isEmpty());
            EXPECT_EQ(changed[0][0].toModelIndex().row(), row.firstChanged);
            EXPECT_EQ(changed[0][1].toModelIndex().row(), row.lastChanged);
        }
        EXPECT_EQ(model->HasChanges(), row.moves);
    }
}

TEST_F(PagesModelTest, AMoveThatThrowsReportsAnError) {
    // Injected: the engine's own checks are made before it; this stands for an engine failure.
    auto model = OpenModel(registry, Numbered(3));
    registry->FailNext("MovePages");
    QSignalSpy failed(model.get(), &PagesModel::unknownError);
    EXPECT_FALSE(model->MovePagesRequested({0}, 2));
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(PagesModelTest, AnImagePlacedBeforeAMoveIsSavedOnItsPage) {
    auto model = OpenModel(registry, Numbered(3));
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    const QPointF centre = ToView(*model, 1, {100, 200});
    ASSERT_GE(model->AddImageObject(image, 1, centre.x(), centre.y()), 0);
    // The image has not been applied to the document yet when its page moves, so the model has to
    // carry it along. Gap 3 is the end and the order becomes 0, 2, 1.
    ASSERT_TRUE(model->MovePagesRequested({1}, 3));
    const QString saved = dir.filePath("moved.pdf");
    ASSERT_TRUE(WaitSaveAs(*model, saved));
    auto reopened = OpenModel(registry, saved.toStdString());
    EXPECT_EQ(PageNumbers(*reopened), (std::vector<int>{0, 2, 1}));
    const auto view = registry->GetView(reopened->getDocumentId());
    // The image is found on page 2, where its page went, and not on page 1, where it was placed
    // and where another page now stands.
    EXPECT_TRUE(view->GetPage(2)->IsInsideObject({100, 200}, 1));
    EXPECT_FALSE(view->GetPage(1)->IsInsideObject({100, 200}, 1));
}

TEST_F(PagesModelTest, RotatingAndReversing) {
    auto model = OpenModel(registry, Numbered(3));
    registry->ClearCalls();
    model->RotatePagesRequested({0}, false);
    model->RotatePagesRequested({1}, true);
    model->ReversePagesRequested({2});
    // The last number of the call is the count of clockwise quarter turns: 3 for a turn to the
    // left, 1 to the right and 2 for reversing, which end as 270, 90 and 180 degrees.
    const std::string rotate = "RotatePage " + std::to_string(model->getDocumentId());
    EXPECT_EQ(registry->Count(rotate + " 0 3"), 1);
    EXPECT_EQ(registry->Count(rotate + " 1 1"), 1);
    EXPECT_EQ(registry->Count(rotate + " 2 2"), 1);
    Settle();
    const auto view = registry->GetView(model->getDocumentId());
    EXPECT_EQ(view->GetPage(0)->GeneratePageInfo().rotation, Rotation270);
    // A quarter turn swaps the sides, so the 300 by 400 page now measures 400 by 300.
    EXPECT_EQ(model->GetPageSize(0), QSizeF(400, 300));
    EXPECT_EQ(view->GetPage(2)->GeneratePageInfo().rotation, Rotation180);
    EXPECT_EQ(PageNumbers(*model), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(model->HasChanges());
}

TEST_F(PagesModelTest, SavingPagesToANewDocument) {
    auto model = OpenModel(registry, Numbered(3));
    const QString out = dir.filePath("extract.pdf");
    model->SavePagesRequested({2, 0}, QUrl::fromLocalFile(out));
    auto extracted = OpenModel(registry, out.toStdString());
    // The new document keeps the order of the request, 2 before 0, and does not sort it. It is
    // opened right away because the call has finished writing when it returns.
    EXPECT_EQ(PageNumbers(*extracted), (std::vector<int>{2, 0}));

    // Injected: an extraction that fails.
    registry->RefuseNext("SavePages");
    QSignalSpy failed(model.get(), &PagesModel::unknownError);
    model->SavePagesRequested({1}, QUrl::fromLocalFile(dir.filePath("never.pdf")));
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(PagesModelTest, SavingPagesAsImages) {
    auto model = OpenModel(registry, Numbered(3));
    QSignalSpy exists(model.get(), &PagesModel::fileExistsError);
    model->SavePagesToImagesRequested({0, 1}, QUrl::fromLocalFile(dir.filePath("scan.png")), false);
    for (int i = 0; i < 2; ++i) {
        QImageReader reader(dir.filePath(QString("scan_page_%1.png").arg(i + 1)));
        // 150 dpi, rounded as every road to page images rounds.
        EXPECT_EQ(reader.size().width(), qRound((300 + 10 * i) * 150 / 72.0));
    }
    model->SavePagesToImagesRequested({0}, QUrl::fromLocalFile(dir.filePath("a.b.png")), false);
    // Only the last suffix is taken off the name, so the dot inside "a.b" stays.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("a.b_page_1.png")));

    // Overwriting is off. Page 3 is new and gets written, scan_page_2.png exists from the first
    // call and stops the run, and page 1 is not reached.
    model->SavePagesToImagesRequested({2, 1, 0}, QUrl::fromLocalFile(dir.filePath("scan.png")), false);
    ASSERT_EQ(exists.count(), 1);
    EXPECT_EQ(exists[0][0].toString(), dir.filePath("scan_page_2.png"));
    EXPECT_EQ(exists[0][2].toInt(), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("scan_page_3.png")));  // written before the stop
    // Three scan images and a.b_page_1.png: the stopped run added just one.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.png"}).size(), 4);
}

TEST_F(PagesModelTest, ASuccessfulSaveClearsChangesOnceTheLoopHasSettled) {
    const std::string path = Numbered(2);
    auto model = OpenModel(registry, path);
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    model->AddImageObject(image, 0, 50, 50);  // applied by the save itself
    ASSERT_TRUE(model->HasChanges());
    QSignalSpy saved(model.get(), &PagesModel::DocumentSaved);
    ASSERT_TRUE(WaitSave(*model));
    // The save has answered, but reports of the edit it applied are still on their way through the
    // event loop. The document becomes unchanged only after they have run.
    EXPECT_TRUE(model->HasChanges());
    Settle();
    EXPECT_FALSE(model->HasChanges());
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].value<ioPath>(), ioPath(path));
}

// The document has changes exactly while its undo history is away from where it was opened
// or last saved: an edit and its undo leave none, so closing asks nothing.
TEST_F(PagesModelTest, ChangesFollowTheUndoHistory) {
    const std::string source = Numbered(2, "source.pdf");
    const long long sourceId = registry->Open(ioPath(source)).first;
    ASSERT_GE(sourceId, 0);
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const struct {
        const char* what;
        std::function<void(PagesModel&)> edit;
    } cases[] = {
        {"paste of pages", [&](PagesModel& m) { EXPECT_EQ(m.ImportDocumentPages(sourceId, 1), 2); }},
        {"paste of a picture", [&](PagesModel& m) {
             // Placing the picture only adds an object on the model's page. Applying it writes it
             // into the document and makes the undo step this test needs.
             EXPECT_GE(m.AddImageObject(image, 0, 50, 50), 0);
             m.applyChangesToPdf();
         }},
        {"rotation", [](PagesModel& m) { m.RotatePagesRequested({0}, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = OpenModel(registry, Numbered(2));
        c.edit(*model);
        Settle();
        ASSERT_TRUE(model->HasChanges());
        model->undo();
        Settle();
        EXPECT_FALSE(model->HasChanges()) << "back where the file was";
        model->redo();
        Settle();
        EXPECT_TRUE(model->HasChanges());

        // The save moves the unchanged point to the state after the edit, so the same undo that
        // led back to a clean document above now leads away from it, and the redo returns to it.
        ASSERT_TRUE(WaitSave(*model));
        Settle();
        EXPECT_FALSE(model->HasChanges());
        model->undo();
        Settle();
        EXPECT_TRUE(model->HasChanges()) << "the saved file holds the edit";
        model->redo();
        Settle();
        EXPECT_FALSE(model->HasChanges());
    }
}

TEST_F(PagesModelTest, FailedSavesKeepTheFileAndTheChanges) {
    const std::string path = Numbered(2);
    auto model = OpenModel(registry, path);
    model->RotatePagesRequested({0}, true);
    Settle();
    const std::string before = F::ReadBytes(path);
    QSignalSpy saveFailed(model.get(), &PagesModel::fileSaveError);
    QSignalSpy saved(model.get(), &PagesModel::DocumentSaved);

    // A plain file stands where the path needs a folder, so this save fails whatever rights the
    // tests run with.
    dir.writeFile("plain", "not a folder");
    EXPECT_FALSE(WaitSaveAs(*model, dir.filePath("plain/out.pdf")));
    // Injected: an in-place save cannot be made to fail for real when tests run as root.
    registry->RefuseNext("Save");
    EXPECT_FALSE(WaitSave(*model));
    Settle();
    // One error for each of the two failed saves, and no report of success.
    EXPECT_EQ(saveFailed.count(), 2);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(model->HasChanges());
    // The failed save under another name must not have moved the document to that path.
    EXPECT_EQ(model->GetFilePath(), QString::fromStdString(path));
    EXPECT_EQ(F::ReadBytes(path), before);

    registry->ClearCalls();
    // An empty path is a mistake of the caller and is thrown back before the engine is asked to
    // write.
    EXPECT_THROW(model->SaveDocumentAs(""), std::invalid_argument);
    EXPECT_EQ(registry->Count("SaveAs"), 0);
    EXPECT_EQ(registry->Count("Save"), 0);
}

// The file is written on the engine's thread and each road returns at once. Until the engine's
// answer comes through the event loop the model is saving and takes no other write; then the
// caller hears the answer once, after the model's own report, and those waiting after it.
TEST_F(PagesModelTest, ASaveReturnsAtOnceAndAnswersFromTheEventLoop) {
    // One way of writing the document: how it is started, the other file it should leave if there
    // is one, and whether the changes remain. They do for a copy, because the document's own file
    // has not been written then.
    struct Road {
        const char* name;
        std::function<bool(PagesModel&, PagesModel::SaveDone)> start;
        QString written;
        bool changesLeft;
    };
    const QString copy = dir.filePath("copy.pdf");
    const QString other = dir.filePath("other.pdf");
    const std::vector<Road> roads{
        {"save", [](PagesModel& m, PagesModel::SaveDone done) { return m.SaveDocument(std::move(done)); }, {}, false},
        {"save as", [&](PagesModel& m, PagesModel::SaveDone done) { return m.SaveDocumentAs(other, std::move(done)); },
         other, false},
        {"copy", [&](PagesModel& m, PagesModel::SaveDone done) { return m.SaveTemporaryCopy(copy, std::move(done)); },
         copy, true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        auto model = OpenModel(registry, Numbered(2));
        model->RotatePagesRequested({0}, true);
        Settle();
        QSignalSpy saving(model.get(), &PagesModel::savingChanged);
        QSignalSpy failed(model.get(), &PagesModel::fileSaveError);
        // The write may finish, but its answer is kept back until released. That leaves the model
        // in the saving state for as long as the checks below need it.
        registry->HoldSaveAnswers(true);
        // A save that waited inside the call for its answer would wait for good: this lets the
        // answer go, so that such a wait ends, and fails below.
        QTimer::singleShot(10000, model.get(), [this] { registry->HoldSaveAnswers(false); });
        std::vector<std::string> heard;
        ASSERT_TRUE(road.start(*model, [&](bool saved) { heard.push_back(saved ? "saved" : "failed"); }));
        EXPECT_TRUE(model->IsSaving()) << "the call waited for the write";
        EXPECT_TRUE(heard.empty()) << "answered before the write was done";
        // Joins the running write and is heard after the caller's own callback. Once no write
        // runs, the same call returns false, as checked further down.
        EXPECT_TRUE(model->AfterSave([&](bool saved) { heard.push_back(saved ? "then saved" : "then failed"); }));
        // Both attempts are turned down, not queued: second.pdf must still be missing at the end.
        EXPECT_FALSE(model->SaveDocument()) << "a second write while the first runs";
        EXPECT_FALSE(model->SaveTemporaryCopy(dir.filePath("second.pdf")));
        // One answer waiting shows that the engine has done the write, and the model must still
        // call itself saving until that answer is delivered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return registry->HeldSaveAnswers() == 1; }, 60000));
        EXPECT_TRUE(model->IsSaving());
        // Releasing delivers the answer within this call, so what was heard can be compared next
        // without running the event loop.
        registry->HoldSaveAnswers(false);
        EXPECT_EQ(heard, (std::vector<std::string>{"saved", "then saved"}));
        EXPECT_FALSE(model->IsSaving());
        // One signal for the start and one for the end of the write; the refused attempts add
        // none.
        EXPECT_EQ(saving.count(), 2);
        EXPECT_EQ(failed.count(), 0);
        EXPECT_FALSE(model->AfterSave([](bool) {})) << "no write runs";
        Settle();
        EXPECT_EQ(model->HasChanges(), road.changesLeft);
        if (!road.written.isEmpty())
            EXPECT_TRUE(QFileInfo::exists(road.written));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("second.pdf")));
    }
}

// A turned page is measured by its edit: the report of the turn reads that measure and waits
// for nothing that holds the document meanwhile (a draw of the page; here a write).
TEST_F(PagesModelTest, TheReportOfATurnWaitsForNothingThatHoldsTheDocument) {
    const std::string path = Numbered(2);
    auto model = OpenModel(registry, path);
    Settle();
    // The lock guards the three flags below, which are shared by the thread that writes and the
    // one that runs the event loop.
    std::mutex mutex;
    std::condition_variable wake;
    bool holding = false, letGo = false, waitedOut = false;
    // Runs on the writing thread, which holds the document meanwhile. It reports that it is
    // holding and then sleeps until it is let go. Once a wait has run out, the flag cuts the test
    // short, so further progress calls do not wait another ten seconds each.
    Core::Testing::OnWriteProgress([&](long long) {
        std::unique_lock<std::mutex> lock(mutex);
        holding = true;
        wake.notify_all();
        // Let go by the event loop below; should the GUI thread wait for the document, it is
        // let go after a while so the test fails instead of hanging.
        waitedOut = waitedOut || !wake.wait_for(lock, std::chrono::seconds(10), [&] { return letGo; });
    });
    model->RotatePagesRequested({0}, true);  // its report comes through the event loop
    auto controller = registry->GetController(model->getDocumentId());
    ASSERT_TRUE(controller->SaveCopyInBackground(ioPath(dir.filePath("copy.pdf").toStdString()),
                                                 [](bool, const std::string&) {}));
    {
        // This wait does not run the event loop, so the report of the turn is still pending when
        // the write is known to hold the document.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(wake.wait_for(lock, std::chrono::seconds(60), [&] { return holding; }));
    }
    // Let go once the turn's report, which passes through a few posted calls, had its turn.
    std::function<void(int)> later = [&](int hops) {
        QTimer::singleShot(0, model.get(), [&, hops] {
            if (hops > 0)
                return later(hops - 1);
            std::lock_guard<std::mutex> lock(mutex);
            letGo = true;
            wake.notify_all();
        });
    };
    later(8);
    // The flag is read under the lock, because the writing thread uses it too.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return letGo;
    }, 60000));
    Settle();
    // The hook refers to locals of this test, so it has to be taken off before they go.
    Core::Testing::OnWriteProgress(nullptr);
    EXPECT_FALSE(waitedOut) << "the report of the turn waited for the document";
    EXPECT_EQ(model->GetPageSize(0), QSizeF(400, 300)) << "the turn's measure did not reach the model";
}

TEST_F(PagesModelTest, SaveAsOfACreatedDocumentTakesThePath) {
    // A created document has no path yet and counts as temporary until the first save gives it
    // one.
    auto model = MakeModel(registry, registry->Create(), "");
    model->AddBlankPage(0);
    Settle();
    ASSERT_TRUE(model->containsTempDoc());
    QSignalSpy saved(model.get(), &PagesModel::DocumentSaved);
    const QString target = dir.filePath("new.pdf");
    ASSERT_TRUE(WaitSaveAs(*model, target));
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].value<ioPath>(), ioPath(target.toStdString()));
    EXPECT_FALSE(model->containsTempDoc());
    EXPECT_EQ(model->GetFilePath(), target);
}

TEST_F(PagesModelTest, SaveAsKeepsTheEncryption) {
    const std::string path = dir.filePathUtf8("locked.pdf");
    ASSERT_TRUE(F::WriteEncryptedPdf(path, 2, "user", "owner", F::kAllPermissions));
    // Opened here with the user password; the save gets no password, so the copy can only be
    // locked if the document's encryption is carried over.
    const long long id = registry->Open(ioPath(path), "user").first;
    ASSERT_GE(id, 0);
    auto model = MakeModel(registry, id, QString::fromStdString(path));
    const QString target = dir.filePath("copy.pdf");
    ASSERT_TRUE(WaitSaveAs(*model, target));
    const auto reopened = registry->Open(ioPath(target.toStdString()));
    // Opening the copy without a password gives no id and a true flag in place of a document.
    EXPECT_EQ(reopened, std::make_pair(-1LL, true));
}

TEST_F(PagesModelTest, ATemporaryCopyLeavesTheDocumentAsItWas) {
    const std::string path = Numbered(2);
    auto model = OpenModel(registry, path);
    model->RotatePagesRequested({1}, true);
    Settle();
    const QString copy = dir.filePath("temporary.pdf");
    ASSERT_TRUE(WaitCopy(*model, copy));
    Settle();
    EXPECT_TRUE(QFileInfo::exists(copy));
    // Making a copy is no save of the document: its changes and its path stay, both in the model
    // and in the engine's view.
    EXPECT_TRUE(model->HasChanges());
    EXPECT_EQ(model->GetFilePath(), QString::fromStdString(path));
    EXPECT_EQ(registry->GetView(model->getDocumentId())->GetFilePath(), ioPath(path));
    const std::string copied = F::ReadBytes(copy.toStdString());
    ASSERT_TRUE(WaitSave(*model));
    // The later save must go to the document's own file. If the model had moved over to the copy,
    // these bytes would have changed.
    EXPECT_EQ(F::ReadBytes(copy.toStdString()), copied);
    auto reopened = OpenModel(registry, path);
    // Page 1 was 310 by 400, so its turn reads as 400 by 310 once the file is opened again.
    EXPECT_EQ(reopened->GetPageSize(1), QSizeF(400, 310));
}

// Records what statistics receive.
class RecordingFileOpened : public Statistics::IFileOpenedTrackable {
public:
    void SetTracker(const Tracking::ApplicationTrackerPtr&) override {}
    // Keeps every map in the order of arrival, so tests can check both how many files were tracked
    // and what was said about each.
    void TrackFileOpened(const QVariantMap& info) override { maps.push_back(info); }
    std::vector<QVariantMap> maps;
};

TEST_F(PagesModelTest, AppendingFiles) {
    ModelOptions options;
    auto tracked = std::make_shared<RecordingFileOpened>();
    options.fileOpened = tracked;
    auto model = OpenModel(registry, Numbered(2), options);
    const QUrl three = QUrl::fromLocalFile(QString::fromStdString(Numbered(3, "three.pdf")));
    const QUrl missing = QUrl::fromLocalFile(dir.filePath("missing.pdf"));
    const QUrl one = QUrl::fromLocalFile(QString::fromStdString(Numbered(1, "one.pdf")));
    QSignalSpy failed(model.get(), &PagesModel::appendError);
    QSignalSpy inserted(model.get(), &PagesModel::pagesInserted);
    registry->ClearCalls();
    // Inserted at 1, the three pages and the single one come as one block between the old pages:
    // 0, then 0, 1, 2, then 0, then 1. The missing file in the middle is reported and skipped.
    model->appendFiles({{"urls", QVariantList{three, missing, one}}, {"method", "merge"}}, 1);
    const auto calls = registry->Calls();
    // No passwords were given, so none of the recorded calls may mention one.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
                  return call.find("with a password") != std::string::npos;
              }),
              0);
    // Two opens for three addresses: the missing file is turned down before the engine is asked.
    EXPECT_EQ(registry->Count("Open"), 2);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString(), missing.toLocalFile());
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    // One report covers the whole append, with the place it went to and 3 + 1 = 4 pages.
    EXPECT_EQ(inserted[0][2].toInt(), 4);
    EXPECT_EQ(PageNumbers(*model), (std::vector<int>{0, 0, 1, 2, 0, 1}));
    ASSERT_EQ(tracked->maps.size(), 2u);
    EXPECT_EQ(tracked->maps[0].value("url").toUrl(), three);
    EXPECT_TRUE(tracked->maps[0].contains("documentId"));
    EXPECT_EQ(tracked->maps[1].value("method").toString(), "merge");
    // Each source is opened only for copying its pages and has to be closed again, also while the
    // model lives on.
    EXPECT_EQ(registry->Count("Close"), 2);

    // A file whose own document forbids taking its pages out is not appended.
    const std::string locked = dir.filePathUtf8("noextract.pdf");
    ASSERT_TRUE(F::WriteEncryptedPdf(locked, 2, "", "owner", F::Print | F::Copy));
    failed.clear();
    model->appendFiles({{"urls", QVariantList{QUrl::fromLocalFile(QString::fromStdString(locked))}}}, 0);
    EXPECT_EQ(failed.count(), 1);
    // Still the six pages from before.
    EXPECT_EQ(model->rowCount(), 6);
}

TEST_F(PagesModelTest, AppendingWithPasswordsKeepsThemOutOfLogsAndStatistics) {
    ModelOptions options;
    auto tracked = std::make_shared<RecordingFileOpened>();
    options.fileOpened = tracked;
    auto model = OpenModel(registry, Numbered(1), options);
    const std::string locked = dir.filePathUtf8("locked.pdf");
    ASSERT_TRUE(F::WriteEncryptedPdf(locked, 2, "s3cr3t-word", "owner", F::kAllPermissions));
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(locked));
    QSignalSpy failed(model.get(), &PagesModel::appendError);
    Zarvel::Test::LogCapture log;
    // Passwords belong to the addresses by position. The same file is given twice: the wrong
    // password fails once and the right one adds two pages, making three rows.
    model->appendFiles({{"urls", QVariantList{url, url}}, {"passwords", QStringList{"wrong", "s3cr3t-word"}},
                        {"password", "s3cr3t-word"}},
                       1);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(model->rowCount(), 3);
    ASSERT_EQ(tracked->maps.size(), 1u);
    EXPECT_FALSE(tracked->maps[0].contains("passwords"));
    // The entry itself is kept, with something else in it than the password, while the list of
    // passwords is left out altogether.
    EXPECT_FALSE(tracked->maps[0].value("password").toString().isEmpty());
    // Looks for a part of the password in every value, so it is also caught inside a longer text
    // or under another key.
    for (const auto& value : tracked->maps[0])
        EXPECT_FALSE(value.toString().contains("s3cr3t"));
    EXPECT_FALSE(log.contains("s3cr3t")) << log.dump();
}

TEST_F(PagesModelTest, SmallDocumentQueries) {
    auto model = OpenModel(registry, Numbered(2));
    // Width and height fall back to 1 for a page that does not exist, while GetPageSize below
    // gives 0 by 0.
    EXPECT_EQ(model->getPageWidth(2), 1);
    EXPECT_EQ(model->getPageHeight(-1), 1);
    model->SetDotsPerInchMultiplier(2.0);
    // Page 1 is 310 points wide and page 0 is 400 high; the multiplier 2 makes them 620 and 800.
    EXPECT_EQ(model->getPageWidth(1), 620);
    EXPECT_EQ(model->getPageHeight(0), 800);
    model->SetContentScale(150);
    // A scale of 0 is refused and the one before it, 150, stays.
    model->SetContentScale(0);
    EXPECT_EQ(model->getContentScale(), 150);
    EXPECT_EQ(model->GetPageSize(5), QSizeF(0, 0));
    EXPECT_EQ(model->GetPageCount(), 2);
}

TEST_F(PagesModelTest, PageOperationsLogUnderTheirQualifiedNames) {
    auto model = OpenModel(registry, Numbered(3));
    Zarvel::Test::LogCapture log;
    // The calls run in this order on one model, so the deletion comes late and the earlier cases
    // find all three pages. The last case gives two passwords for one address.
    const struct {
        std::function<void()> call;
        std::string line;
    } cases[] = {
        {[&] { model->SetContentScale(0); }, "Zarvel::PDF::PagesModel::SetContentScale: Wrong content scale request: 0"},
        {[&] { model->SetContentScale(120); }, "Zarvel::PDF::PagesModel::SetContentScale: Content scale changing from"},
        {[&] { model->ReversePagesRequested({0}); }, "Zarvel::PDF::PagesModel::ReversePagesRequested: reverse pages"},
        {[&] { model->RotatePagesRequested({0}, true); }, "Zarvel::PDF::PagesModel::RotatePagesRequested: rotate pages"},
        {[&] { model->DeletePagesRequested({2}); }, "Zarvel::PDF::PagesModel::DeletePagesRequested: delete pages"},
        {[&] { model->appendFiles({{"urls", QVariantList{QUrl::fromLocalFile(dir.filePath("a.pdf"))}},
                                   {"passwords", QStringList{"1", "2"}}}, 0); },
         "Zarvel::PDF::PagesModel::appendFiles: Different number of URLs and passwords."},
    };
    for (const auto& c : cases) {
        // Emptied before each call, so a line left by an earlier case cannot satisfy a later one.
        log.clear();
        c.call();
        EXPECT_TRUE(log.contains(c.line)) << c.line << "\n" << log.dump();
    }
    Settle();
}

TEST_F(PagesModelTest, PrintingAskIsCheckedAndErrorsAreForwarded) {
    const std::string path = dir.filePathUtf8("noprint.pdf");
    // The file allows copying only, so printing is refused by the document itself.
    ASSERT_TRUE(F::WriteEncryptedPdf(path, 1, "", "owner", F::Copy));
    auto model = OpenModel(registry, path);
    Zarvel::Test::LogCapture log;
    bool printed = false;
    model->Print([&printed](const PrintDialogParams&) { printed = true; });
    // Gives a print request that was wrongly posted to the event loop its chance to run before the
    // flag is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(printed);
    EXPECT_TRUE(log.contains("is print protected"));
    // A refusal for protection has its own message and must not also be logged as a failed print.
    EXPECT_FALSE(log.contains("not printed"));

    QSignalSpy printError(model.get(), &PagesModel::printError);
    // The worker is a child object of the model and is found by its type. Sending its signal by
    // hand tests the forwarding without a printer.
    auto* worker = model->findChild<PrintWorker*>();
    ASSERT_NE(worker, nullptr);
    emit worker->PrintError();
    EXPECT_EQ(printError.count(), 1);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
