#include "WindowsHarness.h"

#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/Settings/FoldersSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/UI/MergeWindow.h>
#include <Foliandra/UI/MergeWindowController.h>
#include <QmlTestSupport/QmlTestKit.h>
#include <TestSupport/PdfFixtures.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>

#include <unistd.h>

namespace Zarvel::PDF::UI {
namespace {

const QString kAllSupported = "All supported formats (*.pdf *.png *.jpg *.jpeg *.bmp *.tiff *.tif)";

class MergeWindowTest : public HostWindowTest<MergeWindow> {
protected:
    MergeWindowTest() {
        qml->redirect("MergeWindow.qml", QUrl("qrc:/windowsTests/MergeWindowFixture.qml"));
        // Made in the body, once the redirect is in place. Interactions come from ui, so passwords
        // and file choices are answers a test has queued.
        merge = std::make_unique<ReachableMergeController>(engine.get(), controller, registry, settings, statistics);
        merge->SetInteractions(ui);
    }
    ~MergeWindowTest() override {
        merge.reset();
        Settle();
    }

    void Drop(const QList<QUrl>& urls) { FromQml("appendFilesByDropRequested", Q_ARG(QVariant, QVariant::fromValue(urls))); }

    QStringList Rows() {
        QStringList names;
        for (const OpeningFileInfo& file : merge->Files().GetFiles())
            names << QFileInfo(file.url.toLocalFile()).fileName();
        return names;
    }
    // The texts of the error dialogs shown over the window, oldest first.
    QStringList Errors() const {
        QStringList texts;
        // No window gives an empty list, so an absence of errors says something only while the
        // window is open. Direct children come in the order they were added.
        if (MergeWindow* window = Window()) {
            for (QObject* dialog : window->findChildren<QObject*>("ErrorDialogStandIn", Qt::FindDirectChildrenOnly))
                texts << dialog->property("descriptionText").toString();
        }
        return texts;
    }
    QUrl File(const QString& name, const QByteArray& content = "not a document") {
        return QUrl::fromLocalFile(dir.writeFile(name, content));
    }
    QUrl Png(const QString& name) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return QUrl::fromLocalFile(path);
    }
    QUrl PdfUrl(const QString& name, int pages = 2) { return QUrl::fromLocalFile(Pdf(name, pages)); }
    // Presses Merge and waits for the merge to end.
    void Merge() {
        // The spy is in place before the request, and count() is looked at first: wait() reacts
        // only to a new signal, so a merge that ended at once would otherwise time out.
        QSignalSpy finished(controller.get(), &ModelController::MergeFinished);
        FromQml("mergeFilesRequested");
        EXPECT_TRUE(finished.count() > 0 || finished.wait(30000)) << "the merge did not end";
        Settle();
    }
    QObject* Root() const { return Window() ? Window()->rootObject() : nullptr; }
    int MergesReported() const {
        int count = 0;
        for (const auto& call : tracker->events())
            count += call.name == "DOCS_MERGED" ? 1 : 0;
        return count;
    }
    // The parameters of the last merge event; empty when none was sent.
    std::map<std::string, std::string> LastMerge() const {
        std::map<std::string, std::string> last;
        for (const auto& call : tracker->events()) {
            if (call.name == "DOCS_MERGED")
                last = {call.parameters.begin(), call.parameters.end()};
        }
        return last;
    }

    std::unique_ptr<ReachableMergeController> merge;
};

TEST_F(MergeWindowTest, TheHostShowsTheListInAFramelessModalWindow) {
    QSignalSpy shown(merge.get(), &MergeWindowController::MergeWindowShown);
    merge->ShowWindow(nullptr);
    MergeWindow* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shown.count(), 1);
    // The scene shows the controller's own list, the same object and not a copy.
    EXPECT_EQ(window->rootObject()->property("listModel").value<QObject*>(), &merge->Files());
    EXPECT_EQ(window->size(), QSize(838, 562));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    const QPoint before = window->pos();
    FromQml("translateWindowRequested", Q_ARG(int, 12), Q_ARG(int, -5));
    EXPECT_EQ(window->pos(), before + QPoint(12, -5));

    merge->ShowWindow(nullptr);
    EXPECT_EQ(shown.count(), 1) << "an open window is only raised";
}

TEST_F(MergeWindowTest, TheWindowOpensOverTheMiddleOfItsParent) {
    QWidget parent;
    parent.setGeometry(120, 90, 1100, 760);
    parent.show();
    merge->ShowWindow(&parent);
    MergeWindow* window = Window();
    ASSERT_NE(window, nullptr);
    // The parent spans x 120 to 1219 and y 90 to 849, centre (669, 469). With its 838 × 562 the
    // window has to start at (251, 189).
    EXPECT_EQ(window->geometry().center(), parent.geometry().center());
    window->close();
}

