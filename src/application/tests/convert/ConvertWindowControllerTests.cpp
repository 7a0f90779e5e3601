/*
 * Drives ConvertWindowController without a window and checks the state it exposes: combobox texts,
 * list rows, error messages and the progress status. File URLs are appended to the window's model;
 * ConvertFiles then gets a folder from the shared interactions object and hands the work to the
 * ConverterController. Tests end the resulting tasks by hand through Finish or an emitted Failed,
 * or emit the controller's signals directly, while the last test runs real converters. A test that
 * expects a conversion sets folderAnswer before ConvertFiles and lets the event loop run before it
 * reads a converter's task list.
 */
#include "ConvertControllerFixture.h"

#include <Converters/CloudController.h>
#include <Converters/Pictavo.h>
#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/UI/ConvertWindowController.h>
#include <TestSupport/PdfFixtures.h>
#include <Uniqora/Uniqora.h>

#include <QImage>

#include <unistd.h>

namespace Zarvel::PDF::Convertation::Testing {
namespace {

using UI::ConvertWindowController;

// The controller without its window: the show calls only append.
class WindowlessController : public ConvertWindowController {
public:
    using ConvertWindowController::AppendFiles;
    using ConvertWindowController::ConvertWindowController;
    void ShowWindow(QWidget*) override {}
    void ShowWindowAndAppendFiles(const QList<QUrl>& urls, QWidget*) override { AppendFiles(urls); }
    // The url is appended first and then registered with SetTempDoc; RemoveTempDoc later deletes
    // the files registered this way.
    void ShowWindowAndAppendTempFile(const QUrl& url, QWidget*) override {
        AppendFiles({url});
        SetTempDoc(url);
    }
};

// Binds a WindowlessController to the controller, statistics and interactions of the base fixture,
// so a test can act on either side, window or controller, and observe the other.
class ConvertWindowControllerTest : public ControllerTest {
protected:
    // Members are initialized before the constructor body runs, so window already exists here.
    // With the interactions object set, folder dialogs are answered from folderAnswer and logged
    // in folderRequests.
    ConvertWindowControllerTest() { window->SetInteractions(interactions); }

    // Writes a real PDF into the "in" folder and returns its local URL. The name is used as given,
    // so "a.PDF" keeps its upper-case suffix. A failed write is reported with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QUrl Pdf(const QString& name) {
        QDir().mkpath(dir.filePath("in"));
        const QString path = dir.filePath("in/" + name);
        EXPECT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(path.toStdString(), 1));
        return QUrl::fromLocalFile(path);
    }

    // The shared_ptr has a deleter that does nothing, because the base fixture keeps ownership of
    // the controller; a normal deleter would destroy it twice. As a member of the derived class,
    // window is destroyed before the base's controller, so the borrowed pointer stays valid for
    // the window's whole life.
    std::unique_ptr<WindowlessController> window = std::make_unique<WindowlessController>(
        nullptr, std::shared_ptr<ConverterController>(controller.get(), [](ConverterController*) {}), nullptr,
        statistics);
};

