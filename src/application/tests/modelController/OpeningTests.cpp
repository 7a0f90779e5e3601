/*
 * Drives a controller with generated files to check how PDFs and images are opened, appended,
 * merged and closed, and what a presentation leaves behind in an open document. Requests enter
 * through the controller's slots and are mostly answered later from the event loop, so tests wait
 * or settle before they look. Outcomes are read from recorders the fixture shares: signals as text
 * lines in events, answer maps in fileOpened, held document ids in registry, engine calls in tap,
 * and the log. These pile up during a test, so a step that is judged on them first clears them or
 * takes a baseline.
 */
#include "Harness.h"

#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/Model/Preview.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <FontsProvider/SystemFonts.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Slidara/PresentationController.h>
#include <Slidara/PresentationWindow.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/ProducedPdfs.h>

#include <SaveAnswer.h>

#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>

#include <dlfcn.h>

namespace Zarvel::PDF::Testing {
namespace {

using Zarvel::Test::Fixtures::kAllPermissions;

// Test bodies start with a controller already made with the default arguments. Those that need
// other conditions, such as a fresh state per row, narrow image limits or no QML engine, call
// MakeController again.
class OpeningTest : public ControllerTest {
protected:
    OpeningTest() { MakeController(); }
};

// Whole event lists are compared, so an extra signal fails a row just as a wrong order does. Only
// the missing file is also taken off the recent list. A locked file is no failure: it asks for its
// password, sends no TrackError, and the request still ends with allDocumentsOpened.
TEST_F(OpeningTest, FailuresEndInTheirSignalsInOrder) {
    const QString missing = dir.filePath("gone.pdf");
    const QString text = dir.writeFile("notes.pdf", "just some text, no PDF at all");
    const QString locked = Encrypted("locked.pdf", "user-secret", kAllPermissions);
    const struct {
        QString path;
        QStringList expected;
    } cases[] = {
        {missing,
         {"documentOpenFailed " + missing + " This file may have been moved or deleted.", "removeRecent " + missing,
          "TrackError 0", "allDocumentsOpened"}},
        {text, {"documentOpenFailed " + text + " File is not in PDF format or corrupted.", "TrackError 2",
                "allDocumentsOpened"}},
        {locked, {"passwordRequested " + locked, "allDocumentsOpened"}},
    };
    for (const auto& c : cases) {
        events.clear();
        const QVariantMap map = Open(c.path);
        Settle();  // a prompt is answered from the event loop
        EXPECT_EQ(events, c.expected) << c.path.toStdString();
        EXPECT_FALSE(map.contains("documentId"));
    }
    // Three refusals in a row must leave neither a path in the controller nor a document held in
    // the registry.
    EXPECT_TRUE(controller->getOpenedDocumentsPaths().isEmpty());
    EXPECT_TRUE(registry->open.empty());
}

// The files named at start are being opened from the moment the start expects them until
// each has been read or refused (an empty tab's start page waits meanwhile); a start that sends
// none, or only files refused at once, ends it when they are sent.
TEST_F(OpeningTest, TheStartupFilesAreBeingOpenedUntilEachWasReadOrRefused) {
    const QString good = Pdf("good.pdf");
    const QString missing = dir.filePath("gone.pdf");
    const QString locked = Encrypted("locked.pdf", "user-secret", kAllPermissions);
    const struct {
        const char* name;
        QStringList files;
    } cases[] = {
        {"a document", {good}},
        {"a missing file", {missing}},
        {"a missing file, then a document", {missing, good}},
        {"a file that asks for its password", {locked}},
        {"none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller for each row, since the documents and the startup state of the row
        // before would otherwise carry over.
        MakeController();
        // The spy is made before ExpectStartupFiles so that it sees the flag rise as well as fall:
        // one change each way gives the 2 expected below.
        QSignalSpy changed(controller.get(), &ModelController::openingStartupFilesChanged);
        EXPECT_FALSE(controller->IsOpeningStartupFiles());
        controller->ExpectStartupFiles();
        EXPECT_TRUE(controller->IsOpeningStartupFiles());
        for (const QString& path : c.files)
            controller->OpenDocument(path);
        // Tells the controller that no more names will come. With an empty list this is the only
        // step that can end the startup state; with files still being read the state lasts until
        // their answers.
        controller->StartupFilesSent();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->IsOpeningStartupFiles(); }, 10000));
        EXPECT_EQ(changed.count(), 2);
        // Each OpenDocument call is a request of its own and ends with its own allDocumentsOpened:
        // two files give 2, an empty start gives 0. Counting right after the flag falls shows that
        // it did not fall ahead of an answer.
        EXPECT_EQ(Events("allDocumentsOpened").size(), c.files.size()) << "not before every file was answered";
        // Files opened later are no start's.
        controller->OpenDocument(good);
        Settle();
        EXPECT_FALSE(controller->IsOpeningStartupFiles());
        // The flag alone could have risen and fallen again while the late file was opened; the
        // count would then be 4 instead of 2.
        EXPECT_EQ(changed.count(), 2);
        events.clear();
    }
}

