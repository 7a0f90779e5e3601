/*
 * Tests how the conversion controller turns a request into converter and merger tasks, and their
 * reports back into its own signals, saved files and statistics. A request is queued, so nothing
 * starts until the event loop runs; Convert in the fixture does both steps. The scripted
 * converters then hold their tasks until a test calls Finish or emits a report itself, which lets
 * it choose the order of results, failures and cancels. Signal spies are set up before the step
 * they watch, as they see only later signals. What was saved is then checked by path, and in
 * places by content.
 */
#include "ConvertControllerFixture.h"

#include <TestSupport/LogCapture.h>
#include <TestSupport/PdfFixtures.h>

#include <QStandardPaths>

namespace Zarvel::PDF::Convertation::Testing {
namespace {

namespace Fx = Zarvel::Test::Fixtures;
using Single = QOverload<const QString&, const QString&, AbstractConverter::ResultOptions>;
using List = QOverload<const QString&, const QStringList&, AbstractConverter::ResultOptions>;

// Spies hand over signal arguments as QVariant; this gets the local path out of one that holds a
// URL.
QString Local(const QVariant& url) { return url.toUrl().toLocalFile(); }

// Each row gives the target as the user names it, the source, and the format the converter should
// be asked for: TIFF becomes tif and JPEG becomes jpg. A row without a converter is a request that
// must be turned down, either because the name is unknown or because no converter takes that
// source to that target, as with a PNG to TIFF.
TEST_F(ControllerTest, TargetNamesPickTheExtensionInAnyCase) {
    const struct {
        const char* name;
        const char* source;
        const char* format;  // empty: InvalidExtension
        Zarvel::Test::ScriptedConverter* converter;
    } cases[] = {{"Word", "a.pdf", "docx", remote.get()}, {"WORD", "b.pdf", "docx", remote.get()},
                 {"TIFF", "c.png", "", nullptr},             {"TIFF", "d.pdf", "tif", images.get()},
                 {"JPEG", "e.pdf", "jpg", images.get()},     {"rtf", "f.pdf", "", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.source);
        QSignalSpy invalid(controller.get(), &ConverterController::InvalidExtension);
        QSignalSpy unsupported(controller.get(), &ConverterController::UnsupportedFormat);
        // Tasks pile up over the rows, so a refusal is shown by an unchanged total and an accepted
        // row by the newest task.
        const size_t before = remote->tasks.size() + images->tasks.size();
        Convert({Input(c.source)}, c.name, Out());
        if (!c.converter) {
            // Either signal will do, but exactly one of the two must come.
            EXPECT_EQ(invalid.count() + unsupported.count(), 1);
            EXPECT_EQ(remote->tasks.size() + images->tasks.size(), before);
            continue;
        }
        ASSERT_EQ(c.converter->tasks.empty(), false);
        EXPECT_EQ(c.converter->tasks.back().format, c.format);
    }
}

TEST_F(ControllerTest, SavePathsLieInTheDestinationOrTheDocumentsFolder) {
    QSignalSpy finished(controller.get(), &ConverterController::ConvertationFinished);
    const QUrl report = Input("report.docx");
    Convert({report}, "pdf", Out());
    Finish(*remote, report.toLocalFile());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toUrl(), report);
    // The target extension is added to the full source name, not put in place of the old one, so
    // report.docx and report.txt would not compete for one result name.
    EXPECT_EQ(Local(finished[0][1]), out + "/report.docx.pdf");
    EXPECT_FALSE(controller->ConvertationInProgress());

    // An empty destination is logged as an error but does not stop the conversion: the result goes
    // to the user's Documents folder. That folder may not exist on a test machine, so it is made
    // first.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    Zarvel::Test::LogCapture log;
    const QUrl notes = Input("notes.txt");
    Convert({notes}, "pdf", QUrl());
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, " destination directory to convertation is empty!"));
    Finish(*remote, notes.toLocalFile());
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(Local(finished[1][1]), documents + "/notes.txt.pdf");
    // This result lies in the Documents folder and not in the fixture's output folder, so the test
    // removes it itself.
    QFile::remove(documents + "/notes.txt.pdf");
}

