/*
 * Converts and merges real files in a temporary directory, then opens what was written and checks
 * its pages, sizes, names and leftovers. One fixture class serves both groups of tests and lends
 * its document registry to the converter and merger under test. Conversions report through the
 * event loop, so a ConverterRun is attached before ConvertFile, and its results, error and events
 * are read after Wait. Number codes drawn on the pages tell them apart, which lets the tests check
 * page order after rendering or merging.
 */
#include "ConverterRun.h"

#include <Converters/Pictavo.h>
#include <Converters/Unifola.h>
#include <Diskwell/FSOnIOTypes.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/ProducedPdfs.h>
#include <TestSupport/ScriptedConverter.h>
#include <TestSupport/TempDir.h>
#include <Uniqora/Uniqora.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <set>

namespace Zarvel::PDF {
namespace {

namespace Fx = Zarvel::Test::Fixtures;
using Converter::AbstractConverter;
using Converter::Testing::ConverterRun;
using Converter::Testing::Merged;

class EngineTest : public ::testing::Test {
protected:
    // Page count and the first page's width ÷ height of a PDF; 0 pages when it does not open.
    std::pair<int, double> Shape(const QString& path, const std::string& password = {}) {
        // An empty password selects the one-argument Open, so a locked file is then tried without
        // any password.
        const auto opened = password.empty() ? registry->Open(ioPath(path.toStdString()))
                                             : registry->Open(ioPath(path.toStdString()), password);
        // A negative id means the document did not open; there is no view to ask for and nothing
        // to close.
        if (opened.first < 0)
            return {0, 0};
        const auto view = registry->GetView(opened.first);
        const auto info = view->GetPage(0)->GeneratePageInfo();
        // The numbers are copied out before Close, because the view belongs to the opened
        // document.
        const std::pair<int, double> shape{view->GetPageCount(), info.width / info.height};
        registry->Close(opened.first);
        return shape;
    }
    // The number codes of a PDF's pages, in order.
    std::vector<int> Codes(const QString& path) {
        // Needs a PDF that opens without a password, as the id is used without a check. Each page
        // is rendered at one pixel per point before its code is read.
        std::vector<int> codes;
        const auto opened = registry->Open(ioPath(path.toStdString()));
        const auto view = registry->GetView(opened.first);
        for (int i = 0; i < view->GetPageCount(); ++i) {
            const auto info = view->GetPage(i)->GeneratePageInfo();
            codes.push_back(Fx::ReadPageNumber(view->GetPage(i)->RenderImage(QSizeF(info.width, info.height))));
        }
        registry->Close(opened.first);
        return codes;
    }