// Source and target restrict each other, both through the files in the list and through choices
// made while it is empty. Entries are looked up by text with indexOf, since the models change from
// step to step.
TEST_F(ConvertWindowControllerTest, ComboboxesFollowFilesAndChoices) {
    // A fresh controller shows the placeholders and every family.
    EXPECT_EQ(window->GetSourceComboboxText(), "Convert from");
    EXPECT_EQ(window->GetDestComboboxText(), "Convert to");
    EXPECT_EQ(window->GetSourceComboboxModel().size(), 10);

    // A chosen "Word" stays when a PDF comes first.
    window->HandleDestComboboxItemSelected(window->GetDestComboboxModel().indexOf("Word"));
    // Choosing "Word" as the target on an empty list is enough to settle the source on "PDF".
    EXPECT_EQ(window->GetSourceComboboxText(), "PDF");
    window->ShowWindowAndAppendFiles({Pdf("a.pdf")}, nullptr);
    EXPECT_EQ(window->GetSourceComboboxText(), "PDF");
    // With a PDF in the list the source model shrinks from ten entries to one, and PDF itself is
    // absent from the targets.
    EXPECT_EQ(window->GetSourceComboboxModel(), QStringList{"PDF"});
    EXPECT_EQ(window->GetDestComboboxText(), "Word");
    EXPECT_EQ(window->GetDestComboboxModel(),
              (QStringList{"Word", "JPEG", "PNG", "BMP", "EPUB", "HTML", "TXT"}));
    window->model()->clear();

    // Each batch is added in turn; the fit test reads the family shown before the batch.
    struct Case {
        // Each inner list is one append call. {{"a.docx"}, {"b.xlsx"}} therefore makes two calls:
        // the first shows "Word", and the second turns it into "Different formats". A .tif
        // followed by a .png stays in one family, so that row is not mixed.
        std::vector<QStringList> batches;
        QString source, target;
    };
    const std::vector<Case> cases = {
        {{{"a.docx"}, {"b.xlsx"}}, "Different formats", "PDF"},
        {{{"a.docx"}}, "Word", "PDF"},
        {{{"a.djv"}}, "DJVU", "PDF"},
        {{{"a.tif"}, {"b.png"}}, "JPEG, PNG, BMP, TIFF", "PDF"},
        {{{"a.PDF"}}, "PDF", "Convert to"},
    };
    for (const Case& c : cases) {
        for (const QStringList& batch : c.batches) {
            QList<QUrl> urls;
            // endsWith is case-sensitive by default, so only "a.PDF" gets a real PDF written by
            // Pdf; the other names go through Input.
            for (const QString& name : batch)
                urls << (name.endsWith("PDF") ? Pdf(name) : Input(name));
            window->ShowWindowAndAppendFiles(urls, nullptr);
        }
        EXPECT_EQ(window->GetSourceComboboxText(), c.source) << c.source.toStdString();
        EXPECT_EQ(window->GetDestComboboxText(), c.target) << c.source.toStdString();
        // The list must be empty before the next case, or its files would mix with those of this
        // one.
        window->model()->clear();
    }

    // With "Word" shown, a PDF makes the list mixed.
    window->ShowWindowAndAppendFiles({Input("w.docx")}, nullptr);
    window->ShowWindowAndAppendFiles({Pdf("p.pdf")}, nullptr);
    EXPECT_EQ(window->GetSourceComboboxText(), "Different formats");
    // A mixed list leaves PDF as the only target, even though the list holds a PDF itself.
    EXPECT_EQ(window->GetDestComboboxModel(), QStringList{"PDF"});
    window->model()->clear();

    // Unlike "Word" above, the target "PDF" does not settle the source: several families lead to
    // it, so the placeholder returns.
    window->HandleDestComboboxItemSelected(window->GetDestComboboxModel().indexOf("PDF"));
    EXPECT_EQ(window->GetSourceComboboxText(), "Convert from");
    window->HandleSourceComboboxItemSelected(window->GetSourceComboboxModel().indexOf("Excel"));
    EXPECT_EQ(window->GetDestComboboxText(), "PDF");
    window->model()->clear();
    // The target was "PDF" after the choice of Excel. PDF is not offered as a target for PDF, so
    // the choice falls back to the placeholder and the seven targets listed above are offered.
    window->HandleSourceComboboxItemSelected(window->GetSourceComboboxModel().indexOf("PDF"));
    EXPECT_EQ(window->GetDestComboboxText(), "Convert to");
    EXPECT_EQ(window->GetDestComboboxModel().size(), 7);
}