// A file cut off after its header: the engine repairs it into a document without pages.
TEST_F(OpeningTest, AFileWithoutPagesFailsOnEveryRoad) {
    const QString empty = dir.writeFile("empty.pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    const QUrl url = QUrl::fromLocalFile(empty);
    // One row for each way a path can enter the controller. The lambdas hold the path and the URL
    // by reference, which works because both outlive the loop.
    const struct {
        const char* road;
        std::function<void()> open;
    } roads[] = {
        {"start page or open dialog", [&] { controller->openDocument({{"url", url}}); }},
        {"drop or recent list", [&] { controller->openDocuments({{"urls", QVariantList{url}}}); }},
        {"command line or second start", [&] { controller->OpenDocument(empty, "CONTEXT"); }},
        {"getting started or cloud", [&] { controller->OpenDocument(empty); }},
        {"password dialog", [&] { controller->openDocumentWithPassword({{"url", url}, {"password", "x"}}); }},
    };
    for (const auto& road : roads) {
        events.clear();
        // The answer maps add up over the rows, so the wait is for one more than there were before
        // this one.
        const size_t before = fileOpened->maps.size();
        road.open();
        ASSERT_TRUE(WaitForAnswers(before + 1)) << road.road;
        // Only the first two events are compared because the roads differ in what follows: the
        // list roads end with allDocumentsOpened, the password road does not.
        EXPECT_EQ(events.mid(0, 2), QStringList({"documentOpenFailed " + empty + " File is not in PDF format or corrupted.",
                                                 "TrackError 2"}))
            << road.road;
        EXPECT_TRUE(Events("addToRecent").isEmpty()) << road.road;
        EXPECT_TRUE(Events("documentOpened").isEmpty()) << road.road;
        EXPECT_TRUE(controller->getOpenedDocumentsPaths().isEmpty()) << road.road;
        EXPECT_TRUE(registry->open.empty()) << road.road;
    }

    // Appending it adds nothing and reports the file; merging it alone makes no document.
    const QString target = Pdf("target.pdf");
    const int id = OpenId(target);
    events.clear();
    controller->appendFiles(id, {{"urls", QVariantList{url}}}, 0);
    Settle();
    // The target keeps the 2 pages it was made with, and an append that brought no page must not
    // mark it as changed.
    EXPECT_EQ(Model(id)->rowCount(), 2);
    EXPECT_FALSE(Model(id)->HasChanges());
    // Has to run before the appendError check, as it reports the inputs that could not be opened.
    controller->processUnopenedFiles();
    EXPECT_EQ(Events("appendError"), QStringList{"appendError " + empty});
    events.clear();
    EXPECT_FALSE(Merge({OpeningFileInfo{url, {}}}, dir.path()));
    EXPECT_TRUE(Events("documentOpened").isEmpty());
    // Only the target's id is left, so neither the failed append nor the failed merge kept a
    // document of its own open.
    EXPECT_EQ(registry->open, std::set<long long>{id});
}

TEST_F(OpeningTest, AMergeThatWorksLogsNoError) {
    const auto info = [](const QString& path) { return OpeningFileInfo{QUrl::fromLocalFile(path), {}}; };
    // Counted beforehand so that errors logged during setup do not matter; only new ones raise the
    // number compared after the merge.
    const int errors = log.count(google::GLOG_ERROR, "");
    EXPECT_TRUE(Merge({info(Pdf("first.pdf")), info(Pdf("second.pdf"))}, dir.path()));
    Settle();
    EXPECT_EQ(log.count(google::GLOG_ERROR, ""), errors) << log.dump();
    EXPECT_TRUE(Events("appendError").isEmpty());
}

// A merge's images come in as the PDFs the conversion sandbox made of them; one it could not
// use is reported with the unreadable inputs, or with its reason when it was too large.
TEST_F(OpeningTest, AMergeTakesImagesThroughTheSandbox) {
    const auto info = [](const QString& path) { return OpeningFileInfo{QUrl::fromLocalFile(path), {}}; };
    const QString photo = dir.filePath("photo.png");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WritePng(photo.toStdString(), 40, 20));
    const QString broken = dir.writeFile("broken.png", "\x89PNG\r\n\x1a\n not an image");
    // A bitmap whose header alone declares 20000 x 20000 pixels.
    QByteArray header;
    // QDataStream writes big-endian by default while bitmap headers are little-endian, hence the
    // byte order set next. The fields add up to 54 bytes, 14 of file header and 40 of image
    // header, and no pixel data follows.
    QDataStream stream(&header, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // Raw writing puts down just the two letters; streaming a char pointer with << would put a
    // length in front of them and shift the whole header.
    stream.writeRawData("BM", 2);
    stream << quint32(54) << quint32(0) << quint32(54) << quint32(40) << qint32(20000) << qint32(20000) << quint16(1)
           << quint16(24) << quint32(0) << quint32(0) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    const QString vast = dir.writeFile("vast.bmp", header);

    events.clear();
    // The two unusable images stand before and after the good one, so a failure must neither stop
    // the merge nor drop the inputs behind it.
    ASSERT_TRUE(Merge({info(Pdf("first.pdf")), info(vast), info(photo), info(broken)}, dir.path()));
    Settle();
    const QStringList opened = Events("documentOpened");
    ASSERT_EQ(opened.size(), 1);
    // 2 pages of first.pdf, none of the vast bitmap, 1 of the photo and none of the broken file
    // make 3. The id is the third word of the event, which holds only while the path has no
    // spaces.
    EXPECT_EQ(Model(opened.front().section(' ', 2).toInt())->rowCount(), 3);
    EXPECT_EQ(Events("documentOpenFailed"),
              QStringList{"documentOpenFailed " + vast + " vast.bmp\nThe file is too large or too complex to convert."});
    // The bitmap that was too large has its own documentOpenFailed already. The broken image
    // appears as an appendError after this call, and the comparison below shows that the bitmap is
    // not reported a second time there.
    controller->processUnopenedFiles();
    EXPECT_EQ(Events("append"), QStringList{"appendError " + broken});
}

// A merge goes on while its images are converted: the call returns at once, the images'
// progress is reported, and a cancelled merge makes no document.
TEST_F(OpeningTest, AMergeRunsOnTheEventLoopReportsItsImagesAndCanBeCancelled) {
    const auto info = [](const QString& path) { return OpeningFileInfo{QUrl::fromLocalFile(path), {}}; };
    const QString photo = dir.filePath("photo.png");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WritePng(photo.toStdString(), 40, 20));
    // Both spies exist before the merge starts, so no early progress step can be missed. They are
    // kept for the cancelled merge further down.
    QSignalSpy progress(controller.get(), &ModelController::MergeProgress);
    QSignalSpy finished(controller.get(), &ModelController::MergeFinished);
    events.clear();
    ASSERT_TRUE(controller->MergeFiles({info(Pdf("first.pdf")), info(photo), info(photo)}, dir.path()));
    EXPECT_TRUE(Events("documentOpened").isEmpty()) << "nothing is merged inside the call";
    // QSignalSpy::wait counts only emissions that come after it is called, so a merge that
    // finished inside MergeFiles would run into the timeout here.
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.front().front().toBool());
    // Progress counts images, not inputs: of the three files one is a PDF, so the steps are 1 of 2
    // and 2 of 2.
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[0], (QList<QVariant>{1, 2}));
    EXPECT_EQ(progress[1], (QList<QVariant>{2, 2}));
    const QStringList opened = Events("documentOpened");
    ASSERT_EQ(opened.size(), 1);
    // 2 pages from the PDF and 1 for each use of the photo; naming the same image twice gives two
    // pages.
    EXPECT_EQ(Model(opened.front().section(' ', 2).toInt())->rowCount(), 4);

    events.clear();
    ASSERT_TRUE(controller->MergeFiles({info(photo), info(Pdf("second.pdf"))}, dir.path()));
    // Cancelled before the event loop has turned, so the merge is given up while its image is
    // still outstanding.
    controller->CancelMerge();
    Settle();
    // Still the one emission of the first merge: a cancelled merge does not announce an end
    // through MergeFinished.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(Events("documentOpened").isEmpty());
}