    Zarvel::Test::TempDir dir;
    // Shared with the converters and mergers the tests build. It is declared after the directory,
    // so it is destroyed before it.
    std::shared_ptr<Core::DocumentRegistry> registry = std::make_shared<Core::DocumentRegistry>(nullptr);
};

using PictavoTest = EngineTest;

// The expected aspect is width over height of the source: 200 x 100 gives 2.0 and 90 x 180 gives
// 0.5. The TIFF is written with three frames and must give three pages.
TEST_F(PictavoTest, ImagesBecomePdfsOfTheirFramesAndAspect) {
    ASSERT_TRUE(Fx::WritePng(dir.filePathUtf8("a.png"), 200, 100));
    ASSERT_TRUE(Fx::WriteJpeg(dir.filePathUtf8("b.jpg"), 90, 180));
    QImage bmp(160, 120, QImage::Format_RGB32);
    bmp.fill(Qt::darkGreen);
    ASSERT_TRUE(bmp.save(dir.filePath("c.bmp"), "BMP"));
    ASSERT_TRUE(Fx::WriteTiff(dir.filePathUtf8("d.tif"), 100, 100, 3));
    Converter::Pictavo pictavo(registry);
    const struct {
        const char* name;
        int pages;
        double aspect;
    } cases[] = {{"a.png", 1, 2.0}, {"b.jpg", 1, 0.5}, {"c.bmp", 1, 4.0 / 3}, {"d.tif", 3, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run for each case keeps the events and results of the previous image out of the
        // checks.
        ConverterRun run(pictavo);
        const QString destination = dir.filePath(QString(c.name) + ".pdf");
        ASSERT_TRUE(pictavo.ConvertFile({"pdf", dir.filePath(c.name), destination, {}}));
        EXPECT_TRUE(run.ended.isEmpty()) << "reports come from posted steps";
        ASSERT_TRUE(run.Wait());
        EXPECT_EQ(run.results, QStringList{destination});
        // A single arg() fills both places of "%1/%1", so a source of 500 bytes must end with
        // "upload 500/500": the last upload report covers the whole file.
        EXPECT_EQ(run.events.filter("upload ").last(),
                  "upload " + QString("%1/%1").arg(QFileInfo(dir.filePath(c.name)).size()));
        const auto [pages, aspect] = Shape(destination);
        EXPECT_EQ(pages, c.pages);
        // The tolerance leaves room for page sizes that are not exact multiples of the pixels.
        EXPECT_NEAR(aspect, c.aspect, 0.02);
    }
}

// A point is 1/72 inch, so 288 x 360 points at 150 dpi are 288 * 150 / 72 = 600 by 750 pixels. The
// second page is landscape, which shows that each page is drawn at its own size.
TEST_F(PictavoTest, PdfPagesBecomeImagesAt150Dpi) {
    const QString pdf = dir.filePath("Coded doc.pdf");
    ASSERT_TRUE(Fx::WriteNumberCodedPdf(pdf.toStdString(), {{288, 360, 0}, {360, 288, 0}, {288, 360, 0}}));
    Converter::Pictavo pictavo(registry);
    for (const QString format : {"png", "jpg", "bmp", "tif"}) {
        SCOPED_TRACE(format.toStdString());
        // Each format gets its own folder, so the path checks below see one format's output only.
        QDir(dir.path()).mkdir(format);
        ConverterRun run(pictavo);
        ASSERT_TRUE(pictavo.ConvertFile({format, pdf, dir.filePath(format + "/out." + format), {}}));
        ASSERT_TRUE(run.Wait());
        // Three pages still end in one report that carries the whole list, not in one final report
        // per page.
        EXPECT_EQ(run.events.last(), "finished list 1");
        ASSERT_EQ(run.results.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString file = run.results[i];
            // The names come from the source's base name and a page number from 1, not from "out"
            // in the requested destination.
            EXPECT_EQ(QFileInfo(file).fileName(), QString("Coded doc_%1.%2").arg(i + 1).arg(format));
            // Going up twice from the file reaches the format's folder, so the images lie in a
            // subfolder made inside it rather than beside "out".
            EXPECT_EQ(QFileInfo(QFileInfo(file).path()).path(), dir.filePath(format));
            const QImage image(file);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), i == 1 ? QSize(750, 600) : QSize(600, 750));
            // Codes count from 0 while file names count from 1: "Coded doc_1" carries code 0.
            // Reading them back also shows that JPEG compression leaves them legible.
            EXPECT_EQ(Fx::ReadPageNumber(image), i);
        }
    }
}

// The bytes of an image saved by Qt at `dpi`, with `edit` applied.
QByteArray Saved(int width, int height, double dpi, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // Qt keeps the resolution as whole dots per metre: 300 dpi becomes 11811 and 150 dpi becomes
    // 5906, so a saved file states its dpi only approximately.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST_F(PictavoTest, PagesAndImagesKeepTheSizeTheyWereDrawnAt) {
    // Gives the first page's size in points. A file that does not open gives an invalid QSizeF of
    // -1 x -1, which fails the size checks of the caller.
    const auto pageSize = [this](const QString& path) {
        const auto opened = registry->Open(ioPath(path.toStdString()));
        if (opened.first < 0)
            return QSizeF();
        const auto info = registry->GetView(opened.first)->GetPage(0)->GeneratePageInfo();
        registry->Close(opened.first);
        return QSizeF(info.width, info.height);
    };
    Converter::Pictavo pictavo(registry);
    // Runs one conversion to its end and returns its files. It uses EXPECT because the ASSERT
    // macros return without a value, which a lambda returning a list cannot do.
    const auto convert = [&](const QString& source, const QString& format, const QString& destination) {
        ConverterRun run(pictavo);
        EXPECT_TRUE(pictavo.ConvertFile({format, source, destination, {}}));
        EXPECT_TRUE(run.Wait());
        return run.results;
    };

    // PDF -> image -> PDF gives the page back.
    const QString a4 = dir.filePath("a4.pdf");
    ASSERT_TRUE(Fx::WriteNumberCodedPdf(a4.toStdString(), {{595, 842, 0}}));
    for (const QString format : {"png", "jpg", "bmp", "tif"}) {
        SCOPED_TRACE(format.toStdString());
        QDir(dir.path()).mkdir(format);
        const QStringList images = convert(a4, format, dir.filePath(format + "/a4." + format));
        ASSERT_EQ(images.size(), 1);
        // The image must state 150 dpi itself; the way back to PDF relies on that figure to find
        // the page size.
        EXPECT_NEAR(QImage(images[0]).dotsPerMeterX() * 0.0254, 150, 0.1);
        // value(0) turns a missing result into an empty path, so a failed conversion shows up as a
        // wrong size and not as an index out of range.
        const QSizeF back = pageSize(convert(images[0], "pdf", dir.filePath(format + "/back.pdf")).value(0));
        // Whole pixels cost a fraction of a point: 595 points are 1239.6 pixels at 150 dpi, and
        // 1240 pixels give back 595.2 points.
        EXPECT_NEAR(back.width(), 595, 1);
        EXPECT_NEAR(back.height(), 842, 1);
    }

    // Images -> PDF: the resolution the file states, else 96 dpi.
    QByteArray untagged = Saved(192, 96, 300, "PNG");
    const int phys = untagged.indexOf("pHYs");
    // indexOf gives -1 when the chunk is absent; the cut below starts 4 bytes before the match, so
    // it must exist.
    ASSERT_GT(phys, 4);
    // A PNG chunk is a 4-byte length, a 4-byte type, its data and a 4-byte checksum. The match is
    // on the type, so the cut starts at the length and takes out the whole chunk, leaving the rest
    // of the file valid.
    untagged.remove(phys - 4, 4 + 4 + 9 + 4);
    QByteArray centimetres = Saved(200, 100, 100, "JPEG");
    // Offsets count from the "J": five bytes of zero-terminated name and two of version put the
    // unit at 7, then the two densities follow, each with its high byte first.
    const int jfif = centimetres.indexOf("JFIF");
    ASSERT_GT(jfif, 0);
    centimetres[jfif + 7] = 2;  // density unit: per centimetre, 50 x 50
    centimetres[jfif + 8] = 0;
    centimetres[jfif + 9] = 50;
    centimetres[jfif + 10] = 0;
    centimetres[jfif + 11] = 50;
    // Points are pixels * 72 / dpi: 600 pixels at 300 dpi make 144. Fifty dots per centimetre are
    // 127 dpi, so 200 pixels make about 113.4. The untagged PNG was saved at 300 dpi, yet its 192
    // pixels must make 144 at 96 dpi; 46 would mean the old figure was still read.
    const struct {
        const char* name;
        QByteArray bytes;
        QSizeF points;
    } cases[] = {
        {"tagged72.tif", Saved(600, 800, 72, "TIFF"), {600, 800}},
        {"tagged300.png", Saved(600, 300, 300, "PNG"), {144, 72}},
        {"tagged200.bmp", Saved(400, 200, 200, "BMP"), {144, 72}},
        {"tagged150.jpg", Saved(300, 150, 150, "JPEG"), {144, 72}},
        {"percm.jpg", centimetres, {200 * 72 / 127.0, 100 * 72 / 127.0}},
        {"untagged.png", untagged, {144, 72}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.writeFile(c.name, c.bytes);
        const QSizeF size = pageSize(convert(source, "pdf", source + ".pdf").value(0));
        EXPECT_NEAR(size.width(), c.points.width(), 0.5);
        EXPECT_NEAR(size.height(), c.points.height(), 0.5);
    }
}

TEST_F(PictavoTest, EncryptedSourcesFailAndACancelLeavesNoPage) {
    const QString locked = dir.filePath("locked.pdf");
    ASSERT_TRUE(Fx::WriteEncryptedPdf(locked.toStdString(), 2, "user", "owner", Fx::kAllPermissions));
    Converter::Pictavo pictavo(registry);
    {
        // The block ends this run before the cancel test attaches its own to the same converter.
        ConverterRun run(pictavo);
        // The conversion is still accepted; the missing password comes out later as the run's
        // error.
        ASSERT_TRUE(pictavo.ConvertFile({"png", locked, dir.filePath("x.png"), {}}));
        ASSERT_TRUE(run.Wait());
        EXPECT_EQ(run.error, AbstractConverter::InvalidSource);
    }
    const QString pdf = dir.filePath("five.pdf");
    ASSERT_TRUE(Fx::WriteNumberCodedPdf(pdf.toStdString(), std::vector<Fx::PageSpec>(5, {288, 360, 0})));
    ConverterRun run(pictavo);
    QDir(dir.path()).mkdir("cancel");
    // The cancel is made from inside the progress signal, while the converter is still reporting.
    // Using the run's context as receiver ends the connection together with the run.
    QObject::connect(&pictavo, &AbstractConverter::ConvertationProgress, &run.context,
                     [&pictavo] { pictavo.CancelConvertation(); });
    ASSERT_TRUE(pictavo.ConvertFile({"png", pdf, dir.filePath("cancel/out.png"), {}}));
    // One page of five is 20 percent, so the cancel comes after the first page with four still to
    // do.
    ASSERT_TRUE(QTest::qWaitFor([&run] { return run.events.contains("progress 20.0"); }, 60000));
    // Nothing is reported after the cancel.
    EXPECT_FALSE(run.Wait(1, 300));
    // The pages written before the cancel go with the sandbox's run.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QDir(dir.filePath("cancel")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(); },
        30000));
}