TEST_F(ConvertWindowControllerTest, AdmissionSkipsReportsAndRecordsTheAddingMethod) {
    QSignalSpy errors(window.get(), &ConvertWindowController::showErrorMessage);
    QSignalSpy added(window.get(), &ConvertWindowController::FilesAdded);

    // Only unsupported or missing files onto an empty list: nothing added, and what cannot be
    // converted is named.
    window->AppendFilesByDrag({Input("a.gif"), Input("b.xyz"), QUrl::fromLocalFile(dir.path() + "/missing.pdf")});
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_EQ(added.count(), 0);
    ASSERT_EQ(errors.count(), 1);
    // Both unsupported names share one message, in the order they were dropped; missing.pdf is
    // left out of it.
    EXPECT_EQ(errors.at(0).at(0).toString(), "Cannot add a.gif, b.xyz: this format cannot be converted.");
    errors.clear();

    // These two names lie on either side of the shortening: 36 + 4 = 40 characters are shown
    // whole, while 43 + 4 = 47 are cut to the beginning, "..." and the suffix. The check uses
    // contains, so it requires at least 30 of the 43 letters before "...pdf". Both files are
    // refused, with one message each.
    const QString longName = QString(43, 'n') + ".pdf";  // 47 characters
    const QString exactName = QString(36, 'e') + ".pdf";  // 40 characters
    window->AppendFilesByDrag({Input(longName), Input(exactName)});
    ASSERT_EQ(errors.count(), 2);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains(QString(30, 'n') + "...pdf"));
    EXPECT_TRUE(errors.at(1).at(0).toString().contains(exactName));
    EXPECT_EQ(window->model()->rowCount(), 0);

    const QUrl pdf = Pdf("good.PDF");
    // The same URL twice gives two rows, so duplicates are kept, and FilesAdded is emitted once
    // for the call rather than once per file. The upper-case suffix is accepted.
    window->AppendFilesByFileExplorer({pdf, pdf});
    EXPECT_EQ(window->model()->rowCount(), 2);
    EXPECT_EQ(added.count(), 1);
    // The first drop of unsupported files met an empty list and emitted no FilesAdded; here the
    // list already holds two rows.
    window->AppendFilesByDrag({Input("b.gif")});
    EXPECT_EQ(added.count(), 2);  // again, though nothing was added

    // OpenDocument files are Word, Excel and PPT files; the office converter takes them.
    window->model()->clear();
    for (const auto& [name, family] : {std::pair{"notes.odt", "Word"}, std::pair{"sheet.ods", "Excel"},
                                        std::pair{"slides.odp", "PPT"}}) {
        // Without this the second name would join the first and the source would read "Different
        // formats" instead of its own family.
        window->model()->clear();
        window->AppendFiles({Input(name)});
        EXPECT_EQ(window->model()->rowCount(), 1) << name;
        EXPECT_EQ(window->GetSourceComboboxText(), family) << name;
    }
}

// The unreadable file comes first in the call, so the test also shows that a refused file does not
// stop the ones after it.
TEST_F(ConvertWindowControllerTest, AFileItsUserMayNotReadIsNotCalledBroken) {
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    const QUrl good = Input("good.png"), unreadable = Input("private.png");
    // setPermissions replaces the whole set, so the owner keeps write access and loses read
    // access. The file still exists, which separates this case from a missing one.
    ASSERT_TRUE(QFile::setPermissions(unreadable.toLocalFile(), QFileDevice::WriteOwner));
    QSignalSpy errors(window.get(), &ConvertWindowController::showErrorMessage);
    window->AppendFiles({unreadable, good});
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "Cannot add file: private.png.\nYou have no permission to read it.");
    EXPECT_EQ(window->model()->GetUrls(), QList<QUrl>{good});
}