// The merge of the File menu keeps each input's outline under one entry named by its file (an
// image's entry holds its page), the named destinations its links use, so every link lands on
// its page, and the first input's document information; an image page between two documents
// moves the later one's entries and links with it.
TEST_F(OpeningTest, AMergeKeepsEachInputsOutlineAndLinksAndTheFirstInputsInformation) {
    namespace Fx = Zarvel::Test::Fixtures;
    const std::string tex = Fx::ProducedPdf(Fx::Producer::PdfTeX);
    const std::string writer = Fx::ProducedPdf(Fx::Producer::LibreOffice);
    ASSERT_FALSE(tex.empty() || writer.empty()) << "the producers made no documents";
    // The copies get short fixed names because the merge titles each input's outline entry with
    // its file name, and the expected outline is built from those same names.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(tex), dir.filePath("manual.pdf")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(writer), dir.filePath("letter.pdf")));
    ASSERT_TRUE(Fx::WriteJpeg(dir.filePath("photo.jpg").toStdString(), 40, 20));
    // The inputs are read once on their own and serve as the reference for both rows. The photo
    // has no entry, which is how the loop below tells an image from a document.
    const std::map<QString, Fx::Reading> readings{{"manual.pdf", Fx::Read(tex)}, {"letter.pdf", Fx::Read(writer)}};
    const struct {
        const char* name;
        QStringList inputs;
    } rows[] = {
        {"the image last", {"manual.pdf", "letter.pdf", "photo.jpg"}},
        {"the image between", {"manual.pdf", "photo.jpg", "letter.pdf"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<OpeningFileInfo> files;
        Fx::Reading expected;
        size_t destinations = 0;
        // The merged page, counted from 0, on which the next input starts. With an m-page manual
        // followed by the photo, the photo's entry points to page m and the letter's pages start
        // at m + 1.
        int offset = 0;
        for (const QString& input : row.inputs) {
            files.append(OpeningFileInfo{QUrl::fromLocalFile(dir.filePath(input)), {}});
            // The entry for the file itself comes first, at depth 1 and on the input's first page.
            // The input's own entries follow one level deeper, so an entry of depth 1 on page 2
            // becomes depth 2 on page 2 + offset.
            expected.outline.push_back({input.toStdString(), 1, offset});
            const auto reading = readings.find(input);
            if (reading == readings.end()) {
                ++offset;  // the image's page
                continue;
            }
            for (Fx::OutlineEntry entry : reading->second.outline)
                expected.outline.push_back({entry.title, entry.depth + 1, entry.page + offset});
            for (const auto& [page, target] : reading->second.links)
                expected.links.emplace_back(page + offset, target + offset);
            // The inputs' destination counts are summed, so a name that got lost, or two that fell
            // together into one, would show as a smaller number in the merged file.
            destinations += reading->second.destinations.size();
            // The number of marks is taken as the input's page count, so the offset moves on only
            // after this input's entries and links were shifted by the old value.
            offset += static_cast<int>(reading->second.marks.size());
        }
        QSignalSpy finished(controller.get(), &ModelController::MergeFinished);
        events.clear();
        ASSERT_TRUE(controller->MergeFiles(files, dir.path()));
        ASSERT_TRUE(finished.wait(60000));
        const QStringList opened = Events("documentOpened");
        ASSERT_EQ(opened.size(), 1);
        const QString saved = dir.filePath(QString("merged %1.pdf").arg(row.name));
        // The id comes last: the merged document's path may hold spaces.
        ASSERT_TRUE(controller->onSaveAs(opened.front().section(' ', -1).toInt(), QUrl::fromLocalFile(saved)));
        // value(0) yields an empty string when no save answered, so a missing answer fails this
        // assertion instead of reading past the end of the list.
        ASSERT_TRUE(SaveAnswers().value(0).endsWith(" 1")) << "the merged document was not saved";

        const Fx::Reading merged = Fx::Read(saved.toStdString());
        EXPECT_TRUE(merged.checked) << merged.check;
        EXPECT_TRUE(merged.outlineRead) << merged.outlineText;
        EXPECT_EQ(merged.outline, expected.outline) << merged.outlineText;
        // Both lists of page pairs are sorted before comparing, since only which page links to
        // which matters and not the order in which the links were read.
        std::vector<std::pair<int, int>> links = merged.links;
        std::sort(links.begin(), links.end());
        std::sort(expected.links.begin(), expected.links.end());
        EXPECT_EQ(links, expected.links);
        EXPECT_EQ(merged.destinations.size(), destinations);
        // The manual is the first input in both rows, so its document information is expected
        // wherever the image stands.
        EXPECT_EQ(merged.info, readings.at("manual.pdf").info);
        // Two empty readings would also be equal; looking for a known title shows that there was
        // information to keep.
        EXPECT_NE(merged.info.find("Title: Round trip manual"), std::string::npos) << merged.info;
    }
}

// Images beyond the limits every road shares, in small (frames sharing one strip, many or large
// frames, a vast page; a cut JPEG within them): opening, appending and merging each refuse them
// naming the file, and take the others.
TEST_F(OpeningTest, ImagesBeyondTheLimitsAreRefusedOnEveryRoad) {
    // Small limits let small files cross them: 40,000 pixels on one page, 50 pages in a file and
    // 400,000 pixels over all pages of a file. Each refused file below is over one of them.
    ImageLimits narrow;
    narrow.pixelsPerPage = 40'000;
    narrow.pagesPerFile = 50;
    narrow.totalPixels = 400'000;
    // Built from the inside out: the document registry with the narrow limits, the tap that
    // records calls to it, the live documents over the tap. The controller comes last so that it
    // works on this registry and not on the fixture's first one.
    tap = std::make_shared<Zarvel::Test::EngineTapRegistry>(std::make_shared<Core::DocumentRegistry>(
        std::make_shared<Fonts::LazySystemFontProviderFactory>(), Core::RegistryOptions{0, narrow}));
    registry = std::make_shared<LiveDocuments>(tap);
    MakeController();
    using namespace Zarvel::Test::Fixtures;
    // Writes the file while the case table is being filled and hands back its path, so a row can
    // name a file and the expected result in one line.
    const auto write = [&](const QString& name, const std::function<bool(const std::string&)>& make) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(make(path.toStdString()));
        return path;
    };
    QImage noise(160, 120, QImage::Format_RGB32);
    // A fixed seed gives the same noise in each run, and the unsigned multiplication may overflow
    // because it wraps by definition. Noise compresses badly, so the JPEG consists mostly of image
    // data and the cut below falls into it rather than into the header.
    quint32 seed = 3;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    const QString jpeg = dir.filePath("cut.jpg");
    ASSERT_TRUE(noise.save(jpeg, "JPEG"));
    QFile cut(jpeg);
    // ReadWrite keeps the contents; opening with WriteOnly alone would empty the file before it
    // could be shortened.
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // Keeps the first two thirds, for example 6,000 of 9,000 bytes: the start that declares the
    // size survives, the end of the image is gone.
    cut.resize(cut.size() * 2 / 3);
    cut.close();

    struct Case {
        QString path;
        int pages;  // 0: refused
    };
    // The TIFFs of 20 frames hold 20 x 22,500 = 450,000 pixels, over the total though each page is
    // within its limit; sharing one strip does not help. 51 frames exceed the 50 pages, and 201 x
    // 200 = 40,200 exceeds one page's pixels. Three frames make 67,500 pixels and 190 x 190 makes
    // 36,100, so both pass, as does the cut JPEG with 19,200.
    const Case cases[] = {
        {write("shared.tif", [](const std::string& p) { return WriteTiff(p, 150, 150, 20, true); }), 0},
        {write("many.tif", [](const std::string& p) { return WriteTiff(p, 10, 10, 51); }), 0},
        {write("large.tif", [](const std::string& p) { return WriteTiff(p, 150, 150, 20); }), 0},
        {write("wide.png", [](const std::string& p) { return WritePng(p, 201, 200); }), 0},
        {write("three.tif", [](const std::string& p) { return WriteTiff(p, 150, 150, 3); }), 3},
        {write("fits.png", [](const std::string& p) { return WritePng(p, 190, 190); }), 1},
        {jpeg, 1},
    };
    // Stays open over all rows and collects the pages of the accepted files.
    const int target = OpenId(Pdf("target.pdf", 2));
    ASSERT_GE(target, 0);
    const auto info = [](const QString& path) { return OpeningFileInfo{QUrl::fromLocalFile(path), {}}; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString name = QFileInfo(c.path).fileName();
        // The start shared by all refusals: the full path, then the bare file name on the first
        // line of the message. The reason after it differs: "to open" for opening and appending,
        // "to convert" for merging.
        const QString refusal = "documentOpenFailed " + c.path + " " + name + "\n";

        events.clear();
        const QVariantMap opened = Open(c.path);
        EXPECT_EQ(opened.contains("documentId"), c.pages > 0);
        if (c.pages)
            EXPECT_EQ(Model(opened.value("documentId").toInt())->rowCount(), c.pages);
        else
            EXPECT_EQ(Events("documentOpenFailed"), QStringList{refusal + "The file is too large or too complex to open."});

        events.clear();
        // Read anew in each row because the target grows: it has 2 pages until three.tif is
        // appended, then 5, then 6, and 7 at the end.
        const int before = Model(target)->rowCount();
        controller->appendFiles(target, {{"urls", QVariantList{QUrl::fromLocalFile(c.path)}}}, before);
        Settle();
        EXPECT_EQ(Model(target)->rowCount(), before + c.pages);
        if (!c.pages) {
            EXPECT_EQ(Events("documentOpenFailed"), QStringList{refusal + "The file is too large or too complex to open."});
        }

        events.clear();
        QSignalSpy finished(controller.get(), &ModelController::MergeFinished);
        // The merge reads target.pdf from the disk, where it still has its 2 pages whatever was
        // appended to the open document. It also gives the merge a usable input, so it finishes
        // even when the image is refused.
        ASSERT_TRUE(controller->MergeFiles({info(dir.filePath("target.pdf")), info(c.path)}, dir.path()));
        ASSERT_TRUE(finished.wait(30000));
        Settle();
        if (!c.pages)
            EXPECT_EQ(Events("documentOpenFailed"),
                      QStringList{refusal + "The file is too large or too complex to convert."});
        else
            EXPECT_TRUE(Events("documentOpenFailed").isEmpty()) << Events().join("; ").toStdString();
    }
}

// Every file is read in the background, one at a time: the call returns before any answer
// (and before any busy cursor), the answers keep the order of the list, and a controller that
// goes meanwhile takes nothing of what is still being read.
TEST_F(OpeningTest, FilesOpenedTogetherAnswerLaterInTheirOrder) {
    const QString locked = Encrypted("locked.pdf", "user-secret", kAllPermissions);
    const QString text = dir.writeFile("notes.pdf", "just some text, no PDF at all");
    const QString first = Pdf("first.pdf");
    const QString png = dir.filePath("scan.png");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WritePng(png.toStdString(), 40, 30));
    const QString second = Pdf("second.pdf", 3);
    const QString folder = DocumentsFolder();

    // Mixes the possible answers: a password prompt, a refusal, two documents, an image and a
    // repeated file. The list is answered later, so events must still be empty right after the
    // call.
    controller->openDocuments({{"urls", Urls({locked, text, first, png, first, second})}});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Events("allDocumentsOpened").isEmpty(); }, 10000));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const QStringList answers = events.filter(QRegularExpression("^(documentOpened|documentOpenFailed|passwordRequested|"
                                                                 "tabSwitchRequested|allDocumentsOpened)"));
    // Six files give six answers and the list gives one end. The pattern leaves out side events
    // such as fitToWidth and addToRecent, which would shift the positions checked below.
    ASSERT_EQ(answers.size(), 7) << events.join("; ").toStdString();
    EXPECT_EQ(answers[0], "passwordRequested " + locked);
    EXPECT_EQ(answers[1], "documentOpenFailed " + text + " File is not in PDF format or corrupted.");
    EXPECT_TRUE(answers[2].startsWith("documentOpened " + first + " "));
    EXPECT_TRUE(answers[3].startsWith("documentOpened " + folder + "scan.pdf "));
    // The second mention of first.pdf comes after its tab exists, so it leads to that tab instead
    // of a second document.
    EXPECT_EQ(answers[4], "tabSwitchRequested " + first);
    EXPECT_TRUE(answers[5].startsWith("documentOpened " + second + " "));
    EXPECT_EQ(answers[6], "allDocumentsOpened");
    EXPECT_EQ(Model(OpenIdOf(fileOpened->maps.back()))->rowCount(), 3);
    // first.pdf, the scan and second.pdf. The locked and the unreadable file hold nothing, and the
    // repeat did not leave a second handle behind.
    EXPECT_EQ(registry->open.size(), 3u);

    events.clear();
    const size_t answered = fileOpened->maps.size();
    controller->openDocuments({{"urls", Urls({Pdf("late.pdf")})}});
    // Destroyed before the event loop could deliver the answer. Afterwards no signal, no answer
    // map and no open document may remain, so a document read for nobody has to be closed again.
    controller.reset();
    Settle();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(fileOpened->maps.size(), answered);
    EXPECT_TRUE(registry->open.empty());
}