// A long document's pages, drawn a few per run of the sandbox, each on the disk and told as soon
// as it is drawn, with the pages done of the pages.
TEST_F(PictavoTest, EachPageIsWrittenAndToldAsSoonAsItIsDrawn) {
    const QString pdf = dir.filePath("long.pdf");
    // More pages than the 16 different codes the check below allows for, so the codes repeat.
    const int count = 60;
    ASSERT_TRUE(Fx::WriteNumberCodedPdf(pdf.toStdString(), std::vector<Fx::PageSpec>(count, {288, 360, 0})));
    Converter::Pictavo pictavo(registry);
    ConverterRun run(pictavo);
    QStringList written;
    QStringList counted;
    // Faults seen inside the signal handlers are collected here and asserted once after the wait,
    // with the file or page they concern.
    QStringList wrong;
    QObject::connect(&pictavo, &AbstractConverter::ResultWritten, &run.context, [&](const QString&, const QString& file) {
        written << file;
        // Whole when told, and told in page order.
        const QImage image(file);
        // The file was just appended, so its index is size - 1. Codes wrap at 16: the 17th page
        // carries 0 again. The run's results must still be empty, since the full list comes only
        // at the end.
        if (image.isNull() || Fx::ReadPageNumber(image) != (written.size() - 1) % 16 || !run.results.isEmpty())
            wrong << QString("%1 told as page %2").arg(file).arg(written.size());
    });
    QObject::connect(&pictavo, &AbstractConverter::PagesConverted, &run.context, [&](const QString&, int done, int total) {
        counted << QString("%1/%2").arg(done).arg(total);
        // A page is told before it is counted, so at count 3 exactly three files must have been
        // told.
        if (written.size() != done)
            wrong << QString("page %1 counted with %2 pages told").arg(done).arg(written.size());
    });
    ASSERT_TRUE(pictavo.ConvertFile({"png", pdf, dir.filePath("long.png"), {}}));
    ASSERT_TRUE(run.Wait(1, 120000));
    ASSERT_EQ(run.events.last(), "finished list 1");
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join("; ").toStdString();
    QStringList expected;
    for (int page = 1; page <= count; ++page)
        expected << QString("%1/%2").arg(page).arg(count);
    // Comparing the whole list catches a skipped, repeated or late count as well as a wrong total:
    // it must run from "1/60" to "60/60".
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(written, run.results);
}