TEST_F(ConvertWindowControllerTest, ADamagedFileIsNamedAndTheOthersConvert) {
    QSignalSpy errors(window.get(), &ConvertWindowController::showErrorMessage);
    // The content is 3000 equal bytes: not empty, but without the signature every PNG starts with.
    // The reason given is therefore "not a PNG image" and not "The file is empty."
    const QUrl damaged = QUrl::fromLocalFile(dir.writeFile("in/holiday.png", QByteArray(3000, '\x5a')));
    const QUrl good = Input("good.png"), other = Input("other.png");
    // The damaged file sits between two good ones, so the model check below covers files both
    // before and after it, and their order.
    window->AppendFiles({good, damaged, other});
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
              "Cannot add file: holiday.png.\nFile possibly may be broken.\nThe file is not a PNG image.");
    EXPECT_EQ(window->model()->GetUrls(), (QList<QUrl>{good, other}));

    interactions->folderAnswer = out;
    window->ConvertFiles(false);
    // The task list is read only after the event loop has run once.
    QCoreApplication::processEvents();
    ASSERT_EQ(images->tasks.size(), 2u);
    Finish(*images, good.toLocalFile());
    // One of two tasks has ended, so the job is still running; it ends with the second.
    EXPECT_TRUE(window->IsConvertationRunning());
    Finish(*images, other.toLocalFile());
    EXPECT_FALSE(window->IsConvertationRunning());
    EXPECT_EQ(window->GetProgressStatus(), "FileConverted");
    // The single message is still the one from adding the files; the conversion itself adds none.
    EXPECT_EQ(errors.count(), 1);
}