// The busy cursor shows once a read has taken longer than a moment, and only until its answer;
// a read given up with its controller leaves none.
TEST_F(OpeningTest, ALongReadShowsTheBusyCursorUntilItsAnswer) {
    // Checks the shape too, so that some other override cursor does not pass for the busy one.
    const auto busy = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::BusyCursor;
    };
    // Held answers make the read last as long as needed, so the cursor's delay is tested without a
    // large file or a timing guess.
    registry->holdAnswers = true;
    controller->openDocuments({{"urls", Urls({Pdf("slow.pdf")})}});
    EXPECT_FALSE(busy());
    ASSERT_TRUE(QTest::qWaitFor(busy, 10000));
    registry->ReleaseAnswers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Events("allDocumentsOpened").isEmpty(); }, 10000));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    registry->holdAnswers = true;
    controller->openDocuments({{"urls", Urls({Pdf("slower.pdf")})}});
    ASSERT_TRUE(QTest::qWaitFor(busy, 10000));
    // The cursor is checked directly after the reset, before the event loop turns: the controller
    // has to take it back as it goes, because an override cursor belongs to the application and
    // would stay.
    controller.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The answer now arrives with no controller to take it, and must neither fail nor bring the
    // cursor back.
    registry->ReleaseAnswers();
    Settle();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A file that needs a password keeps its place among files opened together: the files after