TEST_F(MergeWindowTest, AdmissionSkipsSilentlyReportsBrokenFilesAndKeepsTheRest) {
    // Names over 40 characters are cut: 37 + 4 = 41 becomes the first 30 characters, three dots
    // and pdf, while 36 + 4 = 40 stays whole.
    const QString longBroken = QString(37, 'l') + ".pdf";   // 41 characters: shortened
    const QString exactBroken = QString(36, 'e') + ".pdf";  // 40 characters: whole
    // Nine files, three fates. The missing one, the .docx, the .djv and the .gif are passed over
    // without a word; the two broken .pdf files get a dialog each; the other three become rows in
    // the order given, LOUD.PDF among them because the case of the extension does not matter.
    merge->ShowWindowAndAppendFiles({QUrl::fromLocalFile(dir.filePath("missing.pdf")), File("letter.docx"),
                                     File("scan.djv"), File("anim.gif"), File(longBroken), PdfUrl("good.pdf"),
                                     File(exactBroken), PdfUrl("LOUD.PDF"), Png("photo.png")},
                                    nullptr);
    EXPECT_EQ(Rows(), QStringList({"good.pdf", "LOUD.PDF", "photo.png"}));
    ASSERT_EQ(Errors().size(), 2);
    EXPECT_EQ(Errors()[0], "Cannot add file: " + QString(30, 'l') + "...pdf.<br>File possibly may be broken.");
    EXPECT_EQ(Errors()[1], "Cannot add file: " + exactBroken + ".<br>File possibly may be broken.");
    // Admission opens a PDF to check it; one left open would show up here.
    EXPECT_TRUE(registry->open.empty()) << "every checked file is closed again";

    // The same file again is a second row.
    Drop({PdfUrl("good.pdf")});
    EXPECT_EQ(Rows().count("good.pdf"), 2);
}

TEST_F(MergeWindowTest, AFileNameStaysTextInTheErrorDialog) {
    // The dialog text carries a line-break tag and is read as markup, so a name must be escaped or
    // parts of it would be taken for tags.
    merge->ShowWindowAndAppendFiles({File("<img src=x>.pdf")}, nullptr);
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_EQ(Errors()[0], "Cannot add file: &lt;img src=x&gt;.pdf.<br>File possibly may be broken.");
}

TEST_F(MergeWindowTest, AFileItsUserMayNotReadIsNotCalledBroken) {
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    const QString path = Pdf("private.pdf");
    // Write-only for its owner: the file is there and intact, but opening it for reading fails.
    // Root gets past permission bits, hence the skip above.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    merge->ShowWindowAndAppendFiles({QUrl::fromLocalFile(path)}, nullptr);
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_EQ(Errors()[0], "Cannot add file: private.pdf.<br>You have no permission to read it.");
    EXPECT_EQ(merge->Files().rowCount(), 0);
}

TEST_F(MergeWindowTest, AProtectedFileIsAskedForUntilThePasswordOpensIt) {
    const QUrl locked = QUrl::fromLocalFile(Encrypted("locked.pdf", "right", 0xFFFFFFFC));
    // One answer is used up for each prompt: two wrong ones bring a new prompt, the third opens
    // the file. None is left for the drop below, which counts as a cancel.
    ui->passwords = {std::string("wrong"), std::string("also wrong"), std::string("right")};
    merge->ShowWindowAndAppendFiles({locked}, nullptr);
    const QList<OpeningFileInfo> files = merge->Files().GetFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].password, "right");
    EXPECT_EQ(ui->passwordPrompts, std::vector<QString>(3, "locked.pdf"));
    EXPECT_TRUE(Errors().isEmpty());

    // Cancelling the prompt skips the file without a word.
    Drop({locked});
    EXPECT_EQ(merge->Files().rowCount(), 1);
    EXPECT_TRUE(Errors().isEmpty());
    EXPECT_TRUE(registry->open.empty());
}