TEST_F(ControllerTest, PdfToPdfGoesToTheRemoteWhenItClaimsItElseToTheCopier) {
    const QString pdf = dir.filePath("in/plain.pdf");
    QDir().mkpath(dir.filePath("in"));
    ASSERT_TRUE(Fx::WriteNumberedPdf(pdf.toStdString(), 1));
    QSignalSpy finished(controller.get(), &ConverterController::ConvertationFinished);
    Convert({QUrl::fromLocalFile(pdf)}, "PDF", Out());
    // Neither scripted converter offers PDF to PDF at first, so the controller copies the file
    // itself. The result is there as soon as the queued request has run, without a call to Finish,
    // and is equal byte for byte.
    EXPECT_TRUE(remote->tasks.empty());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(Local(finished[0][1]), out + "/plain.pdf.pdf");
    EXPECT_EQ(Fx::ReadBytes(pdf.toStdString()), Fx::ReadBytes((out + "/plain.pdf.pdf").toStdString()));

    // The offered formats are looked up again for each request, so changing the map between
    // requests is enough to move the work to the remote and, below, back to the copy.
    remote->formats["pdf"] << "pdf";
    Convert({QUrl::fromLocalFile(pdf)}, "pdf", Out());
    ASSERT_EQ(remote->tasks.size(), 1u);
    EXPECT_EQ(remote->tasks[0].format, "pdf");

    // A copy that fails is a failure, not a success.
    remote->formats["pdf"].removeAll("pdf");
    QSignalSpy failed(controller.get(), &ConverterController::Failed);
    Convert({QUrl::fromLocalFile(dir.filePath("in/missing.pdf"))}, "pdf", Out());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toUrl().fileName(), "missing.pdf");
}

TEST_F(ControllerTest, TheSameFileTwiceIsOneTaskAndTheRequestIsQueued) {
    const QUrl file = Input("twice.docx");
    Zarvel::Test::LogCapture log;
    const int verbosity = FLAGS_v;
    // Raised so that verbose messages reach the log capture, and put back as soon as the queued
    // request has run.
    FLAGS_v = 30;
    // Called directly because Convert would also run the event loop, and the state before the
    // request starts is what matters here.
    controller->ConvertFiles({file, file}, "pdf", Out(), false);
    EXPECT_FALSE(controller->ConvertationInProgress());
    EXPECT_TRUE(remote->tasks.empty());
    QCoreApplication::processEvents();
    FLAGS_v = verbosity;
    EXPECT_EQ(remote->tasks.size(), 1u);
    EXPECT_TRUE(log.contains(" try to add existing task : " + file.toLocalFile().toStdString()));
    EXPECT_TRUE(controller->ConvertationInProgress());
}

TEST_F(ControllerTest, MergingBeforeConversionConvertsOnePrivateMergedFile) {
    const QUrl a = Input("a.docx"), b = Input("b.png");
    Convert({a, b}, "word", Out(), true);
    ASSERT_EQ(merger->tasks.size(), 1u);
    EXPECT_TRUE(merger->tasks[0].output.empty());
    ASSERT_EQ(merger->tasks[0].files.size(), 2u);
    // The merged PDF is the only file, and the remote converts it to Word.
    ASSERT_EQ(remote->tasks.size(), 1u);
    const QString merged = remote->tasks[0].source;
    // The scripted merger names its file merged.pdf, so this name is the controller's doing: the
    // base name of the first input, then _merged. It also decides the name of the final result.
    EXPECT_EQ(QFileInfo(merged).fileName(), "a_merged.pdf");
    EXPECT_TRUE(merged.startsWith(merger->dir.path()));
    EXPECT_EQ(remote->tasks[0].format, "docx");
    QSignalSpy finished(controller.get(), &ConverterController::ConvertationFinished);
    Finish(*remote, merged);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(Local(finished[0][1]), out + "/a_merged.pdf.docx");

    QSignalSpy failed(controller.get(), &ConverterController::FailedToMergeFiles);
    // Without a merged file there is nothing to convert. The signal carries the complete list of
    // inputs, and the remote's count stays at the one task from before.
    merger->fail = true;
    Convert({a, b}, "word", Out(), true);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].value<QList<QUrl>>(), (QList<QUrl>{a, b}));
    EXPECT_EQ(remote->tasks.size(), 1u);

    // An input too large or too complex for the merge is named with that reason alone.
    QSignalSpy tooComplex(controller.get(), &ConverterController::FileTooComplex);
    merger->tooComplex = true;
    Convert({a, b}, "word", Out(), true);
    ASSERT_EQ(tooComplex.count(), 1);
    // The scripted merger blames its last input, which is b. The count of general merge failures
    // must stay at one, from the previous request.
    EXPECT_EQ(tooComplex[0][0].toUrl(), b);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(remote->tasks.size(), 1u);
}