// it wait while the password is asked for, and the retry with it comes before them.
// Between two files placed the event loop comes round before the next file is read: a burst of
// files does not hold the loop, and the hand-overs waiting on it, for all of them at once.
TEST_F(OpeningTest, TheEventLoopComesRoundBetweenTwoFilesPlaced) {
    // One value for each placed document, telling whether an override cursor was set when the
    // queued probe ran. A cursor at that moment counts as the next read having begun too early.
    std::vector<bool> readingAfterPlacing;
    const auto probe = QObject::connect(controller.get(), &ModelController::documentOpened, controller.get(), [&] {
        // Queued behind the placing, in the same pass of the loop.
        QMetaObject::invokeMethod(
            controller.get(), [&] { readingAfterPlacing.push_back(QGuiApplication::overrideCursor() != nullptr); },
            Qt::QueuedConnection);
    });
    controller->openDocuments({{"urls", Urls({Pdf("first.pdf"), Pdf("second.pdf")})}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return readingAfterPlacing.size() == 2; }, 10000));
    EXPECT_EQ(readingAfterPlacing, (std::vector<bool>{false, false})) << "the next file was read in the same pass";
    // The lambda writes into a local vector while the controller lives on in the fixture, so the
    // connection has to end before the vector does.
    QObject::disconnect(probe);
}

TEST_F(OpeningTest, ALockedFileKeepsItsPlaceInTheOrder) {
    const QString locked = Encrypted("a-locked.pdf", "user-secret", kAllPermissions);
    const QString after = Pdf("b.pdf");
    // Keeps the fixture from answering the prompt, so that the slot connected below is the one
    // that does.
    answerPasswordPrompts = false;
    // The slot runs inside the signal, so the controller is still waiting in the middle of the
    // list while events are processed. If it let the list go on then, b.pdf would be answered
    // before the retry of a-locked.pdf.
    QObject::connect(controller.get(), &ModelController::passwordRequested, controller.get(), [&](const QUrl& url) {
        // As the password window does: the event loop turns while it is open, then the retry.
        QCoreApplication::processEvents();
        controller->openDocumentWithPassword({{"url", url}, {"password", "user-secret"}});
    });
    controller->openDocuments({{"urls", Urls({locked, after})}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Events("allDocumentsOpened").isEmpty(); }, 10000));
    const QStringList answers = events.filter(QRegularExpression("^(documentOpened|allDocumentsOpened)"));
    // Two documents and a single end of the list: the retry is part of the running list and does
    // not close it early.
    ASSERT_EQ(answers.size(), 3) << events.join("; ").toStdString();
    EXPECT_TRUE(answers[0].startsWith("documentOpened " + locked + " ")) << answers[0].toStdString();
    EXPECT_TRUE(answers[1].startsWith("documentOpened " + after + " ")) << answers[1].toStdString();
    EXPECT_EQ(answers[2], "allDocumentsOpened");
}

// Files that cannot be opened, coming together (a first start's names, one request each), are
// told in one box naming each with the system's reason; thousands at once make one box too.
TEST_F(OpeningTest, OpenErrorsThatComeTogetherAreToldTogetherWithTheirReasons) {
    const QString missing = dir.filePath("missing.pdf");
    const QString folder = dir.makeDir("a folder");
    const QString text = dir.writeFile("notes.pdf", "just some text, no PDF at all");
    QSignalSpy told(controller.get(), &ModelController::openFailuresReported);
    // Four separate requests, of which good.pdf must open and stay out of the box. The other three
    // fail for different reasons, which gives the headline and three lines in the order of the
    // calls.
    for (const QString& path : {missing, folder, Pdf("good.pdf"), text})
        controller->OpenDocument(path);
    ASSERT_TRUE(told.wait(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Events("allDocumentsOpened").isEmpty(); }, 10000));
    Settle();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0][0].toStringList(), QStringList({"Could not open these files:",
                                                      "missing.pdf: This file may have been moved or deleted.",
                                                      "a folder: It is a folder, not a file.",
                                                      "notes.pdf: File is not in PDF format or corrupted."}));
    EXPECT_EQ(Events("documentOpened").size(), 1);

    // Until the box is closed, later failures join it: it is told again, whole.
    controller->OpenDocument(dir.filePath("later.pdf"));
    ASSERT_TRUE(told.wait(10000));
    // The 4 lines told before plus the new one; the earlier failures are repeated because nobody
    // has called openFailuresSeen yet.
    EXPECT_EQ(told.last()[0].toStringList().size(), 5);
    EXPECT_EQ(told.last()[0].toStringList().last(), "later.pdf: This file may have been moved or deleted.");

    told.clear();
    // Stands for closing the box. Without it the three earlier files and later.pdf would still
    // lead the list, and gone-0.pdf would not be the first name.
    controller->openFailuresSeen();
    for (int i = 0; i < 10000; ++i)
        controller->OpenDocument(dir.filePath(QString("gone-%1.pdf").arg(i)));
    ASSERT_TRUE(told.wait(10000));
    Settle();
    ASSERT_EQ(told.size(), 1);
    const QStringList lines = told[0][0].toStringList();
    // One headline, the first 10 names and a closing line for the rest: 10,000 - 10 = 9,990.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[1], "gone-0.pdf: This file may have been moved or deleted.");
    EXPECT_EQ(lines.last(), "… and 9990 more.");

    // One file alone: named, then its reason.
    told.clear();
    controller->openFailuresSeen();
    // A single failure has a form of its own, with another headline and the reason on a separate
    // line instead of behind the name.
    controller->OpenDocument(missing);
    ASSERT_TRUE(told.wait(10000));
    EXPECT_EQ(told[0][0].toStringList(),
              QStringList({"Could not open the file.", "missing.pdf", "This file may have been moved or deleted."}));
}

