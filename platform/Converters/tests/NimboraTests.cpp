#include "ConverterRun.h"

#include <Converters/CloudController.h>
#include <Pagiron/Core/DocumentConverter.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>
#include <Uniqora/Uniqora.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <signal.h>

namespace Zarvel::PDF::Converter {
namespace {

namespace Fx = Zarvel::Test::Fixtures;
using Testing::ConverterRun;

const std::vector<std::string> kMarkers = {"Alpha page", "Bravo page", "Charlie page"};

std::unique_ptr<CloudController> MakeNimbora(CloudController::Options options = {}) {
    return std::make_unique<CloudController>(std::make_shared<Uniqora>(), std::move(options));
}

// The text of a result, read back through the engine or the document's own XML.
std::string TextOf(const QString& path, const QString& format) {
    if (format == "docx")
        return Fx::ReadZipEntry(path.toStdString(), "word/document.xml");
    if (format == "odt")
        return Fx::ReadZipEntry(path.toStdString(), "content.xml");
    if (format == "pdf" || format == "epub") {
        const QString text = path + ".txt";
        const auto result = Core::DocumentConverter::Convert(path.toStdString(), format.toStdString(),
                                                             text.toStdString(), "txt", {}, nullptr);
        return result == Core::DocumentConverter::Result::Done ? Fx::ReadBytes(text.toStdString()) : std::string();
    }
    return Fx::ReadBytes(path.toStdString());
}

void ExpectMarkersInOrder(const std::string& text) {
    size_t from = 0;
    for (const std::string& marker : kMarkers) {
        const size_t at = text.find(marker, from);
        ASSERT_NE(at, std::string::npos) << marker << " in " << text.substr(0, 400);
        from = at + marker.size();
    }
}

QString Convert(CloudController& nimbora, const QString& source, const QString& destination, const QString& format,
                int* error = nullptr) {
    ConverterRun run(nimbora);
    EXPECT_TRUE(nimbora.ConvertFile({format, source, destination, {}}));
    EXPECT_TRUE(run.Wait());
    if (error)
        *error = run.error;
    return run.results.value(0);
}

bool HaveDjvuTools() {
    for (const char* tool : {"c44", "djvm", "ddjvu", "djvused"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    }
    return true;
}

// A two-page DjVu made from grey images.
QString WriteDjvu(Zarvel::Test::TempDir& dir) {
    QImage image(120, 90, QImage::Format_Grayscale8);
    image.fill(128);
    image.save(dir.filePath("p.pgm"), "PGM");
    QProcess::execute("c44", {dir.filePath("p.pgm"), dir.filePath("p.djvu")});
    QProcess::execute("djvm", {"-c", dir.filePath("book.djvu"), dir.filePath("p.djvu"), dir.filePath("p.djvu")});
    return dir.filePath("book.djvu");
}

TEST(NimboraTest, EveryDocumentPairKeepsItsPagesInOrder) {
    Zarvel::Test::TempDir dir;
    const QString pdf = dir.filePath("three.pdf");
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0]}, {kMarkers[1]}, {kMarkers[2]}}));
    auto nimbora = MakeNimbora();
    for (const QString format : {"docx", "odt", "html", "xhtml", "txt", "epub"}) {
        SCOPED_TRACE(format.toStdString());
        const QString result = Convert(*nimbora, pdf, dir.filePath("out." + format), format);
        ASSERT_EQ(result, dir.filePath("out." + format));
        ExpectMarkersInOrder(TextOf(result, format));
    }
    // The EPUB opens with a stored "mimetype".
    const std::string epub = Fx::ReadBytes(dir.filePathUtf8("out.epub"));
    ASSERT_GT(epub.size(), 38u);
    EXPECT_EQ(epub.substr(30, 8), "mimetype");
    EXPECT_EQ(epub[8], 0);
    EXPECT_EQ(epub[9], 0);

    dir.writeFile("in.txt", QByteArray("Alpha page\nBravo page \xff\nCharlie page\n"));
    dir.writeFile("in.html", "<html><body><p>Alpha page</p><p>Bravo page</p><p>Charlie page</p></body></html>");
    dir.writeFile("in.xhtml",
                  "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Alpha page</p>"
                  "<p>Bravo page</p><p>Charlie page</p></body></html>");
    QFile::copy(dir.filePath("out.epub"), dir.filePath("in.epub"));
    for (const QString suffix : {"txt", "html", "xhtml", "epub"}) {
        SCOPED_TRACE(suffix.toStdString());
        const QString result = Convert(*nimbora, dir.filePath("in." + suffix), dir.filePath(suffix + ".pdf"), "pdf");
        ASSERT_EQ(result, dir.filePath(suffix + ".pdf"));
        ExpectMarkersInOrder(TextOf(result, "pdf"));
    }

    if (!HaveDjvuTools())
        GTEST_SKIP() << "djvulibre is not installed";
    const QString djvu = WriteDjvu(dir);
    const QString result = Convert(*nimbora, djvu, dir.filePath("book.pdf"), "pdf");
    ASSERT_EQ(result, dir.filePath("book.pdf"));
    EXPECT_EQ(Core::DocumentConverter::CountPdfPages(result.toStdString()), 2);
}