TEST_F(MergeWindowTest, AMergeOpensOneDocumentBesideTheFirstFileAndIsReported) {
    const QUrl first = PdfUrl("first.pdf", 2);
    merge->ShowWindow(nullptr);
    Drop({first, File("broken.pdf")});
    ASSERT_EQ(Errors().size(), 1) << "one dialog, the rest of the drop is added";
    Drop({Png("picture.PNG")});
    // picture.PNG becomes the first row, and the merged file takes its name from there. The result
    // has three pages, one from the image and two from first.pdf. The move itself is what makes
    // SHUFFLE report YES.
    merge->Files().move(0, 1);
    QSignalSpy closing(merge.get(), &MergeWindowController::MergeWindowClosing);

    Merge();
    const QString merged = QFileInfo(first.toLocalFile()).absolutePath() + "/picture(merged).pdf";
    ASSERT_TRUE(events.filter("documentOpened " + merged).size() == 1) << events.join("\n").toStdString();
    // An event reads documentOpened, path, id; the id is what follows the last space, so spaces in
    // the path do not matter.
    const int id = events.filter("documentOpened").last().section(' ', -1).toInt();
    EXPECT_EQ(Model(id)->rowCount(), 3);
    EXPECT_EQ(closing.count(), 1) << "the window closes after a merge";
    Settle();
    EXPECT_EQ(Window(), nullptr);
    const auto params = LastMerge();
    ASSERT_FALSE(params.empty());
    EXPECT_EQ(params.at("ADDING_METHOD_DRAG"), "YES");
    EXPECT_EQ(params.at("ADDING_METHOD_BROWSE"), "NO");
    EXPECT_EQ(params.at("FORMAT_PDF"), "YES");
    EXPECT_EQ(params.at("FORMAT_PNG"), "YES");
    EXPECT_EQ(params.at("SHUFFLE"), "YES");
}

TEST_F(MergeWindowTest, AFailedMergeSaysSoAndKeepsTheWindow) {
    merge->ShowWindowAndAppendFiles({PdfUrl("a.pdf")}, nullptr);
    // Set after the files are admitted, so it is the merge that fails and not the adding.
    registry->createFails = true;
    Merge();
    EXPECT_EQ(log.count(google::GLOG_ERROR, "MergeWindowController::MergeFiles: Failed to merge files!"), 1)
        << log.dump();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Errors(), QStringList{"Failed to merge files!"});
    EXPECT_EQ(Rows(), QStringList{"a.pdf"});
    EXPECT_TRUE(LastMerge().empty());
}

// While the images are converted the window shows the merge's progress and its Cancel: a
// cancelled merge makes nothing and keeps the window and its list, and closing the window
// cancels it too.
TEST_F(MergeWindowTest, AMergeShowsItsProgressAndCanBeCancelled) {
    merge->ShowWindowAndAppendFiles({PdfUrl("a.pdf"), Png("picture.png")}, nullptr);
    QStringList shown;
    // Takes down the scene's properties at each progress signal. One image among the files gives
    // one signal, hence the single entry 1 1 of 1: merging, one converted, one in total.
    QMetaObject::Connection watch = QObject::connect(controller.get(), &ModelController::MergeProgress, [&] {
        shown << QString("%1 %2 of %3")
                     .arg(Root()->property("merging").toBool())
                     .arg(Root()->property("imagesConverted").toInt())
                     .arg(Root()->property("imagesTotal").toInt());
    });
    Merge();
    // The lambda reads Root(), which is null without a window, so it must not hear of the merges
    // below.
    QObject::disconnect(watch);
    EXPECT_EQ(shown, QStringList{"1 1 of 1"});
    EXPECT_EQ(Window(), nullptr) << "the window closes after a merge";

    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "closed" : "cancelled");
        // Forgets the document opened by the merge before, or the check for no documentOpened
        // would find it.
        events.clear();
        merge->ShowWindowAndAppendFiles({PdfUrl("a.pdf"), Png("picture.png")}, nullptr);
        QSignalSpy finished(controller.get(), &ModelController::MergeFinished);
        FromQml("mergeFilesRequested");
        // The request returns with the merge still under way, so the cancel or the close below
        // gets in before it ends.
        EXPECT_TRUE(Root()->property("merging").toBool());
        FromQml(byClosing ? "closeWindowRequested" : "cancelMergeRequested");
        Settle();
        if (!byClosing) {
            ASSERT_NE(Window(), nullptr);
            EXPECT_FALSE(Root()->property("merging").toBool());
            EXPECT_EQ(Rows(), QStringList({"a.pdf", "picture.png"}));
        }
        // A cancelled merge ends without MergeFinished, so Merge(), which waits for that signal,
        // cannot be used here.
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(events.filter("documentOpened").isEmpty()) << events.join("\n").toStdString();
        EXPECT_EQ(MergesReported(), 1) << "only the first merge";
        if (Window())
            FromQml("closeWindowRequested");
        Settle();
    }
}