TEST_F(OpeningTest, PasswordOpensAndTheModelIsPublished) {
    const QString locked = Encrypted("locked.pdf", "user-secret", kAllPermissions);
    EXPECT_FALSE(Open(locked).contains("documentId"));
    // Lets the password prompt of the first attempt run its course, so its signals do not land in
    // the list compared below.
    Settle();
    events.clear();
    const QVariantMap map = Open(locked, "user-secret");
    ASSERT_TRUE(map.contains("documentId"));
    const int id = map.value("documentId").toInt();
    // openedTabs counts the tabs there were before this document: 0 for the first, then 1 for
    // second.pdf.
    EXPECT_EQ(map.value("openedTabs").toInt(), 0);
    EXPECT_EQ(events, QStringList({QString("documentOpened %1 %2").arg(locked).arg(id), QString("fitToWidth %1").arg(id),
                                   "addToRecent " + locked, "allDocumentsOpened"}));
    ASSERT_NE(Model(id), nullptr);
    // The object published to QML, the one getModel returns and the model itself must be the same,
    // or the views would work on different documents.
    EXPECT_EQ(Published(locked).value<QObject*>(), Model(id));
    EXPECT_EQ(controller->getModel(QUrl::fromLocalFile(locked)).value<QObject*>(), Model(id));
    EXPECT_EQ(Open(Pdf("second.pdf")).value("openedTabs").toInt(), 1);

    // The window layer's road after a password prompt: no end-of-list signal.
    controller->closeModel(id);
    events.clear();
    const size_t before = fileOpened->maps.size();
    controller->openDocumentWithPassword({{"url", QUrl::fromLocalFile(locked)}, {"password", "user-secret"}});
    ASSERT_TRUE(WaitForAnswers(before + 1));
    EXPECT_TRUE(fileOpened->maps.back().contains("documentId"));
    // The events seen above for a normal open, without allDocumentsOpened: this call opens one
    // file and is not a list that could end.
    EXPECT_EQ(events.size(), 3);
    EXPECT_TRUE(Events("allDocumentsOpened").isEmpty());
}

TEST_F(OpeningTest, SecondOpenOfAFileSwitchesToItsTab) {
    const QString path = Pdf("twice.pdf");
    const int id = OpenId(path);
    ASSERT_GE(id, 0);
    events.clear();
    // Drops the calls of the first open, so the counts below belong to the repeat alone. That one
    // is opened in the registry once and closed once, which leaves the first document's id as the
    // only one held.
    tap->ClearCalls();
    EXPECT_FALSE(Open(path).contains("documentId"));
    EXPECT_EQ(events, QStringList({"tabSwitchRequested " + path, "allDocumentsOpened"}));
    EXPECT_EQ(controller->getOpenedDocumentsPaths(), QStringList{path});
    EXPECT_EQ(tap->Count("Open"), 1);
    EXPECT_EQ(tap->Count("Close"), 1);
    EXPECT_EQ(registry->open, std::set<long long>{id});
}

TEST_F(OpeningTest, WithoutQmlEngineNothingOpens) {
    // The old controller goes before its replacement is made, this time without presentation and
    // without a QML engine. A valid PDF is then refused with the same message as a damaged one.
    controller.reset();
    MakeController(false, false);
    const QString path = Pdf("early.pdf");
    // The real cause goes only to the verbose log: absent at verbosity 0, present at 10. The log
    // is cleared in each round, so a message from one cannot answer for the other.
    for (int verbosity : {0, 10}) {
        Zarvel::Test::ScopedVerbosity scope(verbosity);
        log.clear();
        events.clear();
        EXPECT_FALSE(Open(path).contains("documentId"));
        EXPECT_EQ(events.value(0), "documentOpenFailed " + path + " File is not in PDF format or corrupted.");
        EXPECT_EQ(log.contains("No valid engine registered."), verbosity >= 10) << log.dump();
    }
    EXPECT_TRUE(registry->open.empty());
}

TEST_F(OpeningTest, ImagesAreNamedInTheDocumentsFolderOneNameEach) {
    const QString png = dir.filePath("scan.png");
    const QString jpg = dir.filePath("scan.jpg");
    // The same file name in another folder, which must be told apart from the first scan.png.
    const QString otherPng = dir.makeDir("other") + "/scan.png";
    ASSERT_TRUE(Zarvel::Test::Fixtures::WritePng(png.toStdString(), 40, 30));
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteJpeg(jpg.toStdString(), 40, 30));
    ASSERT_TRUE(Zarvel::Test::Fixtures::WritePng(otherPng.toStdString(), 40, 30));
    const QString folder = DocumentsFolder();

    const int first = OpenId(png);
    ASSERT_GE(first, 0);
    EXPECT_EQ(Model(first)->GetFilePath(), folder + "scan.pdf");
    // The name is only reserved: opening an image writes nothing into the documents folder. The
    // next scan must therefore avoid names of open documents too, not just files on the disk.
    EXPECT_FALSE(QFileInfo::exists(folder + "scan.pdf"));
    EXPECT_EQ(Published(folder + "scan.pdf").value<QObject*>(), Model(first));

    events.clear();
    // Opening the same image again is recognised by its source and leads to the tab of scan.pdf;
    // it does not become scan (2).pdf.
    EXPECT_FALSE(Open(png).contains("documentId"));
    EXPECT_EQ(events.value(0), "tabSwitchRequested " + folder + "scan.pdf");

    // scan.jpg and the other scan.png both want scan.pdf, which is taken, so they are numbered
    // from 2 in the order they are opened.
    EXPECT_EQ(Model(OpenId(jpg))->GetFilePath(), folder + "scan (2).pdf");
    EXPECT_EQ(Model(OpenId(otherPng))->GetFilePath(), folder + "scan (3).pdf");
    EXPECT_EQ(controller->getOpenedDocumentsPaths().size(), 3);
    EXPECT_EQ(registry->open.size(), 3u);
}