// The merge before the conversion goes on while the event loop runs: the request counts as
// running meanwhile, and a cancel stops the merge before anything is converted.
TEST_F(ControllerTest, AMergeBeforeConversionRunsOnTheEventLoopAndIsCancelled) {
    const QUrl a = Input("a.docx"), b = Input("b.png");
    controller->ConvertFiles({a, b}, "word", Out(), true);
    // Delivers only the events posted to the controller. That starts the request and with it the
    // merge, while the merger's answer, posted to an object of its own, stays in the queue.
    // Running the whole event loop could let the merge finish before the cancel.
    QCoreApplication::sendPostedEvents(controller.get());
    ASSERT_EQ(merger->tasks.size(), 1u);
    EXPECT_TRUE(controller->ConvertationInProgress()) << "the merge runs";
    EXPECT_TRUE(remote->tasks.empty());
    controller->CancelConvertation();
    EXPECT_EQ(merger->cancels, 1);
    EXPECT_FALSE(controller->ConvertationInProgress());
    // The merger's answer is still queued and comes up now, after the cancel.
    Settle();
    EXPECT_TRUE(remote->tasks.empty()) << "nothing is converted after the cancel";
}

TEST_F(ControllerTest, MergingToPdfSavesTheMergeAtTheFirstConvertedFilesPath) {
    const QUrl a = Input("a.docx"), b = Input("b.docx"), c = Input("c.txt");
    // Takes the name that the merged result would get, so the merge has to be saved under another
    // one.
    dir.writeFile("out/b.docx.pdf", "the user's own");
    QSignalSpy mergeFinished(controller.get(), &ConverterController::MergeFinished);
    QSignalSpy single(controller.get(), &ConverterController::ConvertationFinished);
    QSignalSpy failed(controller.get(), &ConverterController::Failed);
    Convert({a, b, c}, "pdf", Out(), true);
    ASSERT_EQ(remote->tasks.size(), 3u);
    for (const auto& task : remote->tasks)
        EXPECT_TRUE(std::any_cast<bool>(task.options.at("leave_in_temp")));
    // The first file fails, so only b and c are left to merge, and the result is named after b,
    // the first file that did convert. The merge starts once the last of the three has reported.
    emit remote->Failed(a.toLocalFile(), AbstractConverter::ConversionFailed);
    Finish(*remote, b.toLocalFile());
    Finish(*remote, c.toLocalFile());
    ASSERT_EQ(merger->tasks.size(), 1u);
    ASSERT_EQ(merger->tasks[0].files.size(), 2u);
    EXPECT_TRUE(merger->tasks[0].output.empty()) << "never over one of its inputs";
    ASSERT_EQ(mergeFinished.count(), 1);
    // b.docx.pdf is taken, so a number goes in before the last extension and the existing file
    // keeps its content.
    EXPECT_EQ(Local(mergeFinished[0][0]), out + "/b.docx(1).pdf");
    EXPECT_EQ(Fx::ReadBytes((out + "/b.docx.pdf").toStdString()), "the user's own");
    EXPECT_EQ(single.count() + failed.count(), 0) << "no per-file signal in merge mode";
    for (const auto& file : merger->tasks[0].files)
        EXPECT_FALSE(file.path.exists()) << "converted parts go after the merge";
}