using UnifolaTest = EngineTest;

TEST_F(UnifolaTest, MergesPdfsAndImagesInOrder) {
    ASSERT_TRUE(Fx::WriteNumberCodedPdf(dir.filePathUtf8("a.pdf"), {{288, 360, 0}, {288, 360, 0}}));
    ASSERT_TRUE(Fx::WriteEncryptedPdf(dir.filePathUtf8("b.pdf"), 1, "pw", "owner", Fx::kAllPermissions));
    ASSERT_TRUE(Fx::WritePng(dir.filePathUtf8("c.png"), 50, 50));
    // Kept outside the block so that the folder can be looked for after the merger is destroyed.
    QString privateFolder;
    {
        Service::Unifola merger(std::make_shared<FSOnIOTypes>(), registry, std::make_shared<Uniqora>(),
                                std::make_shared<Converter::Pictavo>(registry));
        // With an empty output path the merger chooses the place itself, in a private folder. The
        // second PDF opens only with the password passed beside it.
        const auto result = Merged(merger, {ioPath(), {{dir.filePathUtf8("a.pdf"), ""},
                                                          {dir.filePathUtf8("b.pdf"), "pw"},
                                                          {dir.filePathUtf8("c.png"), ""}}});
        const QString merged = QString::fromStdString(result.path.utf8string());
        ASSERT_FALSE(merged.isEmpty());
        // Two pages from the first PDF, one from the encrypted one and one from the image.
        EXPECT_EQ(Shape(merged).first, 4);
        const std::vector<int> codes = Codes(merged);
        EXPECT_EQ(codes[0], 0);
        EXPECT_EQ(codes[1], 1);
        // The merged file lies one folder below the private one, hence two steps up.
        privateFolder = QFileInfo(QFileInfo(merged).path()).path();
        EXPECT_TRUE(QFileInfo(privateFolder).fileName().startsWith("PDFConverter"));
        // The image's PDF and the service's copy of the image go with the merge.
        QStringList files;
        // The walk starts at the parent of the private folder and includes hidden files, so
        // leftovers beside that folder are found too.
        for (QDirIterator it(QFileInfo(privateFolder).path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();)
            files << QFileInfo(it.next()).fileName();
        EXPECT_EQ(files, QStringList{"merged.pdf"});

        // Explicit output, then the failures: nothing to merge, an unreadable or a foreign input.
        const auto explicitOut = Merged(merger, {dir.filePathUtf8("out.pdf"), {{dir.filePathUtf8("c.png"), ""}}});
        EXPECT_EQ(explicitOut.path.utf8string(), dir.filePathUtf8("out.pdf"));
        // An empty list of files gives an empty path, the same sign of failure as an input that
        // cannot be used.
        EXPECT_TRUE(Merged(merger, {ioPath(), {}}).path.empty());
        dir.writeFile("broken.pdf", "%PDF-1.4 broken");
        dir.writeFile("x.docx", "not mergeable");
        // The signature is that of a real PNG, so the file can be recognised as an image and must
        // fail on its contents.
        dir.writeFile("broken.png", "\x89PNG\r\n\x1a\n broken");
        for (const char* bad : {"broken.pdf", "x.docx", "broken.png"}) {
            // The good file comes first, so the result has to name the input that failed and not
            // simply the first one. The list of files still holds both.
            const auto failed = Merged(merger, {ioPath(), {{dir.filePathUtf8("a.pdf"), ""}, {dir.filePathUtf8(bad), ""}}});
            EXPECT_TRUE(failed.path.empty()) << bad;
            ASSERT_EQ(failed.files.size(), 2u);
            EXPECT_EQ(failed.files.back().utf8string(), dir.filePathUtf8(bad));
            EXPECT_EQ(failed.unusable.utf8string(), dir.filePathUtf8(bad));
            EXPECT_FALSE(failed.tooComplex);
        }
    }
    // The private folder lives as long as the merger; a caller has to take the merged file out
    // before letting the merger go.
    EXPECT_FALSE(QFileInfo::exists(privateFolder));
}

// A merge of documents from real producers and an image keeps each input's outline under one top
// entry named by its file, every named destination (the second copy of the manual's renamed) and
// every internal link landing on its page, and the first input's document information.
TEST_F(UnifolaTest, AMergeKeepsOutlinesDestinationsLinksAndTheFirstInputsInformation) {
    const std::string tex = Fx::ProducedPdf(Fx::Producer::PdfTeX);
    const std::string writer = Fx::ProducedPdf(Fx::Producer::LibreOffice);
    ASSERT_FALSE(tex.empty() || writer.empty()) << "a producer made no document";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(tex), dir.filePath("manual.pdf")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(writer), dir.filePath("letters.pdf")));
    // The same document under a second name makes every destination name of the manual clash with
    // itself.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(tex), dir.filePath("manual copy.pdf")));
    ASSERT_TRUE(Fx::WriteJpeg(dir.filePathUtf8("picture.jpg"), 60, 40));
    const struct {
        const char* name;
        Fx::Reading reading;
    } inputs[] = {{"manual.pdf", Fx::Read(tex)}, {"letters.pdf", Fx::Read(writer)}, {"manual copy.pdf", Fx::Read(tex)}};

    Service::Unifola merger(std::make_shared<FSOnIOTypes>(), registry, std::make_shared<Uniqora>(),
                            std::make_shared<Converter::Pictavo>(registry));
    Service::IMergeWorker::Task task{ioPath(dir.filePathUtf8("merged.pdf")), {}};
    for (const auto& input : inputs)
        task.files.push_back({dir.filePathUtf8(input.name), ""});
    task.files.push_back({dir.filePathUtf8("picture.jpg"), ""});
    ASSERT_FALSE(Merged(merger, task).path.empty());

    Fx::Reading expected;
    size_t destinations = 0;
    // Number of pages before the current input, which is what its page numbers move by in the
    // merge.
    int offset = 0;
    for (const auto& input : inputs) {
        // The file's own entry takes depth 1 and points to the input's first page, so the input's
        // entries move one level down. After an input of 10 pages, an entry of depth 1 on page 2
        // becomes depth 2 on page 12.
        expected.outline.push_back({input.name, 1, offset});
        for (Fx::OutlineEntry entry : input.reading.outline)
            expected.outline.push_back({entry.title, entry.depth + 1, entry.page + offset});
        // Both ends of a link move by the same offset, as source and target lie in the same input.
        for (const auto& [page, target] : input.reading.links)
            expected.links.emplace_back(page + offset, target + offset);
        expected.marks.insert(expected.marks.end(), input.reading.marks.begin(), input.reading.marks.end());
        destinations += input.reading.destinations.size();
        // The reading holds one mark per page, so their number serves as the page count.
        offset += static_cast<int>(input.reading.marks.size());
    }
    // The image has no outline of its own but still gets a top entry, and its single page is
    // expected to read as mark 0.
    expected.outline.push_back({"picture.jpg", 1, offset});
    expected.marks.push_back(0);

    const Fx::Reading merged = Fx::Read(dir.filePathUtf8("merged.pdf"));
    EXPECT_TRUE(merged.checked) << merged.check;
    EXPECT_TRUE(merged.outlineRead) << merged.outlineText;
    EXPECT_EQ(merged.marks, expected.marks);
    EXPECT_EQ(merged.outline, expected.outline) << merged.outlineText;
    EXPECT_EQ(merged.links, expected.links);
    // Makes sure the manual really has destinations; without any, the two counts below would agree
    // and prove nothing.
    EXPECT_GT(inputs[0].reading.destinations.size(), 4u);
    EXPECT_EQ(merged.destinations.size(), destinations);
    // The set drops repeated names, so its size matches the total only if every name in the merged
    // file is unique.
    EXPECT_EQ(std::set<std::string>(merged.destinations.begin(), merged.destinations.end()).size(), destinations)
        << "two inputs' destinations share a name";
    EXPECT_EQ(merged.info, inputs[0].reading.info);
    // Equality alone would also hold for two empty texts; this pins a title that must be there.
    EXPECT_NE(merged.info.find("Title: Round trip manual"), std::string::npos) << merged.info;
}

