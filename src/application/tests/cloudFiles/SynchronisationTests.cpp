/*
 * Drives a CloudFilesController against a recording protocol and local files, and checks which
 * uploads, downloads and dialogs follow from a save, an explicit sync or a change of the file
 * list. The first tests cover what a record's state and the auto sync setting decide. The conflict
 * tests start from a document edited on both sides and answer its message box and file dialog
 * through a DialogScript, whose actions run in the order listed and which has to exist before the
 * call that raises the dialogs. Loops over rows clear the recorded calls first, because the
 * protocol is shared within a test. The last test needs no controller and checks the numbering of
 * copies against files on disk.
 */
#include "CloudFilesFixture.h"

#include "../pagesModel/Harness.h"

#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <SaveAnswer.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

namespace Zarvel::PDF::Testing {
namespace {

using Social::RequestResult;
using Action = Zarvel::Test::ModalDialogDriver::Action;

class SyncTest : public CloudFilesTest {
protected:
    // Writes first and reports second: FileSaved is given only the path, so the new bytes have to
    // be on disk before the controller refreshes the record from them.
    void Save(const QString& path, const QByteArray& bytes) {
        WriteFile(path, bytes);
        controller->FileSaved(ioPath(path.toStdString()));
    }
};

// Auto sync decides about the upload alone. The record's state and hash follow the saved bytes in
// both cloud rows, with the setting off as well.
TEST_F(SyncTest, ASavedDocumentIsRefreshedAndSentWithAutoSyncOnly) {
    const QByteArray a = "cloud bytes";
    struct Row {
        const char* name;
        bool autoSync;
        bool inList;
        std::vector<QString> uploadIds;  // "" for a new document
    };
    const std::vector<Row> rows{
        {"off, a cloud document", false, true, {}},
        {"off, another document", false, false, {}},
        {"on, another document", true, false, {""}},
        {"on, a cloud document", true, true, {"doc"}},
    };
    for (const Row& row : rows) {
        // Starts the row from an empty file list, and clears the calls only afterwards so that
        // nothing sent on the way is counted for this row.
        controller->AddFiles({});
        protocol->calls.clear();
        settings->autoSync = row.autoSync;
        const QString path = row.inList ? LocalPath("doc.pdf") : LocalPath("other.pdf");
        if (row.inList) {
            // Passing the same bytes for the cloud and the local side makes the two equal, so only
            // the save below can make them differ.
            AddRecord("doc", a, &a);
        }
        Save(path, "edited");
        EXPECT_EQ(UploadIds(), row.uploadIds) << row.name;
        if (row.inList) {
            // Upload is expected in the last row too, where the request has been sent but the
            // protocol has not yet been told to finish it.
            EXPECT_EQ(State("doc"), FileInfo::Upload) << row.name << ": the record is refreshed";
            EXPECT_EQ(files->GetFileInfo("doc")->GetMd5Hash(), Md5Of("edited")) << row.name;
        }
        if (!row.uploadIds.empty()) {
            EXPECT_EQ(UploadPaths().at(0), path) << row.name;
        }
    }
}

// One call with nine entries, of which three lead to a request: "changed" and the recent file go
// up, "cloudOnly" comes down. An equal copy, a transfer already running, two strings that name
// neither a record nor a file, a missing file and a folder are all passed over.
TEST_F(SyncTest, SyncFilesSendsEachStateWhereItBelongs) {
    const QByteArray a = "a";
    const QByteArray b = "b";
    AddRecord("synced", a, &a);
    AddRecord("changed", a, &b);
    AddRecord("cloudOnly", a);
    AddRecord("running", a);
    // Starting this download by hand puts the record into Syncing, and the assertion makes sure
    // that the case of a running transfer is really set up.
    controller->downloadFiles({"running"});
    ASSERT_EQ(State("running"), FileInfo::Syncing);
    const Zarvel::Test::TempDir other;
    const QString recent = other.filePath("x.pdf");
    WriteFile(recent, "recent");
    // Forgets the download of "running", so that the counts below hold only what syncFiles sends.
    protocol->calls.clear();

    controller->syncFiles({"synced", "changed", "cloudOnly", "running", recent, "path:x.pdf",
                           "urn:uuid:1234", other.filePath("missing.pdf"), other.path()});
    // The changed record goes up under its own id and the file outside the list under an empty
    // one. Comparing whole lists also checks that the order of the arguments is kept.
    EXPECT_EQ(UploadIds(), (std::vector<QString>{"changed", ""}));
    EXPECT_EQ(UploadPaths(), (std::vector<QString>{LocalPath("changed.pdf"), recent}));
    ASSERT_EQ(Downloads(), 1u);
    EXPECT_EQ(protocol->callsOf("downloadFile").at(0).fields.value(Social::ZarvelCloudProtocol::ID), "cloudOnly");
}

// uploadFiles takes file URLs instead of ids. Even this direct request sends nothing while the
// local copy equals the cloud's.
TEST_F(SyncTest, UploadingASyncedCopySendsNothing) {
    const QByteArray a = "a";
    AddRecord("doc", a, &a);
    controller->uploadFiles({QUrl::fromLocalFile(LocalPath("doc.pdf"))});
    EXPECT_TRUE(UploadIds().empty());
    controller->uploadFiles({QUrl::fromLocalFile(LocalPath("nothing-here.pdf"))});
    EXPECT_TRUE(UploadIds().empty()) << "no file, nothing to send";
}

TEST_F(SyncTest, AFinishedUploadMakesTheDocumentSynced) {
    const QByteArray a = "a";
    AddRecord("doc", a, &a);
    // With the setting off the save would only refresh the record, and there would be no request
    // to report progress on or to finish.
    settings->autoSync = true;
    // Both spies have to be connected before the save, because UploadStarted is emitted while the
    // save is being handled and is counted right after it.
    QSignalSpy started(controller.get(), &CloudFilesController::UploadStarted);
    QSignalSpy progress(controller.get(), &CloudFilesController::uploadProgressValueUpdated);
    Save(LocalPath("doc.pdf"), "edited");
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toString(), LocalPath("doc.pdf"));
    protocol->progress(protocol->lastId("uploadFile"), 50);
    ASSERT_EQ(progress.count(), 1);
    // The signal's second argument is the progress value, passed on from the protocol unchanged.
    EXPECT_EQ(progress.at(0).at(1).toInt(), 50);