// The converted parts wait in a temporary place for the merge. When it fails, they are saved under
// the names they would have had without merging, in the order of the request, and the merge
// failure is reported once on top.
TEST_F(ControllerTest, AFailedMergeStillDeliversEveryConvertedPdf) {
    const QUrl a = Input("a.docx"), b = Input("b.txt");
    merger->fail = true;
    QSignalSpy single(controller.get(), &ConverterController::ConvertationFinished);
    QSignalSpy failed(controller.get(), &ConverterController::FailedToMergeFiles);
    Convert({a, b}, "pdf", Out(), true);
    Finish(*remote, a.toLocalFile());
    Finish(*remote, b.toLocalFile());
    ASSERT_EQ(single.count(), 2);
    EXPECT_EQ(Local(single[0][1]), out + "/a.docx.pdf");
    EXPECT_EQ(Local(single[1][1]), out + "/b.txt.pdf");
    EXPECT_EQ(Fx::ReadBytes((out + "/a.docx.pdf").toStdString()), "converted");
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(ControllerTest, AnEarlierRequestNeverFillsALaterMergesSlot) {
    const QUrl early = Input("early.docx"), b = Input("b.docx"), c = Input("c.docx");
    Convert({early}, "pdf", Out());
    QSignalSpy single(controller.get(), &ConverterController::ConvertationFinished);
    QSignalSpy merged(controller.get(), &ConverterController::MergeFinished);
    Convert({b, c}, "pdf", Out(), true);
    // This result belongs to the first request, which is still open while the merge waits for b
    // and c. It must be reported by itself. If it counted as one of the merge's two parts, the
    // merge could start without c.
    Finish(*remote, early.toLocalFile());
    ASSERT_EQ(single.count(), 1);
    EXPECT_EQ(single[0][0].toUrl(), early);
    Finish(*remote, b.toLocalFile());
    Finish(*remote, c.toLocalFile());
    ASSERT_EQ(merger->tasks.size(), 1u);
    EXPECT_EQ(merger->tasks[0].files.size(), 2u);
    EXPECT_EQ(merged.count(), 1);
}

// The reports are emitted straight from the converters to see which controller signal each one
// becomes. Two requests are open at the same time, four files for the remote and one for the image
// converter, and every report is matched to its file by source path.
TEST_F(ControllerTest, ReportsBecomeTheControllersSignals) {
    const QUrl a = Input("a.docx"), b = Input("b.docx"), c = Input("c.pdf"), d = Input("d.docx");
    QSignalSpy upload(controller.get(), &ConverterController::FileUploadProgress);
    QSignalSpy download(controller.get(), &ConverterController::FileDownloadProgress);
    QSignalSpy progress(controller.get(), &ConverterController::FileConvertationProgress);
    QSignalSpy started(controller.get(), &ConverterController::ConvertationStarted);
    QSignalSpy invalid(controller.get(), &ConverterController::FileInvalidOrEncrypted);
    QSignalSpy failed(controller.get(), &ConverterController::Failed);
    QSignalSpy tooComplex(controller.get(), &ConverterController::FileTooComplex);
    QSignalSpy noSpace(controller.get(), &ConverterController::NotEnoughDiskSpace);
    QSignalSpy images_(controller.get(), &ConverterController::ImageConvertationFinished);
    const QUrl e = Input("e.docx");
    Convert({a, b, d, e}, "pdf", Out());
    Convert({c}, "png", Out());
    // A total of zero must not be divided by: 5 of 0 comes out as 500, as if the total were 1. The
    // download is the plain case, 1 of 4 giving 25, and conversion progress is passed on as it is.
    emit remote->UploadProgress(a.toLocalFile(), 5, 0);
    emit remote->DownloadProgress(a.toLocalFile(), 1, 4);
    emit remote->ConvertationProgress(a.toLocalFile(), 42.5);
    emit remote->ConvertationStarted(a.toLocalFile());
    ASSERT_EQ(upload.count(), 1);
    EXPECT_DOUBLE_EQ(upload[0][1].toDouble(), 500);
    EXPECT_DOUBLE_EQ(download[0][1].toDouble(), 25);
    EXPECT_DOUBLE_EQ(progress[0][1].toDouble(), 42.5);
    EXPECT_EQ(started[0][0].toUrl(), a);
    // The reason decides the signal. An invalid source, excessive complexity and a full disk each
    // have their own, while a lost connection becomes the general Failed. That is why the count of
    // Failed is still 1 after all four reports.
    emit remote->Failed(a.toLocalFile(), AbstractConverter::InvalidSource);
    emit remote->Failed(b.toLocalFile(), AbstractConverter::ConnectionLost);
    emit remote->Failed(d.toLocalFile(), AbstractConverter::TooComplex);
    EXPECT_EQ(invalid.count(), 1);
    EXPECT_EQ(failed.count(), 1);
    ASSERT_EQ(tooComplex.count(), 1);
    EXPECT_EQ(tooComplex[0][0].toUrl(), d);
    emit remote->Failed(e.toLocalFile(), AbstractConverter::NotEnoughSpace);
    ASSERT_EQ(noSpace.count(), 1);
    EXPECT_EQ(noSpace[0][0].toUrl(), e);
    EXPECT_EQ(failed.count(), 1);
    // A list with an empty path: Failed first, then the other results.
    const auto& task = images->tasks.back();
    const QString page = QFileInfo(task.destination).path() + "/c_1.png";
    // The converter under test conditions writes no page of this name, so the file is created here
    // before it is reported as a result.
    QFile(page).open(QIODevice::WriteOnly);
    emit images->Finished(task.source, QStringList{page, QString()}, AbstractConverter::OwnNames);
    EXPECT_EQ(failed.count(), 2);
    ASSERT_EQ(images_.count(), 1);
    // The empty path is left out of the delivered list, which holds just the one page. That page
    // is enough for the statistics to say YES.
    EXPECT_EQ(images_[0][1].value<QList<QUrl>>().size(), 1);
    EXPECT_EQ(LastConverted().at("SUCCESS"), "YES");
}

TEST_F(ControllerTest, StatisticsTellWhetherAnyFileConverted) {
    // With two failures x and y fail and z converts, so the job counts as a success. With three
    // nothing converts and it does not.
    for (const int failures : {2, 3}) {
        SCOPED_TRACE(failures);
        const QUrl files[] = {Input("x.docx"), Input("y.docx"), Input("z.docx")};
        // The figures are reset once a job has been sent, so the number of files is set again for
        // each round.
        statistics->SetFilesCount(3);
        Convert({files[0], files[1], files[2]}, "pdf", Out());
        for (int i = 0; i < 3; ++i) {
            if (i < failures)
                emit remote->Failed(files[i].toLocalFile(), AbstractConverter::ConversionFailed);
            else
                Finish(*remote, files[i].toLocalFile());
        }
        EXPECT_EQ(LastConverted().at("SUCCESS"), failures == 3 ? "NO" : "YES");
        // Both rounds use the same three paths, and Finish takes the first task with a matching
        // source, so old tasks must not stay in the list.
        remote->tasks.clear();
    }
}

TEST_F(ControllerTest, CancelDropsLaterReports) {
    {
        // A controller that was never given a request still sends its figures when cancelled, with
        // a processing time of zero. It shares the converters with the fixture's controller, so
        // the block ends its life before any of them reports below.
        ConverterController idle(registry, statistics, remote, images, merger);
        idle.CancelConvertation();
        EXPECT_EQ(LastConverted().at("PROCESSING_TIME"), "00:00:00");
        EXPECT_EQ(LastConverted().at("CANCELED"), "YES");
    }
    const QUrl a = Input("a.docx"), c = Input("c.pdf");
    Convert({a}, "pdf", Out());
    controller->CancelConvertation();
    EXPECT_GE(remote->cancels, 1);
    EXPECT_FALSE(controller->ConvertationInProgress());
    QSignalSpy started(controller.get(), &ConverterController::ConvertationStarted);
    QSignalSpy failed(controller.get(), &ConverterController::Failed);
    Zarvel::Test::LogCapture log;
    emit remote->ConvertationStarted(a.toLocalFile());
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    // A list of results for a task the controller no longer knows also says Failed.
    Convert({c}, "png", Out());
    // Forgets the running task without cancelling it, so the next report names a source the
    // controller does not know. Unlike the late start of a cancelled task, a result list still
    // leads to Failed.
    controller->clear();
    emit images->Finished(images->tasks.back().source, QStringList{}, AbstractConverter::OwnNames);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toUrl(), c);
    // Two reports came for unknown tasks since the capture began: the late start of a and the
    // result list of c.
    EXPECT_EQ(log.count(google::GLOG_ERROR, "Invalid file for convertation: "), 2);
}

