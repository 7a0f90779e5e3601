/*
 * Runs the controller's commands from merging, previews and new documents to saving, mail and
 * signing, and checks what each leaves behind. A test presets the user's answers in ui, issues a
 * command, lets deferred work finish through Settle or SaveAnswers, then compares the recorded
 * events, the model published under a path and the ids the registry still holds open. The tap in
 * front of the engine counts calls and fails a chosen one on demand. Commands often return before
 * their work is done, so a check made too early sees only that the work has started.
 */
#include "Harness.h"

#include <Foliandra/BusinessLogic/PageObject.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/QML/FilesListModel.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/PdfFixtures.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace Zarvel::PDF::Testing {
namespace {

using Zarvel::Test::Fixtures::kAllPermissions;
using Zarvel::Test::Fixtures::Permission;

// The controller is made in the constructor, so a test body can issue commands at once; a test may
// also destroy it early to check what goes with it.
class CommandsTest : public ControllerTest {
protected:
    CommandsTest() { MakeController(); }

    // Turns plain paths into merge inputs through the same URLs the application passes, leaving
    // the second field of each at its default.
    static QList<OpeningFileInfo> Inputs(const QStringList& paths) {
        QList<OpeningFileInfo> inputs;
        for (const QVariant& url : Urls(paths))
            inputs.append({url.toUrl(), {}});
        return inputs;
    }
    // Takes the id from the last word of the newest documentOpened event, so spaces in a path such
    // as "New file 0.pdf" do no harm. Gives -1 when nothing has been opened since the events were
    // last cleared.
    int LastOpened() const {
        const QStringList opened = Events("documentOpened");
        return opened.isEmpty() ? -1 : opened.last().section(' ', -1).toInt();
    }
};

// Merging

TEST_F(CommandsTest, MergedDocumentsAreNamedAfterTheFirstInput) {
    // The order of the rows matters: the last one merges a.pdf again while the first row's
    // a(merged).pdf is taken, which is what brings the " (2)". Only the last extension is cut off,
    // so "report.final" survives, and a name without an extension still gets .pdf.
    const struct {
        QString first;
        QString merged;
    } cases[] = {
        {"a.pdf", "a(merged).pdf"},
        {"report.final.pdf", "report.final(merged).pdf"},
        {"notes", "notes(merged).pdf"},
        {"a.pdf", "a(merged) (2).pdf"},
    };
    for (const auto& c : cases) {
        const QString first = dir.filePath(c.first);
        // a.pdf is needed by two rows but written only in the first.
        if (!QFileInfo::exists(first))
            Pdf(c.first, 1);
        ASSERT_TRUE(Merge(Inputs({first}), dir.path())) << c.first.toStdString();
        EXPECT_EQ(Model(LastOpened())->GetFilePath(), dir.filePath(c.merged));
    }
}

TEST_F(CommandsTest, MergeAppendsEveryInput) {
    const QString a = Pdf("a.pdf", 2);
    const QString b = Pdf("b.pdf", 3);
    EXPECT_TRUE(Merge(Inputs({a, b}), dir.path()));
    const int id = LastOpened();
    ASSERT_NE(Model(id), nullptr);
    EXPECT_EQ(Model(id)->rowCount(), 5);
    const QString merged = dir.filePath("a(merged).pdf");
    EXPECT_EQ(Events("documentOpened").size(), 1);
    // Takes the events from the announcement to the end of the list, which pins both the order
    // (opened, fitted to width, switched to) and that nothing follows.
    const QStringList tail = events.mid(events.indexOf(QString("documentOpened %1 %2").arg(merged).arg(id)));
    EXPECT_EQ(tail, QStringList({QString("documentOpened %1 %2").arg(merged).arg(id), QString("fitToWidth %1").arg(id),
                                 QString("switchToFSP %1").arg(id)}));
    EXPECT_EQ(Published(merged).value<QObject*>(), Model(id));
    // The inputs were opened only to be read: the merged document is the one id left open.
    EXPECT_EQ(registry->open, std::set<long long>{id});
}

TEST_F(CommandsTest, MergeWithoutAnyPagesLeavesNothing) {
    const QString missing = dir.filePath("missing.pdf");
    const QString text = dir.writeFile("text.pdf", "not a PDF");
    EXPECT_FALSE(Merge(Inputs({missing, text}), dir.path()));
    EXPECT_TRUE(controller->getOpenedDocumentsPaths().isEmpty());
    EXPECT_TRUE(registry->open.empty());
    // The result document is created even though neither input yields a page, so it has to be
    // closed again. One Create together with an empty registry shows that it was.
    EXPECT_EQ(tap->Count("Create"), 1);
    EXPECT_EQ(Published(dir.filePath("missing(merged).pdf")).value<QObject*>(), nullptr);
    EXPECT_TRUE(Events("documentOpened").isEmpty());
    // An empty list is refused too.
    EXPECT_FALSE(controller->MergeFiles({}, dir.path()));
}

// Inputs deleted or spoilt after they were added to the merge window: one report names them all.
TEST_F(CommandsTest, PartlyFailedMergeReportsTheFailuresInOne) {
    const QString missing = dir.filePath("missing.pdf");
    const QString text = dir.writeFile("text.pdf", "not a PDF");
    // One readable input is enough for the merge to succeed; the other two are reported together,
    // in the order they were given.
    EXPECT_TRUE(Merge(Inputs({Pdf("a.pdf", 2), missing, text}), dir.path()));
    Settle();
    // The filter "appendError" also picks up events named appendErrors, which is the one expected
    // here.
    EXPECT_EQ(Events("appendError"), QStringList{"appendErrors " + missing + " " + text});
    // Closing that box asks for more: there is none.
    controller->processUnopenedFiles();
    EXPECT_EQ(Events("appendError").size(), 1);
}

// Previews

TEST_F(CommandsTest, PreviewsOfOpenAndClosedFiles) {
    const QString open = Pdf("open.pdf", 2);
    const int id = OpenId(open);
    // Forgets the call that opened the document, so that the counts below come from previews
    // alone.
    tap->ClearCalls();
    EXPECT_FALSE(controller->GetDocumentPreview(open).isNull());
    // The open document is found by its file, also through a link to it.
    const QString link = dir.filePath("link.pdf");
    ASSERT_TRUE(QFile::link(open, link));
    EXPECT_FALSE(controller->GetDocumentPreview(link).isNull());
    EXPECT_EQ(tap->Count("Open"), 0);
    EXPECT_EQ(registry->open, std::set<long long>{id});

    const QString closed = Pdf("closed.pdf", 1);
    const QImage image = controller->GetDocumentPreview(closed);
    EXPECT_EQ(image.size(), QSize(300, 400));
    // A file that is not open is opened for the drawing and closed again, and the set of open ids
    // is back to what it was.
    EXPECT_EQ(tap->Count("Open"), 1);
    EXPECT_EQ(tap->Count("Close"), 1);
    EXPECT_EQ(registry->open, std::set<long long>{id});

    // The log is emptied first, so the message found below must come from this call.
    log.clear();
    const QString locked = Encrypted("locked.pdf", "secret", kAllPermissions);
    EXPECT_TRUE(controller->GetDocumentPreview(locked).isNull());
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Cannot open file: " + locked.toStdString()));

    // A PDF without pages has nothing to draw, and the answer is a null image.
    const QString empty = dir.filePath("empty.pdf");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(empty.toStdString(), 0));
    EXPECT_TRUE(controller->GetDocumentPreview(empty).isNull());