TEST_F(OpeningTest, ClosedModelsLeaveQml) {
    const QString kept = Pdf("kept.pdf");
    const QString rejected = Pdf("rejected.pdf");
    const int keptId = OpenId(kept);
    const int rejectedId = OpenId(rejected);
    events.clear();

    // The recent list draws its preview as the record comes: from the document still open.
    QImage preview;
    // The slot runs inside closeModel, when addToRecent is sent. A preview that is not null
    // therefore shows that the signal comes before the document is closed.
    const auto drawPreview = QObject::connect(controller.get(), &ModelController::addToRecent, controller.get(),
                                              [&](const QString& file) { preview = controller->GetDocumentPreview(file); });
    tap->ClearCalls();
    controller->closeModel(keptId);
    // The lambda writes into the local image, and closing the second document below must not draw
    // into it again.
    QObject::disconnect(drawPreview);
    EXPECT_FALSE(preview.isNull());
    EXPECT_EQ(tap->Count("Open " + kept.toStdString()), 0) << "the file is not read again";
    EXPECT_EQ(events, QStringList{"addToRecent " + kept});
    EXPECT_EQ(Model(keptId), nullptr);
    // The entry for the path stays, now with a null object, so QML finds a null model there rather
    // than one that is gone.
    EXPECT_TRUE(Published(kept).isValid());
    EXPECT_EQ(Published(kept).value<QObject*>(), nullptr);

    log.clear();
    // An id that belongs to no document is logged and otherwise ignored; the second document must
    // still be there afterwards.
    controller->tabOpenFailed(12345);
    EXPECT_EQ(log.count(google::GLOG_INFO, "Tab open rejected"), 1);
    EXPECT_NE(Model(rejectedId), nullptr);
    controller->tabOpenFailed(rejectedId);
    EXPECT_EQ(Model(rejectedId), nullptr);
    EXPECT_EQ(Published(rejected).value<QObject*>(), nullptr);
    EXPECT_TRUE(registry->open.empty());
}

// The controller does not close anything by itself here: for a known path it sends
// CloseDocumentRequested with the id, and for an unknown path it sends nothing.
TEST_F(OpeningTest, CloseDocumentAsksForTheTabOfAKnownPath) {
    const QString path = Pdf("cloud.pdf");
    const int id = OpenId(path);
    events.clear();
    controller->CloseDocument(dir.filePath("unknown.pdf"));
    EXPECT_TRUE(events.isEmpty());
    controller->CloseDocument(path);
    EXPECT_EQ(events, QStringList{QString("CloseDocumentRequested %1").arg(id)});
}

// The second argument has to travel with the request through the background read and come out in
// the answer map under "method".
TEST_F(OpeningTest, PathSlotsOpenWithTheirMethod) {
    const QString path = Pdf("context.pdf");
    controller->OpenDocument(path, "CONTEXT");
    ASSERT_TRUE(WaitForAnswers(1));
    ASSERT_EQ(fileOpened->maps.size(), 1u);
    EXPECT_EQ(fileOpened->maps[0].value("method").toString(), "CONTEXT");
    EXPECT_TRUE(fileOpened->maps[0].contains("documentId"));
}

TEST_F(OpeningTest, GettingStartedDocumentIsTracked) {
    // The folder must exist before the helper points to it and before a PDF is written into it.
    // The two files differ only in lying inside or outside this folder, and only the inner one may
    // be tracked.
    const QString folder = dir.makeDir("gs");
    gsHelper->available = true;
    gsHelper->folder = ioPath(folder.toStdString());
    const QString inside = Pdf("gs/Getting started.pdf");
    const QString outside = Pdf("plain.pdf");
    controller->openDocuments({{"urls", QVariantList{QUrl::fromLocalFile(inside), QUrl::fromLocalFile(outside)}}});
    ASSERT_TRUE(WaitForAnswers(2));
    EXPECT_EQ(Events("TrackOpenGettingStarted").size(), 1);
    EXPECT_EQ(events.last(), "allDocumentsOpened");
    EXPECT_TRUE(controller->isGettingStarted(OpenIdOf(fileOpened->maps[0])));
    EXPECT_FALSE(controller->isGettingStarted(OpenIdOf(fileOpened->maps[1])));

    events.clear();
    // An empty list has nothing to wait for, so its end is announced within the call and no
    // settling is needed before the check.
    controller->openDocuments({{"urls", QVariantList{}}});
    EXPECT_EQ(events, QStringList{"allDocumentsOpened"});
}

TEST_F(OpeningTest, PasswordsStayOutOfLogsAndStatistics) {
    const QString locked = Encrypted("locked.pdf", "typed-secret", kAllPermissions);
    const QString target = Pdf("target.pdf");
    const int id = OpenId(target);
    // The log is made as talkative as needed before the password is used, so that detailed
    // messages are searched as well.
    Zarvel::Test::ScopedVerbosity verbose(30);
    controller->openDocumentWithPassword({{"url", QUrl::fromLocalFile(locked)}, {"password", "typed-secret"}});
    ASSERT_TRUE(WaitForAnswers(2));
    // The append asks the user interface for the password instead of being handed it, which covers
    // the second way a secret can come in.
    ui->passwords = {std::string("typed-secret")};
    controller->appendFiles(id, {{"urls", QVariantList{QUrl::fromLocalFile(locked)}}}, 0);
    Settle();
    // 2 pages of the target and 2 of the locked file. This shows that the password was really
    // used, without which its absence from the log would prove nothing.
    EXPECT_EQ(Model(id)->rowCount(), 4);
    EXPECT_FALSE(log.contains("typed-secret")) << log.dump();
    for (const QVariantMap& map : fileOpened->maps)
        for (const QVariant& value : map)
            EXPECT_FALSE(value.toString().contains("typed-secret"));
}