    // The answer carries the id of the existing record, so it has to update that record. The count
    // of 1 at the end shows that no second entry appears for the same document.
    Social::ZarvelCloudSharingResult shared;
    shared.id = "doc";
    shared.name = "doc.pdf";
    protocol->finishUpload(protocol->lastId("uploadFile"), RequestResult::Success, shared);
    EXPECT_EQ(State("doc"), FileInfo::Synced);
    EXPECT_EQ(files->FilesCount(), 1);
}

// Both conditions have to hold: the first row fails for the setting, the second for the local copy
// that is already there, and only the third starts a download.
TEST_F(SyncTest, TheAutomaticDownloadNeedsTheSettingAndADocumentToDownload) {
    const QByteArray a = "a";
    struct Row {
        bool autoSync;
        bool localCopy;
        size_t downloads;
    };
    // The row that downloads has to stay last, because the lines after the loop finish its
    // request.
    for (const Row row : {Row{false, false, 0}, Row{true, true, 0}, Row{true, false, 1}}) {
        controller->AddFiles({});
        protocol->calls.clear();
        settings->autoSync = row.autoSync;
        if (row.localCopy) {
            AddRecord("doc", a, &a);
        } else {
            // The record describes the cloud's side alone, with no file written on the device, and
            // AddFiles is the call that has to start the download.
            controller->AddFiles({std::make_shared<FileInfo>(CloudSide("doc", "doc.pdf", Md5Of(a)))});
        }
        EXPECT_EQ(Downloads(), row.downloads) << row.autoSync << row.localCopy;
    }
    // The download's own updates ask for nothing more, also when it fails.
    protocol->FinishLastDownload(RequestResult::Error);
    EXPECT_EQ(Downloads(), 1u);
    // A failure puts the record back into Download, the very state that started the automatic
    // download, so asking again on every update would go on without end.
    EXPECT_EQ(State("doc"), FileInfo::Download);
}

// The conflict box, driven for real.
class ConflictTest : public SyncTest {
protected:
    // The conflict exists before each test body runs. Calls recorded while it was added are
    // dropped, so the tests count only what their own steps send.
    ConflictTest() {
        AddConflict("doc", "cloud edit", "local edit");
        protocol->calls.clear();
    }
    // A window other than the expected one fails the test and is closed, so nothing hangs.
    static bool Expect(QObject* expected, QWidget* dialog) {
        // The caller passes the result of its qobject_cast, so null means a window of another
        // type. The cast below needs that window to be a QDialog at least.
        if (!expected) {
            ADD_FAILURE() << "unexpected " << dialog->metaObject()->className();
            static_cast<QDialog*>(dialog)->reject();
        }
        return expected != nullptr;
    }
    // Returns an action to be run once a dialog is open. The standard buttons carry other labels
    // in the conflict box: Save reads "Save as copy" and Cancel reads "Overwrite".
    static Action Press(QMessageBox::StandardButton button) {
        return [button](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!Expect(box, dialog)) {
                return;
            }
            box->button(button)->click();
        };
    }
    // An empty path stands for the user cancelling. The proposed name is recorded before the field
    // is changed, since typing over it would lose it.
    Action Choose(const QString& path) {
        return [this, path](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (!Expect(files, dialog)) {
                return;
            }
            suggested.push_back(files->selectedFiles().value(0));
            if (path.isEmpty()) {
                static_cast<QDialog*>(files)->reject();
                return;
            }
            // selectFile leaves the name field alone once it has the keyboard, which depends on
            // when the window was activated: the name is typed in, as a user would.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // This line edit belongs to Qt's own widget dialog; a native file dialog has no such
            // child.
            ASSERT_NE(name, nullptr);
            name->setText(path);
            // QFileDialog makes accept protected while QDialog has it public. The call is virtual,
            // so the file dialog's own handling of the typed name still runs.
            static_cast<QDialog*>(files)->accept();
        };
    }
    // The text is copied while the box is open, because the box may be gone when the test compares
    // it. The string has to outlive the script that writes to it.
    Action Note(QString* text) {
        return [text](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!Expect(box, dialog)) {
                return;
            }
            *text = box->text();
            box->button(QMessageBox::Ok)->click();
        };
    }
    // The name proposed for doc.pdf as long as the folder holds no numbered copy of it.
    QString Copy() const { return LocalPath("doc(1).pdf"); }

    // Holds one entry for each file dialog answered, in order, so its size also tells how often
    // the dialog came up.
    std::vector<QString> suggested;
};