TEST_F(ControllerTest, RefusedUnsupportedAndEmptyTasksEndAsFailures) {
    const QUrl refused = Input("refused.docx"), odd = Input("odd.xyz"), empty = Input("empty.txt");
    // Takes the place of the fixture's callback, so no result files are written in this test. It
    // sets the answer anew for each task, which makes the remote turn down just the one file.
    remote->onConvert = [this, refused](const AbstractConverter::Task& task) {
        remote->accept = task.source != refused.toLocalFile();
    };
    QSignalSpy failed(controller.get(), &ConverterController::Failed);
    QSignalSpy unsupported(controller.get(), &ConverterController::UnsupportedFormat);
    Convert({refused, odd, empty}, "pdf", Out());
    ASSERT_EQ(unsupported.count(), 1);
    EXPECT_EQ(unsupported[0][0].toUrl(), odd);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toUrl(), refused);
    // The refused file counts here too, because the converter records it before turning it down.
    // The unsupported one never gets that far.
    ASSERT_EQ(remote->tasks.size(), 2u) << "the file after the unsupported one still converts";
    EXPECT_TRUE(controller->ConvertationInProgress());
    // An empty single result counts as failed and ends the request.
    remote->accept = true;
    emit remote->Finished(remote->tasks.back().source, QString(), AbstractConverter::DestinationName);
    EXPECT_EQ(failed.count(), 2);
    EXPECT_FALSE(controller->ConvertationInProgress());
    EXPECT_EQ(statistics->GetUnconvertedFilesCount(), 0) << "the job's figures were sent and reset";
    EXPECT_EQ(LastConverted().at("SUCCESS"), "NO");
}