// The controller's file helpers stay inside the library.
TEST(ModelControllerLinkage, FileHelpersAreNotExported) {
    // dlsym finds a symbol only by its exact mangled name, so these strings have to follow any
    // change of the functions' names, namespaces or parameters. Otherwise the lookup gives null
    // for the wrong reason and the check no longer tests anything.
    for (const char* symbol : {"_ZN6Zarvel3PDF10TranslatedEPKc", "_ZN6Zarvel3PDF22DefaultDocumentsFolderEv"})
        EXPECT_EQ(dlsym(RTLD_DEFAULT, symbol), nullptr) << symbol;
}

// Gives no controller to start with, unlike the opening tests: each body calls MakeController
// itself, with true for a presentation and false for none.
class PresentationTest : public ControllerTest {
protected:
    // Turns the page on screen a quarter right with the presentation toolbar's button.
    static void TurnRightWhilePresenting() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Other windows and hidden presentation windows are passed over. The button is found
            // by its object name, so renaming it in the toolbar breaks this helper.
            if (qobject_cast<Presentation::UI::PresentationWindow*>(widget) && widget->isVisible())
                QTest::mouseClick(widget->findChild<QToolButton*>("rotatePageRight"), Qt::LeftButton);
        }
    }
    static bool Landscape(PagesModel& model, int row) {
        // Reads the thumbnail's size and not the page's rotation, so it shows whether the preview
        // was redrawn. The generated pages are upright, so a quarter turn makes them wider than
        // high. The row must have a preview, as the pointer is used unchecked.
        const QSize size =
            model.data(model.index(row), PagesModel::PreviewDataRole).value<QPointer<UI::Preview>>()->GetSize();
        return size.width() > size.height();
    }
};

TEST_F(PresentationTest, TurnsTakenBackLeaveTheChangesMarkAsItWas) {
    // Runs once on an untouched document and once with its third page already turned, because
    // closing the presentation must bring back the earlier state of the mark and not simply clear
    // it.
    for (const bool changedBefore : {false, true}) {
        MakeController(true);
        const int id = OpenId(Pdf(changedBefore ? "changed.pdf" : "unchanged.pdf", 3));
        PagesModel* model = Model(id);
        if (changedBefore)
            model->RotatePagesRequested({2}, true);
        Settle();
        ASSERT_EQ(model->HasChanges(), changedBefore);

        controller->enterPreviewMode(id);
        // Turns page 0, on which the presentation starts; the earlier change is on page 2, so the
        // two rotations can be checked apart.
        TurnRightWhilePresenting();
        Settle();
        EXPECT_TRUE(model->HasChanges());
        EXPECT_TRUE(Landscape(*model, 0)) << "the thumbnail shows the turn";
        controller->closePreviewMode();
        Settle();
        // The mark goes false, true, false for the untouched document and stays true throughout
        // for the changed one.
        EXPECT_EQ(model->HasChanges(), changedBefore);
        EXPECT_EQ(registry->GetView(id)->GetPage(0)->GeneratePageInfo().rotation, Rotation0);
        EXPECT_FALSE(Landscape(*model, 0)) << "and is upright again";
        EXPECT_EQ(registry->GetView(id)->GetPage(2)->GeneratePageInfo().rotation,
                  changedBefore ? Rotation90 : Rotation0) << "earlier changes stay";
    }
}

TEST_F(PresentationTest, EditsPendingWhenThePresentationStartsAreKept) {
    MakeController(true);
    const int id = OpenId(Pdf("picture.pdf", 2));
    PagesModel* model = Model(id);
    Settle();
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    // The picture is so far an object in the model and still waits to be written into the PDF,
    // which happens in applyChangesToPdf below.
    ASSERT_GE(model->AddImageObject(image, 0, 50, 50), 0);

    controller->enterPreviewMode(id);
    // The order matters: the pending edit is written after the presentation has begun and before
    // it ends, so taking back the presentation's own changes on closing could take the picture
    // with it.
    model->applyChangesToPdf();  // what leaving the edit mode does, here while presenting
    controller->closePreviewMode();
    Settle();

    const QString saved = dir.filePath("saved.pdf");
    ASSERT_TRUE(WaitSaveAs(*model, saved));
    // Searching the raw bytes is enough because a PDF image is a stream, and stream dictionaries
    // are not packed into compressed object streams; its /Image name stays readable.
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("/Image")) << "the picture was written before the presentation's block";
}

TEST_F(PresentationTest, PresentationSignalsReachTheModelAndTheWindows) {
    MakeController(true);
    const int id = OpenId(Pdf("show.pdf", 4));
    PagesModel* model = Model(id);
    QList<QList<QVariant>> destinations;
    QObject::connect(model, &PagesModel::showDestination,
                     [&](int page, double x, double y) { destinations.append({page, x, y}); });
    events.clear();
    // The page shown last reaches the model as a destination at position 0, 0 on page 3, while the
    // windows get switchToNormalModeRequested with the document's id.
    emit presentation->SwitchToNormalModeRequested(id, 3);
    EXPECT_EQ(destinations, (QList<QList<QVariant>>{{3, 0.0, 0.0}}));
    emit presentation->CloseWindowRequested(id, 1);
    emit presentation->SlidaraEntered(id);
    EXPECT_EQ(events, QStringList({QString("switchToNormalModeRequested %1").arg(id),
                                   QString("closeWindowFromPreviewModeRequested %1").arg(id),
                                   QString("slidaraEntered %1").arg(id)}));
    events.clear();
    // No document has this id, as when its tab was closed during the presentation. The signal must
    // end in an error in the log and not reach the windows.
    emit presentation->SwitchToNormalModeRequested(id + 100, 0);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(log.contains(google::GLOG_ERROR,
                             "Closed presentation for already closed document or for non-existent file with documentId " +
                                 std::to_string(id + 100)));
}

TEST_F(PresentationTest, WithoutPresentationPreviewModeOnlyLogs) {
    MakeController(false);
    const int id = OpenId(Pdf("show.pdf"));
    events.clear();
    // Cleared after opening, so that the two entries counted below come from entering and leaving
    // the preview mode alone.
    log.clear();
    controller->enterPreviewMode(id);
    controller->closePreviewMode();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(log.entries().size(), 2u) << log.dump();
    // Both entries are plain information: running without a presentation is a supported setup and
    // is not logged as an error.
    EXPECT_EQ(log.count(google::GLOG_INFO), 2);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