// A save and an explicit sync lead to the same transfers: the copy goes up as a new document and
// the cloud's version comes down under "doc". Only after a save is the open document swapped as
// well, with the original closed before the copy is opened.
TEST_F(ConflictTest, SaveAsCopyKeepsTheEditsInANewDocumentAndFetchesTheCloudVersion) {
    struct Row {
        const char* name;
        bool reopen;
        std::function<void(CloudFilesController&)> raise;
    };
    const std::vector<Row> rows{
        {"saved", true, [this](CloudFilesController&) { Save(LocalPath("doc.pdf"), "local edit 2"); }},
        {"synchronised", false, [](CloudFilesController& c) { c.syncFiles({"doc"}); }},
    };
    for (const Row& row : rows) {
        // The first row leaves doc(1).pdf behind. If it stayed, the second row would be offered
        // doc(2).pdf and the comparison with Copy() would fail.
        QFile::remove(Copy());
        protocol->calls.clear();
        suggested.clear();
        settings->autoSync = true;
        QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
        QSignalSpy closed(controller.get(), &CloudFilesController::CloseFile);
        // The spies count each signal by itself; this shared list shows which of the two came
        // first.
        std::vector<std::string> order;
        auto c1 = QObject::connect(controller.get(), &CloudFilesController::CloseFile, [&] { order.push_back("close"); });
        auto c2 = QObject::connect(controller.get(), &CloudFilesController::OpenFile, [&] { order.push_back("open"); });
        // The explicit sync runs its dialogs before it returns, so the script has to be ready by
        // then. The save leaves them to the event loop, hence the wait further down.
        DialogScript script({Press(QMessageBox::Save), Choose(Copy())});
        row.raise(*controller);
        if (row.reopen) {
            // The save that raised it is still running then: nothing may close its document.
            EXPECT_EQ(script.Done(), 0u) << "the box opened inside the save";
            EXPECT_TRUE(order.empty());
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.Done() == 2u; }, 5000));
        // The lambdas refer to a list that lives only for this row, while the controller lives on.
        // They are disconnected before the next assertion, which could leave the function early.
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        ASSERT_EQ(script.Done(), 2u) << row.name;
        EXPECT_EQ(suggested.at(0), Copy()) << row.name;

        QFile copy(Copy());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << row.name;
        // The prefix fits both "local edit" and the "local edit 2" that the first row saves.
        EXPECT_TRUE(copy.readAll().startsWith("local edit")) << row.name;
        if (row.reopen) {
            EXPECT_EQ(order, (std::vector<std::string>{"close", "open"})) << row.name;
            EXPECT_EQ(closed.at(0).at(0).toString(), LocalPath("doc.pdf"));
            EXPECT_EQ(opened.at(0).at(0).toString(), Copy());
        } else {
            EXPECT_TRUE(order.empty()) << row.name;
        }
        EXPECT_EQ(UploadIds(), (std::vector<QString>{""})) << row.name << ": the copy is a new document";
        EXPECT_EQ(UploadPaths(), (std::vector<QString>{Copy()})) << row.name;
        ASSERT_EQ(Downloads(), 1u) << row.name;
        EXPECT_EQ(protocol->callsOf("downloadFile").at(0).fields.value(Social::ZarvelCloudProtocol::ID), "doc");
        // Ends the download this row started, so that the next row does not begin with one still
        // running.
        protocol->FinishLastDownload(RequestResult::Canceled);
    }
}