    const QImage huge = controller->GetDocumentPreview(Sized("huge.pdf", 14400, 7200));
    // The longer side is brought down to 1024 and the shape is kept: 14400 / 1024 = 14.0625, and
    // 7200 / 14.0625 = 512.
    EXPECT_EQ(huge.size(), QSize(1024, 512));
    EXPECT_EQ(registry->open, std::set<long long>{id});
}

// The recent list's preview: drawn on the engine's pool and answered after the call, the same
// image, and a file opened for it closed once it is drawn.
TEST_F(CommandsTest, RequestedPreviewsAreDrawnOnThePoolAndAnsweredLater) {
    const QString open = Pdf("open.pdf", 2);
    const int id = OpenId(open);
    const struct {
        QString path;
        bool drawn;
    } cases[] = {{open, true}, {Pdf("closed.pdf", 1), true}, {Sized("huge.pdf", 14400, 7200), true},
                 {Encrypted("locked.pdf", "secret", kAllPermissions), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::optional<QImage> answer;
        controller->RequestDocumentPreview(c.path, [&](QImage image) { answer = image; });
        // Only a preview that is really drawn has to answer after the call. For the locked file
        // the test accepts an answer during the call as well.
        if (c.drawn) {
            EXPECT_FALSE(answer) << "answered after the call";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
        // A file that cannot be drawn still gets its answer, a null image, so a caller is not left
        // waiting.
        EXPECT_EQ(answer->isNull(), !c.drawn);
        if (c.drawn) {
            EXPECT_TRUE(*answer == controller->GetDocumentPreview(c.path));
        }
        // The file may be closed a little after the answer, so this waits until open.pdf is the
        // only document open before the next row starts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return registry->open == std::set<long long>{id}; }));
    }
}

// New documents

TEST_F(CommandsTest, NewDocumentsGetNamesOfTheirOwn) {
    // Both commands are given before the loop turns, so the two documents must get different names
    // although neither has been announced yet.
    controller->createNewDocument();
    controller->createNewDocument();
    EXPECT_TRUE(Events("documentOpened").isEmpty());
    Settle();
    const QStringList opened = Events("documentOpened");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].startsWith("documentOpened " + DocumentsFolder() + "New file 0.pdf "));
    EXPECT_TRUE(opened[1].startsWith("documentOpened " + DocumentsFolder() + "New file 1.pdf "));
    // The name exists only in the program until the first save. The second document's number
    // therefore cannot come from looking at the disk alone.
    EXPECT_FALSE(QFileInfo::exists(DocumentsFolder() + "New file 0.pdf"));

    // A second page announces nothing more; closing a never-saved document adds no recent file.
    const int id = LastOpened();
    controller->addBlankPage(id, 1);
    Settle();
    EXPECT_EQ(Events("documentOpened").size(), 2);
    EXPECT_EQ(Model(id)->rowCount(), 2);
    events.clear();
    controller->closeModel(id);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(CommandsTest, FailedNewDocumentsLeaveNothing) {
    // The engine never fails to create on its own: the registry is told to.
    registry->createFails = true;
    controller->createNewDocument();
    Settle();
    EXPECT_EQ(events, QStringList{"createNewFileError"});
    // This switch stays on until it is cleared, unlike FailNext below, which is used up by one
    // call.
    registry->createFails = false;

    // Likewise for the first page.
    events.clear();
    // Here the document is created and only its page fails, so more has to be undone: the document
    // must be closed and its name no longer published.
    tap->FailNext("InsertBlankPage");
    controller->createNewDocument();
    Settle();
    EXPECT_EQ(events, QStringList{"createNewFileError"});
    EXPECT_TRUE(controller->getOpenedDocumentsPaths().isEmpty());
    EXPECT_TRUE(registry->open.empty());
    EXPECT_EQ(Published(DocumentsFolder() + "New file 0.pdf").value<QObject*>(), nullptr);

    // The failed attempts used up no number, so the next new document is "New file 0.pdf" again.
    controller->createNewDocument();
    Settle();
    EXPECT_TRUE(Events("documentOpened").value(0).startsWith("documentOpened " + DocumentsFolder() + "New file 0.pdf "));
}

// Saving

TEST_F(CommandsTest, SaveAsRenamesTheTabOnlyOnceWritten) {
    const QString original = Pdf("original.pdf");
    const int id = OpenId(original);
    log.clear();
    // An empty URL is turned down at once, with two log entries: the attempt and the reason.
    EXPECT_FALSE(controller->onSaveAs(id, QUrl()));
    const auto infos = log.entries();
    ASSERT_GE(infos.size(), 2u);
    EXPECT_EQ(infos[0].text, "Saving current document as...");
    EXPECT_EQ(infos[1].text, "Zarvel::PDF::ModelController::onSaveAs: The filepath is empty");

    events.clear();
    // The path runs through a regular file as if it were a folder, so the write is bound to fail.
    const QString blocked = dir.writeFile("plain-file", "x") + "/copy.pdf";
    controller->onSaveAs(id, QUrl::fromLocalFile(blocked));
    // The first number is 1 for a save to a chosen path and 0 for one in place; the second tells
    // whether the file was written. The tab keeps its old name after a failure.
    EXPECT_EQ(SaveAnswers(), QStringList{"TrackDocumentSaved 1 0"});
    EXPECT_TRUE(Events("refreshTabRequest").isEmpty());

    events.clear();
    const QString renamed = dir.filePath("renamed.pdf");
    // True means only that the save was started. The tab is renamed when the write has answered,
    // which SaveAnswers waits for.
    EXPECT_TRUE(controller->onSaveAs(id, QUrl::fromLocalFile(renamed)));
    EXPECT_TRUE(Events("refreshTabRequest").isEmpty()) << "renamed before the file was written";
    EXPECT_EQ(SaveAnswers(), QStringList{"TrackDocumentSaved 1 1"});
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_EQ(Events("refreshTabRequest"), QStringList{QString("refreshTabRequest %1 %2").arg(id).arg(renamed)});
    // The model moves from the old path to the new one, so the original path must no longer lead
    // to it.
    EXPECT_EQ(Published(renamed).value<QObject*>(), Model(id));
    EXPECT_EQ(Published(original).value<QObject*>(), nullptr);
    events.clear();
    controller->closeModel(id);
    // The recent list gets the path the document has when it is closed, not the one it was opened
    // from.
    EXPECT_EQ(events, QStringList{"addToRecent " + renamed});
}

// The file of another open document is not a Save As target: both tabs would carry one path.
TEST_F(CommandsTest, SaveAsOntoAnotherOpenDocumentIsRefused) {
    const QString other = Pdf("other.pdf");
    const int otherId = OpenId(other);
    const int id = OpenId(Pdf("mine.pdf"));
    // Keeps the other document's bytes, to show that the refusal came before anything was written
    // to its file.
    const QByteArray before = [&] {
        QFile file(other);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    events.clear();
    EXPECT_FALSE(controller->onSaveAs(id, QUrl::fromLocalFile(other)));
    EXPECT_EQ(Events("errorDialogRequested"),
              QStringList{"errorDialogRequested \"other.pdf\" is open in another tab. Please choose another name."});
    EXPECT_TRUE(Events("refreshTabRequest").isEmpty());
    EXPECT_EQ(Published(other).value<QObject*>(), Model(otherId));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(controller->onSaveAs(otherId, QUrl::fromLocalFile(other))) << "its own file is no other document's";
    EXPECT_EQ(SaveAnswers(), QStringList{"TrackDocumentSaved 1 1"});
}

TEST_F(CommandsTest, PrivateSaveSavesInPlaceOrAsksForAPath) {
    const int id = OpenId(Pdf("inplace.pdf"));
    bool saved = false;
    // SaveDocument is private, so it is called by name through the meta-object system. Renaming it
    // would still compile and fail only here, at the ASSERT.
    ASSERT_TRUE(QMetaObject::invokeMethod(controller.get(), "SaveDocument", Q_RETURN_ARG(bool, saved), Q_ARG(int, id)));
    EXPECT_TRUE(saved);
    EXPECT_EQ(SaveAnswers(), QStringList{"TrackDocumentSaved 0 1"});
    // An unchanged file is saved without a dialog or a question.
    EXPECT_TRUE(ui->fileDialogs.empty());
    EXPECT_TRUE(ui->saveQuestions.empty());

    // Another program's version of the file is overwritten only when the user says so.
    const QString inPlace = dir.filePath("inplace.pdf");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(dir.filePath("theirs.pdf").toStdString(), 3));
    // QFile::rename does not replace an existing file, so the old one is removed first.
    ASSERT_TRUE(QFile::remove(inPlace) && QFile::rename(dir.filePath("theirs.pdf"), inPlace));
    // Reads the file afresh at each call, so the same lambda serves before and after the refused
    // save.
    const auto contents = [&inPlace] {
        QFile file(inPlace);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray theirs = contents();
    ui->saveAnswer = IDocumentInteractions::Cancelled;
    ASSERT_TRUE(QMetaObject::invokeMethod(controller.get(), "SaveDocument", Q_RETURN_ARG(bool, saved), Q_ARG(int, id)));
    EXPECT_FALSE(saved);
    ASSERT_EQ(ui->saveQuestions.size(), 1u);
    EXPECT_TRUE(ui->saveQuestions[0].first.startsWith("\"inplace.pdf\" has been changed by another program."))
        << ui->saveQuestions[0].first.toStdString();
    // Cancelling leaves the other program's version as it was, byte for byte.
    EXPECT_EQ(contents(), theirs);

    // A new document has no file to save into, so the same command now goes through the file
    // dialog and is reported as a save to a chosen path.
    controller->createNewDocument();
    Settle();
    const int created = LastOpened();
    const QString chosen = dir.filePath("chosen.pdf");
    ui->fileDialogAnswer = chosen;
    events.clear();
    ASSERT_TRUE(
        QMetaObject::invokeMethod(controller.get(), "SaveDocument", Q_RETURN_ARG(bool, saved), Q_ARG(int, created)));
    EXPECT_TRUE(saved);
    ASSERT_EQ(ui->fileDialogs.size(), 1u);
    // Compared as QDir because DocumentsFolder() ends with a separator, which a plain string
    // comparison would trip over.
    EXPECT_EQ(QDir(ui->fileDialogs[0].startPath), QDir(DocumentsFolder()));
    EXPECT_EQ(ui->fileDialogs[0].caption, "Save File As...");
    EXPECT_EQ(ui->fileDialogs[0].filter, "PDF documents (*.pdf)");
    EXPECT_EQ(SaveAnswers(), QStringList{"TrackDocumentSaved 1 1"});
    EXPECT_TRUE(QFileInfo::exists(chosen));
}

TEST_F(CommandsTest, SaveDialogPassesTheStartPath) {
    ui->fileDialogAnswer = dir.filePath("picked.pdf");
    // The folder goes to the dialog as a plain local path, and the chosen path comes back as a
    // file URL.
    EXPECT_EQ(controller->getFilePathFromSaveDialog(QUrl::fromLocalFile(dir.path())),
              QUrl::fromLocalFile(dir.filePath("picked.pdf")));
    EXPECT_EQ(ui->fileDialogs.back().startPath, dir.path());
    ui->fileDialogAnswer.clear();
    // When the dialog returns no path the result is an empty URL, which onSaveAs refuses.
    EXPECT_TRUE(controller->getFilePathFromSaveDialog(QUrl::fromLocalFile(dir.path())).isEmpty());
}

TEST_F(CommandsTest, TemporaryCopiesLiveInAPrivateFolder) {
    const QString invoice = Pdf("Invoice.pdf");
    const int id = OpenId(invoice);
    // An unsaved change is made first, so that the checks below can tell a copy from a save.
    controller->rotatePages(id, {0}, true);
    Settle();
    ASSERT_TRUE(Model(id)->HasChanges());

    const QUrl copy = TemporaryCopy(id);
    ASSERT_FALSE(copy.isEmpty());
    const QFileInfo copied(copy.toLocalFile());
    EXPECT_EQ(copied.fileName(), "Invoice.pdf");
    EXPECT_TRUE(copied.exists());
    const QString folder = copied.absolutePath();
    // The layout is root/folder/Invoice.pdf: each copy gets a folder of its own and can keep the
    // document's file name without clashing with another copy.
    const QString root = QFileInfo(folder).absolutePath();
    // The mask keeps the group and other bits only, so 0 means that nobody but the owner can list
    // or enter either folder.
    for (const QString& privateFolder : {folder, root})
        EXPECT_EQ(QFileInfo(privateFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                             QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                  0);
    // Writing a copy is not a save: the document stays changed and keeps its own path.
    EXPECT_TRUE(Model(id)->HasChanges());
    EXPECT_EQ(Model(id)->GetFilePath(), invoice);

    // The engine cannot be made to fail writing a copy: the tap is told to.
    tap->FailNext("SaveCopy");
    EXPECT_TRUE(TemporaryCopy(id).isEmpty());
    // The failed attempt removes the folder made for it, and only the first copy's folder is left
    // under the root.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QFileInfo(folder).fileName()});

    // A new document is copied under its generated name.
    controller->createNewDocument();
    Settle();
    EXPECT_EQ(QFileInfo(TemporaryCopy(LastOpened()).toLocalFile()).fileName(), "New file 0.pdf");

    // The root goes with the controller, so a temporary copy is gone once the controller is
    // destroyed.
    controller.reset();
    EXPECT_FALSE(QFileInfo::exists(root));
}

// Other commands

TEST_F(CommandsTest, PrintProtectedDocumentsAreNotTracked) {
    // Both print permissions are taken out; leaving either in would make this a different case.
    const int id = OpenId(Encrypted("noprint.pdf", "", kAllPermissions & ~Permission::Print & ~Permission::PrintHigh));
    ASSERT_GE(id, 0);
    controller->printDocument(id, Statistics::PrintParams::Toolbar);
    EXPECT_TRUE(Events("TrackPrint").isEmpty());
}

TEST_F(CommandsTest, MailFailuresBecomeErrorDialogs) {
    const QString path = Pdf("mail.pdf");
    const int id = OpenId(path);
    // Results 1 and 2 each have a message of their own and 0 shows none. The events are cleared in
    // every round, so a message cannot carry over into the next.
    const struct {
        int result;
        QStringList expected;
    } cases[] = {
        {1, {"errorDialogRequested Can't launch mail client. Try again or check system settings"}},
        {2, {"errorDialogRequested Can't open url: mailto. Try again or check system settings"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        events.clear();
        ui->sendResult = c.result;
        controller->sendDocumentByEmail(id);
        EXPECT_EQ(events, c.expected);
    }
    // The mail call was made in each of the three rounds, with the path of the document's own
    // file.
    EXPECT_EQ(ui->sentPaths, std::vector<QString>(3, path));
}

TEST_F(CommandsTest, PropertiesRecordOfTheDocument) {
    const QString titled = dir.filePath("titled.pdf");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteMetadataPdf(titled.toStdString(), {{"Title", "Quarterly"}}, {}));
    const QString sized = dir.filePath("sized.pdf");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteNumberCodedPdf(sized.toStdString(), {{595.9, 842.2, 0}, {100, 100, 0}}));
    // A document without pages never opens, so every record has a first page.
    controller->showDocumentPropertiesWindow(OpenId(titled));
    controller->showDocumentPropertiesWindow(OpenId(sized));
    ASSERT_EQ(ui->shownProperties.size(), 2u);
    EXPECT_EQ(ui->shownProperties[0].metadata.at("Title"), "Quarterly");
    EXPECT_EQ(ui->shownProperties[0].filePath, titled);
    // Fractions are cut off, not rounded: 595.9 gives 595. The size is that of the first page, not
    // of the 100 × 100 second one.
    EXPECT_EQ(ui->shownProperties[1].pageSize, QSize(595, 842));
    EXPECT_EQ(ui->shownProperties[1].pageCount, 2);
}

// Signature

class SignatureTest : public CommandsTest {
protected:
    // Draws one line by sending a press, a move and a release straight to the drawing area, so the
    // stroke is complete on return. The area is found by its object name, and a failed ASSERT
    // leaves only this function, not the test.
    static void Stroke(QWidget* window) {
        QWidget* area = window->findChild<QWidget*>("scribbleArea");
        ASSERT_NE(area, nullptr);
        const auto send = [area](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            // The release passes NoButton as the buttons still held, as a real mouse event does,
            // while the button that caused the event stays the left one.
            QMouseEvent event(type, at, area->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(area, &event);
        };
        send(QEvent::MouseButtonPress, {50, 100}, Qt::LeftButton);
        send(QEvent::MouseMove, {150, 110}, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {150, 110}, Qt::NoButton);
    }
    static void Click(QWidget* window, const char* button) {
        QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // Requests a signature on page 0 and lets the driver act on the dialog. The action is
    // registered before the request, so it is ready whenever the dialog appears.
    void Sign(int id, Zarvel::Test::ModalDialogDriver::Action action) {
        Zarvel::Test::ModalDialogDriver driver;
        driver.onNext(std::move(action));
        controller->requestAddSignature(id, 0, 150, 200);
        // No dialog may be open when the request returns. The wait then turns the event loop until
        // the driver has dealt with it, and Settle lets the outcome reach the events.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.handled(); }, 5000));
        Settle();
    }
};

TEST_F(SignatureTest, AcceptedDrawingBecomesAnImageObject) {
    const int id = OpenId(Pdf("sign.pdf", 1));
    events.clear();
    Sign(id, [](QWidget* window) {
        Stroke(window);
        Click(window, "applyButton");
    });
    const QStringList added = Events("signatureAdded");
    ASSERT_EQ(added.size(), 1);
    // The event carries the document, the page and then the index of the new object, which is used
    // below to find it on the page.
    EXPECT_TRUE(added[0].startsWith(QString("signatureAdded %1 0 ").arg(id)));
    EXPECT_TRUE(Model(id)->HasChanges());

    // The image sits centred on the point the page view gave.
    const auto page = Model(id)->data(Model(id)->index(0), PagesModel::PageDataRole).value<QPointer<UI::Page>>();
    ASSERT_TRUE(page);
    const QPointer<PageObject> object = page->GetPageObject(added[0].section(' ', -1).toInt());
    ASSERT_TRUE(object);
    // The object's matrix places a unit square on the page, so (0.5, 0.5) is the middle of the
    // image. The page's transformer then takes that point to the view coordinates in which the
    // request gave (150, 200).
    const QPointF centre = page->GetTransformer().GetMatrix().map(object->MapByPageMatrix().map(QPointF(0.5, 0.5)));
    EXPECT_NEAR(centre.x(), 150, 1);
    EXPECT_NEAR(centre.y(), 200, 1);
}

TEST_F(SignatureTest, RejectedOrImageButtonAddsNothing) {
    const int id = OpenId(Pdf("sign.pdf", 1));
    events.clear();
    // Cancelling raises no event, so the list is still empty for the second round.
    Sign(id, [](QWidget* window) { Click(window, "cancelButton"); });
    EXPECT_TRUE(events.isEmpty());
    Sign(id, [](QWidget* window) { Click(window, "imageOpenButton"); });
    // The image button ends the signing with a request for an image dialog as its only event; no
    // object is added.
    EXPECT_EQ(events, QStringList{"imageDialogRequestedForSigning"});
}

TEST_F(SignatureTest, DocumentClosedWhileSigningOnlyLogs) {
    const int id = OpenId(Pdf("sign.pdf", 1));
    events.clear();
    log.clear();
    // The document is closed from inside its own signing dialog, before the drawing is accepted.
    // The controller therefore has to look the id up again when the answer comes and cannot rely
    // on the model it started with.
    Sign(id, [this, id](QWidget* window) {
        controller->closeModel(id);
        Stroke(window);
        Click(window, "applyButton");
    });
    // The one event comes from the closing itself. The accepted drawing leaves only an error in
    // the log, with no signatureAdded.
    EXPECT_EQ(events, QStringList{"addToRecent " + dir.filePath("sign.pdf")});
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "AddSignature: called for non-existent file with documentId " +
                                                     std::to_string(id)));
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