TEST_F(ConvertWindowControllerTest, AFailedFileKeepsItsRowAndTheWindowFollowsTheEnd) {
    QSignalSpy errors(window.get(), &ConvertWindowController::showErrorMessage);
    interactions->folderAnswer = out;
    const QUrl good = Input("good.png"), bad = Input("bad.png");
    window->AppendFiles({good, bad});
    window->ConvertFiles(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(images->tasks.size(), 2u);
    Finish(*images, good.toLocalFile());
    // The file was spoilt after it was added: the converter finds it so.
    QFile::resize(bad.toLocalFile(), 0);
    // The signal carries just the path and InvalidSource, yet the message expected below ends with
    // "The file is empty." The file must therefore be truncated before this emit.
    emit images->Failed(bad.toLocalFile(), AbstractConverter::InvalidSource);
    EXPECT_FALSE(window->IsConvertationRunning());
    EXPECT_TRUE(window->HasConvertedFiles());
    EXPECT_EQ(window->GetProgressStatus(), "1 of 2 files converted.\nNot converted: bad.png");
    // The converted file has left the list, and the failed one keeps its row.
    EXPECT_EQ(window->model()->GetUrls(), QList<QUrl>{bad});
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "Convertation of bad.png failed.\nThe file is empty.");

    // A service that is not available ends a request of several files at once.
    window->model()->clear();
    remote->available = false;
    window->AppendFiles({Input("a.docx"), Input("b.docx"), Input("c.docx")});
    errors.clear();
    // Records whether a job was running at the moment of each message. Comparing with {false}
    // checks two things at once: three files produce exactly one message, and the job has already
    // ended when it is sent.
    std::vector<bool> runningWhenTold;
    QObject::connect(window.get(), &ConvertWindowController::showErrorMessage, window.get(),
                     [&] { runningWhenTold.push_back(window->IsConvertationRunning()); });
    window->ConvertFiles(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(runningWhenTold, std::vector<bool>{false});
    EXPECT_FALSE(window->HasConvertedFiles());
    // Nothing was converted, so all three rows stay.
    EXPECT_EQ(window->model()->rowCount(), 3);
}

// The progress box ends a job with "Conversion finished." only when every file converted;
// otherwise it says how many did and names those that did not, in the list's order, whatever
// order their ends came in.
TEST_F(ConvertWindowControllerTest, AJobEndsSayingHowManyFilesConvertedAndWhichDidNot) {
    interactions->folderAnswer = out;
    const struct {
        // Failures are emitted in this order. The last case fails c.docx before a.docx, yet its
        // status names a.docx first, as the list does; 3 files less 2 failures gives "1 of 3".
        QStringList failing;
        QString status;
    } cases[] = {
        {{}, "FileConverted"},
        {{"b.docx"}, "2 of 3 files converted.\nNot converted: b.docx"},
        {{"c.docx", "a.docx"}, "1 of 3 files converted.\nNot converted: a.docx, c.docx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing.join(", ").toStdString());
        window->model()->clear();
        // The converter is shared by all cases, so tasks left from the previous one would spoil
        // the count of three below.
        remote->tasks.clear();
        window->AppendFiles({Input("a.docx"), Input("b.docx"), Input("c.docx")});
        window->ConvertFiles(false);
        QCoreApplication::processEvents();
        ASSERT_EQ(remote->tasks.size(), 3u);
        for (const QString& name : c.failing)
            emit remote->Failed(Input(name).toLocalFile(), AbstractConverter::ConversionFailed);
        // The literals are const char*, so each is converted to a QString of its own here.
        // Successes follow the failures, which means every case ends its job with a finished file.
        for (const QString name : {"a.docx", "b.docx", "c.docx"}) {
            if (!c.failing.contains(name))
                Finish(*remote, Input(name).toLocalFile());
        }
        EXPECT_FALSE(window->IsConvertationRunning());
        EXPECT_EQ(window->GetProgressStatus(), c.status);
    }
}

TEST_F(ConvertWindowControllerTest, ConvertFilesAsksForAFolderAndHandsOverTheTarget) {
    QSignalSpy errors(window.get(), &ConvertWindowController::showErrorMessage);
    QSignalSpy requested(controller.get(), &ConverterController::ConvertFilesRequested);
    const QUrl first = Input("a.docx");
    window->ShowWindowAndAppendFiles({first}, nullptr);
    // Appending a .docx has already selected PDF, so the placeholder is put back by hand to get a
    // call without a target.
    window->SetDestComboboxText("Convert to");
    window->ConvertFiles(false);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "Invalid extension for convertation.");

    window->SetDestComboboxText("PDF");
    // folderAnswer has not been set yet, which acts as a dismissed dialog.
    window->ConvertFiles(true);  // cancelled dialog
    // Lets queued work run first, so that a late request would still be counted in the check for
    // zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(requested.count(), 0);
    // Two calls but one request: the call without a target failed before any folder was asked for.
    ASSERT_EQ(interactions->folderRequests.size(), 1);
    // A logged request is the dialog title and the starting folder joined by "|". The starting
    // folder is that of the first file, in canonical form, so symbolic links in the temporary path
    // must be resolved for the comparison.
    EXPECT_EQ(interactions->folderRequests.at(0),
              "Convert to directory|" + QFileInfo(first.toLocalFile()).absoluteDir().canonicalPath());

    interactions->folderAnswer = out;
    window->ConvertFiles(true);
    ASSERT_EQ(requested.count(), 1);
    // Arguments 1 to 3 of the request are the target text, the chosen folder and the flag given to
    // ConvertFiles.
    EXPECT_EQ(requested.at(0).at(1).toString(), "PDF");
    EXPECT_EQ(requested.at(0).at(2).toUrl(), QUrl::fromLocalFile(out));
    EXPECT_TRUE(requested.at(0).at(3).toBool());
    EXPECT_TRUE(window->IsConvertationRunning());
    EXPECT_EQ(window->GetProgressStatus(), "ConvertationStarted");
}

TEST_F(ConvertWindowControllerTest, ATemporaryDocumentStartsTheDialogInTheDocumentsFolderAndIsRemoved) {
    const QUrl one = Input("tab1.docx");
    const QUrl two = Input("tab2.docx");
    window->ShowWindowAndAppendTempFile(one, nullptr);
    // A second temporary document does not replace the first: both are remembered, and both are
    // gone after RemoveTempDoc.
    window->ShowWindowAndAppendTempFile(two, nullptr);
    // No folder answer is set, so this call only logs the dialog request.
    window->ConvertFiles(false);
    ASSERT_EQ(interactions->folderRequests.size(), 1);
    // Checks only that the dialog does not start in the temporary document's own folder, where an
    // ordinary file would make it start.
    EXPECT_FALSE(interactions->folderRequests.at(0).endsWith(QFileInfo(one.toLocalFile()).absolutePath()));
    window->RemoveTempDoc();
    EXPECT_FALSE(QFile::exists(one.toLocalFile()));
    EXPECT_FALSE(QFile::exists(two.toLocalFile()));
}

TEST_F(ConvertWindowControllerTest, SignalsBecomeStatusesAndMessages) {
    QSignalSpy errors(window.get(), &ConvertWindowController::showErrorMessage);
    // A short interval lets the heavy-file status appear well within the 2000 ms wait below.
    window->SetHeavyFileInterval(20);
    const QUrl a = Input("a.docx");
    const QUrl b = Input("b.docx");
    window->ShowWindowAndAppendFiles({a, b}, nullptr);
    emit controller->FileConvertationProgress(a, 10);
    // Progress of one file out of two does not change the status; it appears once b has reported
    // as well.
    EXPECT_EQ(window->GetProgressStatus(), "");
    emit controller->FileConvertationProgress(b, 10);
    EXPECT_EQ(window->GetProgressStatus(), "FileConvertationProgress");
    // Created after the progress status was set, so the wait reacts to the next change, which
    // comes from elapsed time and not from another signal.
    QSignalSpy status(window.get(), &ConvertWindowController::progressStatusChanged);
    ASSERT_TRUE(status.wait(2000));
    EXPECT_EQ(window->GetProgressStatus(), "HeavyFileDownloadProgress");

    emit controller->FileDownloadProgress(a, 10);
    emit controller->FileDownloadProgress(b, 10);
    EXPECT_EQ(window->GetProgressStatus(), "FileDownloadProgress");

    struct Case {
        // The emit is wrapped in a function so that it runs inside the loop, after the spy has
        // been cleared, and each message can be matched to its own signal.
        std::function<void()> emitIt;
        QString message;
    };
    const std::vector<Case> cases = {
        {[&] { emit controller->Failed(QUrl::fromLocalFile("/x/my file.pdf")); }, "Convertation of my file.pdf failed"},
        {[&] { emit controller->FileInvalidOrEncrypted(a); },
         "Invalid extension for convertation a.docx failed.\nFile encrypted or invalid."},
        {[&] { emit controller->FileTooComplex(QUrl::fromLocalFile("/x/deep page.html")); },
         "Convertation of deep page.html failed.\nThe file is too large or too complex to convert."},
        {[&] { emit controller->NotEnoughDiskSpace(QUrl::fromLocalFile("/x/big scan.pdf")); },
         "Not enough disk space to convert big scan.pdf"},
        {[&] { emit controller->InvalidExtension(); }, "Invalid extension for convertation."},
        {[&] { emit controller->ConvertServiceUnavailable(); }, "Service not available now."},
        {[&] { emit controller->FailedToMergeFiles({a}); }, "Failed to merge files."},
        {[&] { emit controller->UnsupportedFormat(QUrl::fromLocalFile("/x/report.docx")); },
         "Cannot convert report.docx: the converter for this format is not installed on this computer."},
    };
    for (const Case& c : cases) {
        errors.clear();
        c.emitIt();
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toString(), c.message);
    }

    // Nothing runs, so the result finishes the job and empties the list (none of the files that
    // failed is listed); the end names those files all the same.
    const QUrl result = QUrl::fromLocalFile(out + "/a.pdf");
    emit controller->ConvertationFinished(a, result);
    // Four files outside the list failed and a.docx converted, which makes 1 of 5. a.docx was also
    // reported as invalid and in a failed merge, but its later result counts and it is not named.
    // b.docx neither finished nor failed, so it is not counted. The unlisted names appear in
    // alphabetical order.
    EXPECT_EQ(window->GetProgressStatus(), "1 of 5 files converted.\nNot converted: big scan.pdf, deep page.html, "
                                           "my file.pdf, report.docx");
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_EQ(window->GetSourceComboboxText(), "Convert from");
}