// A real save that meets the conflict: the box waits until the save has returned, so "Save as
// copy" closes the document (here its model goes at once) without pulling it from under the save.
TEST_F(ConflictTest, SaveAsCopyAfterARealSaveClosesTheDocumentOnlyOnceTheSaveHasReturned) {
    const std::string path = LocalPath("doc.pdf").toStdString();
    // The model has to open, change and save this file, so plain text bytes will not do. It takes
    // the path of the local copy, and the record in conflict therefore refers to it.
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteNumberCodedPdf(path, {{300, 400, 0}, {310, 400, 0}}));
    settings->autoSync = true;
    const auto registry = MakeRegistry();
    std::unique_ptr<PagesModel> model = OpenModel(registry, path);
    bool saving = false;
    bool closedWhileSaving = false;
    QObject::connect(model.get(), &PagesModel::DocumentSaved, controller.get(), &CloudFilesController::FileSaved);
    // The flag is sampled before the model is destroyed, since that destruction is the very thing
    // that must not happen inside a save.
    QObject::connect(controller.get(), &CloudFilesController::CloseFile, [&] {
        closedWhileSaving = saving;
        model.reset();
    });
    QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
    DialogScript script({Press(QMessageBox::Save), Choose(Copy())});
    // Gives the model a change to save.
    model->RotatePagesRequested({0}, true);
    Settle();
    // The flag is up only while WaitSave runs, so a close during the save would leave
    // closedWhileSaving true.
    saving = true;
    EXPECT_TRUE(WaitSave(*model));
    saving = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.Done() == 2u; }, 5000));
    EXPECT_FALSE(closedWhileSaving);
    EXPECT_EQ(model, nullptr) << "closed";
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), Copy());
    QFile copy(Copy());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().startsWith("%PDF")) << "the saved document";
    EXPECT_EQ(UploadPaths(), (std::vector<QString>{Copy()}));
}

TEST_F(ConflictTest, TheSaveDialogAsksAgainForItsOwnPathAndForAnExistingFile) {
    const QString taken = LocalPath("taken.pdf");
    WriteFile(taken, "someone else's");
    QString message;
    // The original's own path brings the dialog back without a word, the taken name only after a
    // message, and the empty path cancels. That makes three file dialogs among the five steps.
    DialogScript script({Press(QMessageBox::Save), Choose(LocalPath("doc.pdf")), Choose(taken), Note(&message),
                         Choose(QString())});
    controller->syncFiles({"doc"});
    // No waiting is needed here, because syncFiles has run all its dialogs by the time it returns.
    ASSERT_EQ(script.Done(), 5u);
    EXPECT_EQ(message, "A file with this name already exists. Choose another name.");
    EXPECT_EQ(suggested.size(), 3u);
    EXPECT_TRUE(UploadIds().empty()) << "a cancelled save dialog does nothing more";
    EXPECT_EQ(Downloads(), 0u);
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "someone else's");
    EXPECT_EQ(State("doc"), FileInfo::Error) << "the conflict stays";
}

TEST_F(ConflictTest, ACopyThatCannotBeWrittenSaysSo) {
    ASSERT_TRUE(QFile::remove(LocalPath("doc.pdf")));  // nothing to copy from
    QString message;
    // The missing source shows only after a name has been chosen, so the message comes third.
    DialogScript script({Press(QMessageBox::Save), Choose(Copy()), Note(&message)});
    controller->syncFiles({"doc"});
    ASSERT_EQ(script.Done(), 3u);
    EXPECT_EQ(message, "The copy could not be written.");
    EXPECT_TRUE(UploadIds().empty());
    // After a failed copy the cloud's version must not be fetched: it would replace local edits
    // that were saved nowhere else.
    EXPECT_EQ(Downloads(), 0u);
    EXPECT_FALSE(QFile::exists(Copy()));
}