// A merge waits for its images while the event loop goes on: its result comes once the image
// converter has answered, and a cancelled merge cancels the image and reports nothing.
TEST_F(UnifolaTest, AMergeWaitsForItsImagesOnTheEventLoopAndCanBeCancelled) {
    ASSERT_TRUE(Fx::WriteNumberCodedPdf(dir.filePathUtf8("a.pdf"), {{288, 360, 0}}));
    ASSERT_TRUE(Fx::WritePng(dir.filePathUtf8("c.png"), 50, 50));
    // Plays the converted image: the test copies it to where the merger asked for the result.
    ASSERT_TRUE(Fx::WriteNumberCodedPdf(dir.filePathUtf8("image.pdf"), {{100, 100, 0}}));
    // Records the tasks and cancels it receives and leaves the answer to the test, which can
    // therefore hold the merge at the point where it waits.
    auto images = std::make_shared<Zarvel::Test::ScriptedConverter>();
    Service::Unifola merger(std::make_shared<FSOnIOTypes>(), registry, std::make_shared<Uniqora>(), images);
    const Service::IMergeWorker::Task task{ioPath(), {{dir.filePathUtf8("a.pdf"), ""}, {dir.filePathUtf8("c.png"), ""}}};
    // Both turns use one merger, so the second also shows that it takes a new merge after a
    // finished one.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "answered");
        images->tasks.clear();
        int results = 0;
        Service::IMergeWorker::Result result;
        merger.MergeDocs(task, [&](const Service::IMergeWorker::Result& merged) {
            ++results;
            result = merged;
        });
        QCoreApplication::processEvents();
        // One pass of the event loop must be enough for the merge to hand its image over.
        ASSERT_EQ(images->tasks.size(), 1u);
        EXPECT_EQ(results, 0) << "the image has not been converted yet";
        const AbstractConverter::Task image = images->tasks.front();
        if (cancel) {
            merger.Cancel();
            EXPECT_EQ(images->cancels, 1);
        }
        // The file must be in place before Finished is emitted, as the merger may read it as soon
        // as it hears.
        QFile::copy(dir.filePath("image.pdf"), image.destination);
        // Queued, so the answer comes from the event loop as a real one would. The lambda refers
        // to locals of this turn and must run before the turn ends; both branches below process
        // events first.
        QMetaObject::invokeMethod(
            images.get(), [&] { emit images->Finished(image.source, image.destination, AbstractConverter::DestinationName); },
            Qt::QueuedConnection);
        if (cancel) {
            // The late report and every step it could have set off run, and call nothing.
            for (int turn = 0; turn < 8; ++turn)
                QCoreApplication::processEvents();
            EXPECT_EQ(results, 0);
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return results > 0; }, 10000));
        ASSERT_EQ(results, 1);
        // One page of the PDF and one of the image. The aspect is that of the first page, 0.8, and
        // is compared exactly.
        EXPECT_EQ(Shape(QString::fromStdString(result.path.utf8string())), std::make_pair(2, 1.0 * 288 / 360));
    }
}

}  // namespace
}  // namespace Zarvel::PDF