TEST(NimboraTest, ReportsEachPhaseInOrder) {
    Zarvel::Test::TempDir dir;
    const QString pdf = dir.filePath("three.pdf");
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0]}, {kMarkers[1]}, {kMarkers[2]}}));
    auto nimbora = MakeNimbora();
    ConverterRun run(*nimbora);
    QSignalSpy finished(nimbora.get(),
                        QOverload<const QString&, const QString&, AbstractConverter::ResultOptions>::of(
                            &AbstractConverter::Finished));
    ASSERT_TRUE(nimbora->ConvertFile({"txt", pdf, dir.filePath("out.txt"), {}}));
    ASSERT_TRUE(run.Wait());
    const qint64 size = QFileInfo(pdf).size();
    const qint64 written = QFileInfo(dir.filePath("out.txt")).size();
    ASSERT_GE(run.events.size(), 8);
    EXPECT_EQ(run.events.first(), "upload 0/" + QString::number(size));
    const int started = run.events.indexOf("started");
    ASSERT_GT(started, 0);
    EXPECT_EQ(run.events[started - 1], QString("upload %1/%1").arg(size));
    EXPECT_EQ(run.events.mid(started + 1, 3), (QStringList{"progress 33.3", "progress 66.7", "progress 100.0"}));
    EXPECT_EQ(run.events[started + 4], "download 0/" + QString::number(written));
    EXPECT_EQ(run.events[run.events.size() - 2], QString("download %1/%1").arg(written));
    EXPECT_EQ(run.events.last(), "finished");
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toString(), pdf);
    EXPECT_EQ(finished[0][1].toString(), dir.filePath("out.txt"));
}

// Text longer than one slice of the reader, with a line of three-byte characters longer than a
// slice, so a cut falls inside a character.
TEST(NimboraTest, LongTextKeepsEveryCharacterAcrossItsSlices) {
    Zarvel::Test::TempDir dir;
    const QByteArray euros = QString(QChar(0x20AC)).repeated(200000).toUtf8();
    dir.writeFile("long.txt", "Alpha page\n" + euros + "\nBravo page\n" +
                                  QByteArray("a line of filler text\n").repeated(30000) + "Charlie page\n");
    auto nimbora = MakeNimbora();
    const QString result = Convert(*nimbora, dir.filePath("long.txt"), dir.filePath("long.pdf"), "pdf");
    ASSERT_EQ(result, dir.filePath("long.pdf"));
    const QString text = QString::fromStdString(TextOf(result, "pdf"));
    ExpectMarkersInOrder(text.toStdString());
    EXPECT_EQ(text.count(QChar(0x20AC)), 200000);
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
}