// The file is as it was when the conflict arose, so the answer alone has to bring about the
// upload. The id "doc" makes it replace the cloud's version instead of adding a document.
TEST_F(ConflictTest, OverwriteUploadsUnderTheCloudIdAlthoughNothingChanged) {
    DialogScript script({Press(QMessageBox::Cancel)});
    controller->syncFiles({"doc"});
    ASSERT_EQ(script.Done(), 1u);
    EXPECT_EQ(UploadIds(), (std::vector<QString>{"doc"}));
    EXPECT_EQ(UploadPaths(), (std::vector<QString>{LocalPath("doc.pdf")}));
}

// QMessageBox gives Escape to its Cancel button unless another escape button is set. Cancel means
// Overwrite in this box, so an upload here would show that the default had taken over.
TEST_F(ConflictTest, ClosingTheBoxDecidesNothing) {
    DialogScript script({[](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }});
    controller->syncFiles({"doc"});
    ASSERT_EQ(script.Done(), 1u);
    EXPECT_TRUE(UploadIds().empty());
    EXPECT_EQ(Downloads(), 0u);
}

// A file name can hold markup. Shown as rich text, the tags would vanish and turn the name bold,
// so the box has to present them as characters.
TEST_F(ConflictTest, TheBoxNamesTheCloudFileAsPlainText) {
    controller->AddFiles({});
    AddConflict("bold", "cloud", "local", "<b>report</b>.pdf");

    QMessageBox* seen = nullptr;
    QString objectName, text, informative, overwrite, saveAsCopy, title;
    // Both formats start as AutoText, so PlainText can only have come from the box itself.
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat informativeFormat = Qt::AutoText;
    DialogScript script({[&](QWidget* dialog) {
        seen = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(seen, nullptr);
        objectName = seen->objectName();
        title = seen->windowTitle();
        text = seen->text();
        informative = seen->informativeText();
        format = seen->textFormat();
        // QMessageBox offers a getter for the format of its main text only. The informative text
        // sits in a label of its own, reached by the object name Qt gives it.
        auto* label = seen->findChild<QLabel*>("qt_msgbox_informativelabel");
        ASSERT_NE(label, nullptr);
        informativeFormat = label->textFormat();
        overwrite = seen->button(QMessageBox::Cancel)->text();
        saveAsCopy = seen->button(QMessageBox::Save)->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    }});
    controller->syncFiles({"bold"});
    ASSERT_EQ(script.Done(), 1u);
    EXPECT_EQ(objectName, "overwriteClooudFileDialog");
    EXPECT_EQ(title, " ");
    EXPECT_EQ(text, "Files synchronization error");
    EXPECT_EQ(informative,
              "<b>report</b>.pdf\nOverwrite the file in the Zarvel cloud or save it as a copy on the device?");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(informativeFormat, Qt::PlainText);
    EXPECT_EQ(overwrite, "Overwrite");
    EXPECT_EQ(saveAsCopy, "Save as copy");
}

TEST(MakeCopyFileName, TakesTheNextNumberOfTheFolder) {
    const Zarvel::Test::TempDir dir;
    struct Row {
        const char* file;
        std::vector<const char*> present;
        const char* copy;
    };
    // The number is one above the highest present, with case ignored: (1) and (3) give (4), and
    // the gap at 2 stays. A space before the bracket or a number before ".b" does not count, as it
    // has to follow the whole base name directly. In the last row the unpaired bracket is an
    // ordinary character, so (2) leads to (3) and the 7 of a different name is ignored.
    const std::vector<Row> rows{
        {"report.pdf", {}, "report(1).pdf"},
        {"report.pdf", {"report(1).pdf", "REPORT(3).PDF"}, "report(4).pdf"},
        {"report.pdf", {"report (2).pdf"}, "report(1).pdf"},
        {"a.b.pdf", {"a(5).b.pdf"}, "a.b(1).pdf"},
        {"invoice (copy.pdf", {"invoice (copy(2).pdf", "invoice Xcopy(7).pdf"}, "invoice (copy(3).pdf"},
    };
    int n = 0;
    for (const Row& row : rows) {
        // Each row gets a folder of its own, 0 to 4, so files from one row cannot raise the number
        // in another.
        const QString folder = dir.filePath(QString::number(n++));
        QDir().mkpath(folder);
        for (const char* name : row.present) {
            WriteFile(folder + "/" + name, "x");
        }
        EXPECT_EQ(CloudFilesController::MakeCopyFileName(folder + "/" + row.file), folder + "/" + row.copy) << row.file;
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