TEST_F(MergeWindowTest, EmptyingTheListForgetsHowFilesCameAndTheirOrder) {
    merge->ShowWindow(nullptr);
    // The drop marks the files as dragged and the move marks the list as shuffled; both would
    // still be reported as YES if emptying the list did not clear them.
    Drop({PdfUrl("a.pdf"), PdfUrl("b.pdf")});
    merge->Files().move(0, 1);
    merge->Files().remove(0);
    merge->Files().remove(0);  // empty: the drop and the shuffle are forgotten
    ui->openFilesAnswers.push_back({{PdfUrl("c.pdf")}, {}});
    FromQml("appendFilesByFileExplorerRequested");
    Merge();
    const auto params = LastMerge();
    ASSERT_FALSE(params.empty());
    EXPECT_EQ(params.at("ADDING_METHOD_DRAG"), "NO");
    EXPECT_EQ(params.at("ADDING_METHOD_BROWSE"), "YES");
    EXPECT_EQ(params.at("SHUFFLE"), "NO");
}

TEST_F(MergeWindowTest, ATemporaryDocumentMergesIntoTheDocumentsFolder) {
    const QUrl copy = PdfUrl("unsaved.pdf");
    // The file handed over is a temporary copy, so the result is not put beside it but in the
    // documents folder, and closing after the merge deletes the copy.
    merge->ShowWindowAndAppendTempFile(copy, nullptr);
    Merge();
    const QString folder = settings->getFoldersSettings()->getDocumentsFolder().toLocalFile();
    EXPECT_EQ(events.filter("documentOpened " + QDir(folder).filePath("unsaved(merged).pdf")).size(), 1)
        << events.join("\n").toStdString();
    EXPECT_FALSE(QFile::exists(copy.toLocalFile())) << "the copy goes with the window";
}

// Two copies handed in one after the other both go, whichever way the window closes, and
// each way reports the closing once.
TEST_F(MergeWindowTest, EveryCloseRemovesEveryTemporaryDocumentAndIsReportedOnce) {
    QSignalSpy shown(merge.get(), &MergeWindowController::MergeWindowShown);
    ExpectEveryCloseRemovesBothCopies(*merge, &MergeWindowController::MergeWindowClosing, "closeWindowRequested", [&] {
        EXPECT_EQ(Rows().size(), 1) << "an open window is only raised; the second copy is not added";
    });
    EXPECT_EQ(shown.count(), 2) << "once for each window";
    EXPECT_EQ(Rows().size(), 1) << "the rows stay until the next window";
}

TEST_F(MergeWindowTest, TheOpenDialogRemembersTheFolderAndTheFilterOfThisRun) {
    Settings::FoldersSettings* folders = settings->getFoldersSettings();
    const QUrl start = folders->getDocumentsFolder();
    merge->ShowWindow(nullptr);
    const QUrl a = PdfUrl("a.pdf");
    // The one answer names two files and a filter. The second request finds no answer left and
    // counts as a cancel, so it shows what the first one left behind.
    ui->openFilesAnswers.push_back({{a, PdfUrl("b.pdf")}, "PDF documents (*.pdf)"});
    FromQml("appendFilesByFileExplorerRequested");
    FromQml("appendFilesByFileExplorerRequested");  // cancelled
    ASSERT_EQ(ui->openFilesRequests.size(), 2u);
    const auto& first = ui->openFilesRequests[0];
    EXPECT_EQ(first.parent, Window());
    EXPECT_EQ(first.caption, "Open File");
    EXPECT_EQ(first.startFolder, start);
    EXPECT_EQ(first.filters, kAllSupported + ";;PDF documents (*.pdf);;All supported image formats (*.png *.jpg "
                                             "*.jpeg *.bmp *.tiff *.tif)");
    EXPECT_EQ(first.selectedFilter, kAllSupported);
    // The start folder and the filter are taken from the answered request; being cancelled, this
    // one adds no row.
    const auto& second = ui->openFilesRequests[1];
    const QString folderOfA = QFileInfo(a.toLocalFile()).absolutePath();
    EXPECT_EQ(QDir(second.startFolder.toLocalFile()).absolutePath(), folderOfA) << "the first file chosen";
    EXPECT_EQ(second.selectedFilter, "PDF documents (*.pdf)");
    EXPECT_EQ(Rows(), QStringList({"a.pdf", "b.pdf"}));
    EXPECT_EQ(QDir(folders->getDocumentsFolder().toLocalFile()).absolutePath(), folderOfA)
        << "a cancel changes nothing";
}

}  // namespace
}  // namespace Zarvel::PDF::UI