TEST_F(ControllerTest, AnUnavailableServiceEndsTheRequestBeforeItIsReported) {
    const QUrl first = Input("first.docx"), second = Input("second.png"), third = Input("third.png");
    remote->available = false;
    std::vector<bool> inProgressWhenTold;
    // Notes the state at the moment of the signal, since a check after Convert could not tell
    // whether the request had ended before or after it. The comparison below also requires that
    // the signal comes only once for three files.
    QObject::connect(controller.get(), &ConverterController::ConvertServiceUnavailable, controller.get(),
            [&] { inProgressWhenTold.push_back(controller->ConvertationInProgress()); });
    Convert({first, second, third}, "pdf", Out());
    ASSERT_EQ(inProgressWhenTold, std::vector<bool>{false});
    // The two images could have been converted without the service, but its absence ends the
    // request as a whole.
    EXPECT_TRUE(images->tasks.empty());
    EXPECT_EQ(LastConverted().at("SUCCESS"), "NO") << "the request ended and was counted";

    // Availability is asked again for the next request.
    remote->available = true;
    Convert({first}, "pdf", Out());
    EXPECT_EQ(remote->tasks.size(), 1u);
}

TEST_F(ControllerTest, AProtectedPdfCopiedToPdfKeepsItsPassword) {
    const QString locked = dir.filePath("in/locked.pdf");
    QDir().mkpath(dir.filePath("in"));
    ASSERT_TRUE(Fx::WriteEncryptedPdf(locked.toStdString(), 2, "pw2", "owner2", Fx::kAllPermissions));
    // The only answer is used up by the check, so both conversions below must work without asking
    // again.
    interactions->answers = {"pw2"};
    ASSERT_EQ(controller->CheckFile(QUrl::fromLocalFile(locked)), 0);
    QSignalSpy finished(controller.get(), &ConverterController::ConvertationFinished);
    Convert({QUrl::fromLocalFile(locked)}, "pdf", Out());
    ASSERT_EQ(finished.count(), 1);
    const QString copy = Local(finished[0][1]);
    // Copying does not read the pages, so the protected file is taken over byte for byte and its
    // encryption with it.
    EXPECT_EQ(Fx::ReadBytes(copy.toStdString()), Fx::ReadBytes(locked.toStdString()));
    EXPECT_TRUE(registry->Open(ioPath(copy.toStdString())).second) << "the copy still asks for the password";

    // Formats that read the pages get the decrypted private copy.
    Convert({QUrl::fromLocalFile(locked)}, "png", Out());
    ASSERT_EQ(images->tasks.size(), 1u);
    EXPECT_NE(images->tasks[0].source, locked);
    EXPECT_EQ(images->tasks[0].options.count("password"), 0u);
}

}  // namespace
}  // namespace Zarvel::PDF::Convertation::Testing