TEST(NimboraTest, BadSourcesAndDestinationsFailWithTheirType) {
    Zarvel::Test::TempDir dir;
    auto nimbora = MakeNimbora();
    const QString pdf = dir.filePath("one.pdf");
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0]}}));
    const QString locked = dir.filePath("locked.pdf");
    ASSERT_TRUE(Fx::WriteEncryptedPdf(locked.toStdString(), 1, "user", "owner", Fx::kAllPermissions));
    dir.writeFile("corrupt.epub", "PK\x03\x04 not really a zip");
    dir.writeFile("broken.djvu", "AT&TFORM garbage");
    struct Case {
        QString source, format, destination;
        int error;
    };
    std::vector<Case> cases = {
        {dir.filePath("missing.pdf"), "txt", dir.filePath("a.txt"), AbstractConverter::InvalidSource},
        {locked, "txt", dir.filePath("b.txt"), AbstractConverter::InvalidSource},
        {dir.filePath("corrupt.epub"), "pdf", dir.filePath("c.pdf"), AbstractConverter::InvalidSource},
        {pdf, "txt", dir.filePath("no/such/folder/d.txt"), AbstractConverter::WriteFailed},
    };
    if (HaveDjvuTools())
        cases.push_back({dir.filePath("broken.djvu"), "pdf", dir.filePath("e.pdf"), AbstractConverter::InvalidSource});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        int error = 0;
        EXPECT_TRUE(Convert(*nimbora, c.source, c.destination, c.format, &error).isEmpty());
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(QFileInfo::exists(c.destination));
    }
}

// Stand-ins for soffice: a shell script per behaviour, the process ids it started written
// beside it.
class StandInTest : public ::testing::Test {
protected:
    QString Script(const QString& name, const QString& body) {
        const QString path = dir.writeFile(name, ("#!/bin/sh\necho $$ >> " + dir.filePath("pids") + "\n" + body).toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    std::vector<pid_t> Pids() {
        std::vector<pid_t> pids;
        for (const QByteArray& line : QByteArray::fromStdString(Fx::ReadBytes(dir.filePathUtf8("pids"))).split('\n')) {
            if (!line.trimmed().isEmpty())
                pids.push_back(line.trimmed().toInt());
        }
        return pids;
    }
    // Every process the stand-in started has gone (reaped or not, it no longer runs); a killed
    // process takes a moment to go.
    bool AllGone() {
        const auto gone = [this] {
            for (const pid_t pid : Pids()) {
                QFile status(QString("/proc/%1/stat").arg(pid));
                if (status.open(QIODevice::ReadOnly) && !status.readAll().contains(") Z "))
                    return false;
            }
            return true;
        };
        for (int i = 0; i < 300; ++i) {
            if (gone())
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    QString Office() {
        return dir.writeFile("report.docx", "stand-ins never read this");
    }

    Zarvel::Test::TempDir dir;
};

TEST_F(StandInTest, ProgramFailuresAndTimeOutsFailWithNothingLeftRunning) {
    const QString outdir = "for a; do if [ \"$prev\" = --outdir ]; then out=$a; fi; prev=$a; done\n";
    const std::vector<std::pair<QString, QString>> programs = {
        {"sleeps", "sleep 30 &\necho $! >> " + dir.filePath("pids") + "\nwait\n"},
        {"exit1", "exit 1\n"},
        {"nothing", "exit 0\n"},
        {"notpdf", outdir + "echo 'not a pdf' > \"$out/input.pdf\"\nexit 0\n"},
    };
    for (const auto& [name, body] : programs) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(dir.filePath("pids"));
        CloudController::Options options;
        options.soffice = Script(name, body);
        options.officeTimeoutMs = 500;
        auto nimbora = MakeNimbora(options);
        int error = 0;
        EXPECT_TRUE(Convert(*nimbora, Office(), dir.filePath(name + ".pdf"), "pdf", &error).isEmpty());
        EXPECT_EQ(error, AbstractConverter::ConversionFailed);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name + ".pdf")));
        EXPECT_FALSE(Pids().empty());
        EXPECT_TRUE(AllGone());
    }
}