TEST_F(ConvertWindowControllerTest, OpenConvertedFilesOpensPdfsOrShowsTheFile) {
    QSignalSpy open(window.get(), &ConvertWindowController::OpenDocuments);
    window->OpenConvertedFiles();  // none: only logged
    EXPECT_EQ(open.count(), 0);

    const QUrl a = Input("a.docx");
    window->ShowWindowAndAppendFiles({a}, nullptr);
    const QList<QUrl> pages = {QUrl::fromLocalFile(out + "/a1.png"), QUrl::fromLocalFile(out + "/a2.png")};
    emit controller->ImageConvertationFinished(a, pages);
    window->OpenConvertedFiles();
    EXPECT_EQ(open.count(), 0);
    // Of the two pages only the first is shown, and since it is not a PDF no OpenDocuments signal
    // is sent.
    EXPECT_EQ(interactions->shownFiles, QStringList{out + "/a1.png"});
}

TEST_F(ConvertWindowControllerTest, APdfFirstResultOpensEveryResult) {
    QSignalSpy open(window.get(), &ConvertWindowController::OpenDocuments);
    const QUrl a = Input("a.docx");
    window->ShowWindowAndAppendFiles({a}, nullptr);
    // The upper-case suffix checks that the result is recognized as a PDF whatever its case.
    const QUrl result = QUrl::fromLocalFile(out + "/a.PDF");
    // MergeFinished carries only the result and no source file, and that is enough for
    // OpenConvertedFiles.
    emit controller->MergeFinished(result);
    window->OpenConvertedFiles();
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{result});
}