TEST_F(StandInTest, CancelStopsTheProgramAndReportsNothingMore) {
    CloudController::Options options;
    options.soffice = Script("sleeps", "sleep 30 &\necho $! >> " + dir.filePath("pids") + "\nwait\n");
    auto nimbora = MakeNimbora(options);
    ConverterRun run(*nimbora);
    QSignalSpy started(nimbora.get(), &AbstractConverter::ConvertationStarted);
    ASSERT_TRUE(nimbora->ConvertFile({"pdf", Office(), dir.filePath("cancelled.pdf"), {}}));
    ASSERT_TRUE(started.wait(10000));
    // The stand-in has written both its ids once the second line is there.
    for (int i = 0; i < 200 && Pids().size() < 2; ++i)
        QTest::qWait(10);
    ASSERT_EQ(Pids().size(), 2u);
    EXPECT_TRUE(nimbora->CancelConvertation());
    EXPECT_TRUE(AllGone());
    EXPECT_FALSE(run.Wait(1, 300));
    EXPECT_TRUE(run.ended.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("cancelled.pdf")));
}

TEST_F(StandInTest, AMissingProgramRemovesExactlyItsOwnPairs) {
    CloudController::Options options;
    options.soffice = dir.filePath("not-installed/soffice");
    options.ddjvu = dir.filePath("not-installed/ddjvu");
    auto nimbora = MakeNimbora(options);
    const auto formats = nimbora->GetSupportedFormats();
    for (const char* office : {"doc", "docx", "odt", "rtf", "xls", "xlsx", "ods", "ppt", "pptx", "odp", "djvu", "djv"})
        EXPECT_EQ(formats.count(office), 0u) << office;
    EXPECT_EQ(formats.at("pdf"), (QStringList{"docx", "odt", "html", "xhtml", "txt", "epub"}));
    for (const char* reflow : {"epub", "html", "xhtml", "txt"})
        EXPECT_EQ(formats.at(reflow), QStringList{"pdf"}) << reflow;
    EXPECT_TRUE(nimbora->DoesServiceAvailable());
    EXPECT_FALSE(nimbora->ConvertFile({"pdf", Office(), dir.filePath("x.pdf"), {}}));

    // Installing the program while the converter lives makes its pairs appear.
    options.soffice = Script("soffice", "exit 0\n");
    EXPECT_EQ(MakeNimbora(options)->GetSupportedFormats().count("docx"), 1u);
}

// LibreOffice itself: two office documents one after the other, in a private profile.
TEST(NimboraOfficeTest, OfficeDocumentsBecomePdfsInAPrivateProfile) {
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    Zarvel::Test::TempDir dir;
    const QString pdf = dir.filePath("source.pdf");
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0], kMarkers[1], kMarkers[2]}}));
    ASSERT_EQ(Core::DocumentConverter::Convert(pdf.toStdString(), "pdf", dir.filePathUtf8("letter.docx"), "docx", {},
                                               nullptr),
              Core::DocumentConverter::Result::Done);
    dir.writeFile("notes.rtf", "{\\rtf1\\ansi {\\fonttbl {\\f0 Liberation Sans;}}\\f0\\fs24 Alpha page\\par "
                               "Bravo page\\par Charlie page\\par}");
    auto nimbora = MakeNimbora();
    ConverterRun run(*nimbora);
    ASSERT_TRUE(nimbora->ConvertFile({"pdf", dir.filePath("letter.docx"), dir.filePath("letter.pdf"), {}}));
    ASSERT_TRUE(nimbora->ConvertFile({"pdf", dir.filePath("notes.rtf"), dir.filePath("notes.pdf"), {}}));
    ASSERT_TRUE(run.Wait(2, 110000)) << run.events.join(", ").toStdString();
    EXPECT_EQ(run.error, 0);
    for (const QString name : {"letter.pdf", "notes.pdf"}) {
        SCOPED_TRACE(name.toStdString());
        ExpectMarkersInOrder(TextOf(dir.filePath(name), "pdf"));
    }
    EXPECT_TRUE(run.events.contains("progress 0.0"));
    EXPECT_TRUE(run.events.contains("progress 100.0"));
    // The user's own profile is never made or touched.
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/.config/libreoffice"));
}

}  // namespace
}  // namespace Zarvel::PDF::Converter