// The real local converters on a machine without LibreOffice: the document is named in a
// message and the picture beside it still becomes a PDF.
TEST_F(ConvertWindowControllerTest, WithoutTheOfficeProgramTheDocumentIsNamedAndAPictureStillConverts) {
    Converter::CloudController::Options missing;
    // This path lies inside the test's own folder and nothing creates it, so the outcome does not
    // depend on whether the machine has an office program.
    missing.soffice = dir.filePath("not-installed/soffice");
    auto office = std::make_shared<Converter::CloudController>(std::make_shared<Uniqora>(), missing);
    auto pictures = std::make_shared<Converter::Pictavo>(registry);
    ConverterController local(registry, statistics, office, pictures, merger);
    // local lives on the stack, hence the deleter that does nothing. convert is declared after it
    // and so destroyed first; swapping the two would leave the window with a dangling controller.
    WindowlessController convert(nullptr, std::shared_ptr<ConverterController>(&local, [](ConverterController*) {}),
                                 nullptr, statistics);
    convert.SetInteractions(interactions);
    interactions->folderAnswer = out;
    const QUrl report = Input("report.docx");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString scan = dir.filePath("in/scan.png");
    // A real converter reads this file, so it has to be a valid image.
    ASSERT_TRUE(picture.save(scan, "PNG"));
    convert.ShowWindowAndAppendFiles({report, QUrl::fromLocalFile(scan)}, nullptr);
    ASSERT_EQ(convert.model()->rowCount(), 2);
    EXPECT_EQ(convert.GetDestComboboxText(), "PDF");

    // Both spies must exist before ConvertFiles, since a signal sent during that call would
    // otherwise be lost.
    QSignalSpy errors(&convert, &ConvertWindowController::showErrorMessage);
    QSignalSpy finished(&local, &ConverterController::ConvertationFinished);
    convert.ConvertFiles(false);
    // QSignalSpy::wait only notices signals that arrive while it waits, so an earlier result is
    // checked for first.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
              "Cannot convert report.docx: the converter for this format is not installed on this computer.");
    EXPECT_EQ(finished.at(0).at(0).toUrl(), QUrl::fromLocalFile(scan));
    EXPECT_TRUE(QFile::exists(finished.at(0).at(1).toUrl().toLocalFile()));
    // The spy can see the result before the window has closed the job, so the end is polled for up
    // to 5 seconds while events are processed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !convert.IsConvertationRunning(); }, 5000));
}

}  // namespace
}  // namespace Zarvel::PDF::Convertation::Testing
