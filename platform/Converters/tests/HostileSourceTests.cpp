#include "ConverterRun.h"

#include <Converters/CloudController.h>
#include <Converters/Pictavo.h>
#include <Converters/Unifola.h>
#include <Diskwell/FSOnIOTypes.h>
#include <Foundation/WorkFolder.h>
#include <Pagiron/Core/DocumentConverter.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/Core/ZipWriter.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>
#include <Uniqora/Uniqora.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QTest>

#include <zlib.h>

#include <unistd.h>

namespace Zarvel::PDF::Converter {
namespace {

using Testing::ConverterRun;
using Testing::Merged;

std::unique_ptr<CloudController> MakeNimbora(CloudController::Options options) {
    return std::make_unique<CloudController>(std::make_shared<Uniqora>(), std::move(options));
}

// Everything below the temporary folder and this run's working folder, by absolute path.
QStringList TemporaryEntries() {
    QStringList entries;
    for (const QString& root : {QDir::tempPath(), Zarvel::Core::RunWorkFolder()}) {
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next();
    }
    return entries;
}

// What has appeared there since `before`, apart from the test's own folder.
QStringList TemporaryEntriesLeft(const QStringList& before, const QString& ownFolder) {
    QStringList left;
    for (const QString& entry : TemporaryEntries()) {
        if (!before.contains(entry) && !entry.startsWith(ownFolder))
            left << entry;
    }
    return left;
}

qint64 PeakResidentKiB() {
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QByteArray Nested(int depth) {
    return "<html><body>" + QByteArray("<div>").repeated(depth) + "x" + QByteArray("</div>").repeated(depth) +
           "</body></html>";
}

// An EPUB of a few hundred KiB whose one chapter expands to `megabytes` of XHTML.
void WriteExpandingEpub(const QString& path, int megabytes) {
    Core::ZipWriter zip(path.toStdString());
    zip.Add("mimetype", "application/epub+zip", false);
    zip.Add("META-INF/container.xml",
            "<?xml version=\"1.0\"?><container version=\"1.0\" "
            "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            "full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    zip.Add("content.opf",
            "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
            "<manifest><item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
            "<spine><itemref idref=\"c\"/></spine></package>");
    std::string paragraphs;
    for (int i = 0; i < 20000; ++i)
        paragraphs += "<p>All work and no play makes a dull book.</p>\n";
    int chunks = megabytes * (1 << 20) / int(paragraphs.size());
    zip.Add("c.xhtml", [&, head = true]() mutable -> std::string {
        if (head) {
            head = false;
            return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>";
        }
        if (chunks-- > 0)
            return paragraphs;
        return chunks == -1 ? "</body></html>" : "";
    });
}

// A DjVu page whose header alone declares width × height pixels.
QByteArray DjvuDeclaring(quint16 width, quint16 height) {
    QByteArray info;
    info += char(width >> 8), info += char(width & 0xff), info += char(height >> 8), info += char(height & 0xff);
    info += QByteArray("\x18\x00\x2c\x01\x16\x00", 6);  // version 24, 300 dpi, gamma 2.2, no rotation
    const QByteArray chunk = "INFO" + QByteArray("\0\0\0", 3) + char(info.size()) + info;
    const QByteArray form = "DJVU" + chunk;
    return "AT&TFORM" + QByteArray("\0\0\0", 3) + char(form.size()) + form;
}

// A PNG whose header declares width × height pixels, with one empty data chunk.
QByteArray PngDeclaring(quint32 width, quint32 height) {
    const auto be32 = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        const QByteArray body = type + data;
        return be32(quint32(data.size())) + body +
               be32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    };
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be32(width) + be32(height) + QByteArray("\x08\x06\x00\x00\x00", 5)) +
           chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

// A noisy picture in `format`, so its compressed data is large enough to cut or damage.
QByteArray Picture(const char* format) {
    QImage image(400, 300, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, seed >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One bit in every 97 bytes after the header flipped.
QByteArray BitFlipped(QByteArray bytes) {
    for (int i = 16; i < bytes.size(); i += 97)
        bytes[i] = char(bytes[i] ^ (1 << (i % 8)));
    return bytes;
}

// Sources that crash MuPDF's reader, run away with its time or memory, or declare more
// pixels than may be decoded: each fails alone, within its limits, naming its file, and the
// next file still converts. Images go through the image converter, which decodes them in the
// same sandbox, and so do a merge's: a hostile image ends its merge as the merge's failure,
// naming the image and the reason.
TEST(HostileSourceTest, EachFailsAloneWithinItsLimitsAndLeavesNothing) {
    const QStringList temporaryBefore = TemporaryEntries();
    Zarvel::Test::TempDir dir;
    CloudController::Options options;
    options.memoryLimitBytes = qint64(1) << 30;
    options.cpuLimitSeconds = 4;
    options.documentTimeoutMs = 8000;
    options.djvuTimeoutMs = 8000;
    // The grace before SIGKILL, the start of a program and the copy of its source: on a loaded
    // machine these take many seconds, so the bound tells only that a limit ended the run, far
    // before the limits of the memory row or the end of an unlimited run.
    constexpr qint64 kMarginMs = 37000;

    dir.writeFile("deep20k.html", Nested(20000));
    dir.writeFile("deep200k.html", Nested(200000));
    dir.writeFile("deep.xhtml", "<?xml version=\"1.0\"?>" + Nested(200000));
    WriteExpandingEpub(dir.filePath("expanding.epub"), 300);
    {
        QFile text(dir.filePath("huge.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        const QByteArray lines = QByteArray("the quick brown fox jumps over the lazy dog\n").repeated(1 << 14);
        while (text.size() < 300ll << 20)
            ASSERT_EQ(text.write(lines), lines.size());
    }
    dir.writeFile("vast.png", PngDeclaring(20000, 20000));   // refused by its header
    dir.writeFile("bloat.png", PngDeclaring(12000, 12000));  // more than may be decoded while opening
    dir.writeFile("good.html", "<html><body><p>Still converting</p></body></html>");
    // One row meets the memory limit alone: its CPU and wall limits are far off, so only the
    // address-space limit can end the reading of its 300 MB chapter in time.
    CloudController::Options memoryOnly = options;
    memoryOnly.memoryLimitBytes = qint64(256) << 20;
    memoryOnly.cpuLimitSeconds = 120;
    memoryOnly.documentTimeoutMs = 240000;
    struct Bomb {
        QString name;
        const CloudController::Options& limits;
    };
    std::vector<Bomb> bombs = {{"deep20k.html", options}, {"deep200k.html", options}, {"deep.xhtml", options},
                               {"expanding.epub", options}, {"huge.txt", options},   {"vast.png", options},
                               {"bloat.png", options},      {"expanding.epub", memoryOnly}};
    if (!QStandardPaths::findExecutable("ddjvu").isEmpty() && !QStandardPaths::findExecutable("djvused").isEmpty()) {
        dir.writeFile("vast.djvu", DjvuDeclaring(65535, 65535));
        bombs.push_back({"vast.djvu", options});
    }

    Zarvel::Test::LogCapture log;
    const auto registry = std::make_shared<Core::DocumentRegistry>(nullptr);
    // The service, the image converter and the merger under one set of limits.
    struct Converters {
        Converters(const std::shared_ptr<Core::DocumentRegistry>& registry, const CloudController::Options& limits)
            : nimbora(MakeNimbora(limits)),
              pictavo(std::make_unique<Pictavo>(registry, limits)),
              merger(std::make_unique<Service::Unifola>(std::make_shared<FSOnIOTypes>(), registry,
                                                        std::make_shared<Uniqora>(),
                                                        std::make_shared<Pictavo>(registry, limits))) {}
        AbstractConverter& For(const QString& name) {
            return name.endsWith(".png") || name.endsWith(".jpg") || name.endsWith(".tif")
                       ? static_cast<AbstractConverter&>(*pictavo)
                       : *nimbora;
        }
        std::unique_ptr<CloudController> nimbora;
        std::unique_ptr<Pictavo> pictavo;
        std::unique_ptr<Service::Unifola> merger;
    };
    auto converters = std::make_unique<Converters>(registry, options);
    auto memoryOnlyConverters = std::make_unique<Converters>(registry, memoryOnly);
    const QString pdf = dir.filePath("two.pdf");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteNumberCodedPdf(pdf.toStdString(), {{288, 360, 0}, {288, 360, 0}}));
    for (const Bomb& bomb : bombs) {
        const QString& name = bomb.name;
        const bool alone = &bomb.limits == &memoryOnly;
        SCOPED_TRACE(name.toStdString() + (alone ? " at the memory limit alone" : ""));
        Converters& used = alone ? *memoryOnlyConverters : *converters;
        const QString source = dir.filePath(name);
        AbstractConverter& converter = used.For(name);
        ConverterRun run(converter);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(converter.ConvertFile({"pdf", source, dir.filePath(name + ".pdf"), {}}));
        ASSERT_TRUE(run.Wait(1, 60000));
        EXPECT_LT(clock.elapsed(), options.documentTimeoutMs + kMarginMs);
        EXPECT_TRUE(run.results.isEmpty());
        EXPECT_EQ(run.error, AbstractConverter::TooComplex);
        EXPECT_TRUE(log.contains(google::GLOG_ERROR, source.toStdString() + " failed: too large or too complex"))
            << log.dump();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name + ".pdf")));
        if (name.endsWith(".png")) {
            clock.restart();
            const auto merged =
                Merged(*used.merger, {ioPath(), {{ioPath(pdf.toStdString()), ""}, {ioPath(source.toStdString()), ""}}});
            EXPECT_LT(clock.elapsed(), options.documentTimeoutMs + kMarginMs);
            EXPECT_TRUE(merged.path.empty());
            EXPECT_EQ(merged.unusable.utf8string(), source.toStdString());
            EXPECT_TRUE(merged.tooComplex);
        }
    }
    QFile::remove(dir.filePath("huge.txt"));

    // Damaged images end within the limits too: as what could be read of them, or as their failure.
    dir.writeFile("cut.jpg", Picture("JPEG").left(4000));
    dir.writeFile("flipped.tif", BitFlipped(Picture("TIFF")));
    dir.writeFile("good.png", Picture("PNG"));
    const auto good =
        Merged(*converters->merger, {ioPath(), {{ioPath(pdf.toStdString()), ""}, {dir.filePathUtf8("good.png"), ""}}});
    EXPECT_EQ(Core::DocumentConverter::CountPdfPages(good.path.utf8string()), 3);
    for (const QString name : {"cut.jpg", "flipped.tif", "good.html", "good.png"}) {
        SCOPED_TRACE(name.toStdString());
        AbstractConverter& converter = converters->For(name);
        ConverterRun run(converter);
        const QString result = dir.filePath(name + ".pdf");
        ASSERT_TRUE(converter.ConvertFile({"pdf", dir.filePath(name), result, {}}));
        ASSERT_TRUE(run.Wait(1, options.documentTimeoutMs + kMarginMs));
        if (name.startsWith("good") || run.error == 0) {
            EXPECT_EQ(run.results, QStringList{result}) << run.events.join(", ").toStdString();
            EXPECT_GT(Core::DocumentConverter::CountPdfPages(result.toStdString()), 0);
        } else {
            EXPECT_FALSE(QFileInfo::exists(result));
        }
    }

    EXPECT_LT(PeakResidentKiB(), 500 * 1024);
    converters.reset();
    memoryOnlyConverters.reset();
    const QStringList left = TemporaryEntriesLeft(temporaryBefore, dir.path());
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

// A DjVu whose decoder meets the memory limit (ddjvu says it cannot allocate the page) or the
// CPU limit (a stand-in decoder that never stops) is too large or too complex, not damaged.
TEST(HostileSourceTest, ADjvuThatMeetsALimitIsTooComplexNotInvalid) {
    if (QStandardPaths::findExecutable("ddjvu").isEmpty() || QStandardPaths::findExecutable("djvused").isEmpty())
        GTEST_SKIP() << "djvulibre is not installed";
    Zarvel::Test::TempDir dir;
    const QString spinning = dir.writeFile("spinning-ddjvu", "#!/bin/sh\nwhile :; do :; done\n");
    QFile::setPermissions(spinning, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        const char* name;
        QByteArray djvu;
        QString ddjvu;  // empty: djvulibre's
        qint64 memoryLimit;
        int cpuSeconds;
    } cases[] = {
        // 12000 x 12000 is within the pixel limit; its page buffer is not within 256 MiB.
        {"memory", DjvuDeclaring(12000, 12000), {}, qint64(256) << 20, 120},
        {"cpu", DjvuDeclaring(100, 100), spinning, qint64(1) << 30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloudController::Options options;
        options.ddjvu = c.ddjvu;
        options.memoryLimitBytes = c.memoryLimit;
        options.cpuLimitSeconds = c.cpuSeconds;
        auto nimbora = MakeNimbora(options);
        ConverterRun run(*nimbora);
        const QString result = dir.filePath(QString(c.name) + ".pdf");
        ASSERT_TRUE(nimbora->ConvertFile({"pdf", dir.writeFile(QString(c.name) + ".djvu", c.djvu), result, {}}));
        ASSERT_TRUE(run.Wait(1, 60000));
        EXPECT_EQ(run.error, AbstractConverter::TooComplex) << run.events.join(", ").toStdString();
        EXPECT_FALSE(QFileInfo::exists(result));
    }
}

// Image sizes of a PDF, "WxH" each, as pdfimages lists them.
QStringList ImageSizes(const QString& pdf) {
    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    list.waitForFinished(30000);
    QStringList sizes;
    for (const QByteArray& line : list.readAllStandardOutput().split('\n').mid(2)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4)
            sizes << fields[3] + "x" + fields[4];
    }
    return sizes;
}

// A document folder with its own 20×10 image, and a 40×30 secret beside it that no reference
// may reach; a loopback listener that no conversion may call.
class LinkedContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("pdfimages").isEmpty())
            GTEST_SKIP() << "pdfimages (poppler-utils) is not installed";
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = listener.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
        docs = dir.makeDir("docs");
        dir.makeDir("secret");
        QImage own(20, 10, QImage::Format_RGB32), secret(40, 30, QImage::Format_RGB32);
        own.fill(Qt::blue);
        secret.fill(Qt::red);
        ASSERT_TRUE(own.save(docs + "/own.png"));
        ASSERT_TRUE(secret.save(dir.filePath("secret/secret.png")));
        remote = QString("http://127.0.0.1:%1/remote.png").arg(listener.serverPort());
        secretUrl = QUrl::fromLocalFile(dir.filePath("secret/secret.png")).toString();
    }

    // Converts and lists the result's images; the listener has had its chance to be called.
    QStringList ConvertedImages(const QString& name, int timeoutMs) {
        auto nimbora = MakeNimbora({});
        ConverterRun run(*nimbora);
        const QString result = dir.filePath(name + ".pdf");
        EXPECT_TRUE(nimbora->ConvertFile({"pdf", docs + "/" + name, result, {}}));
        EXPECT_TRUE(run.Wait(1, timeoutMs)) << run.events.join(", ").toStdString();
        EXPECT_EQ(run.results, QStringList{result}) << run.events.join(", ").toStdString();
        QCoreApplication::processEvents();
        return ImageSizes(result);
    }

    Zarvel::Test::TempDir dir;
    QTcpServer listener;
    int connections = 0;
    QString docs, remote, secretUrl;
};

TEST_F(LinkedContentTest, HtmlReferencesStayInsideTheDocumentsFolder) {
    // Its own image, then every way out: up the tree, up and back down, absolute, file: and http.
    const QStringList sources = {"own.png",
                                 "../secret/secret.png",
                                 "../../" + QDir(dir.path()).dirName() + "/secret/secret.png",
                                 dir.filePath("secret/secret.png"),
                                 secretUrl,
                                 remote};
    QByteArray html = "<html><body><p>Page</p>", xhtml = "<?xml version=\"1.0\"?><html "
                                                          "xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Page</p>";
    for (const QString& source : sources) {
        html += "<img src=\"" + source.toUtf8() + "\">";
        xhtml += "<img src=\"" + source.toUtf8() + "\"/>";
    }
    dir.writeFile("docs/page.html", html + "</body></html>");
    dir.writeFile("docs/page.xhtml", xhtml + "</body></html>");
    for (const QString name : {"page.html", "page.xhtml"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ConvertedImages(name, 30000), QStringList{"20x10"});
    }
    EXPECT_EQ(connections, 0);
}

// An ODT whose frames link an image on the listener and the secret file.
void WriteLinkingOdt(const QString& path, const QStringList& links) {
    Core::ZipWriter zip(path.toStdString());
    zip.Add("mimetype", "application/vnd.oasis.opendocument.text", false);
    zip.Add("META-INF/manifest.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
            "<manifest:file-entry manifest:full-path=\"/\" "
            "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
            "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
            "</manifest:manifest>");
    std::string frames;
    for (const QString& link : links) {
        frames += "<text:p><draw:frame text:anchor-type=\"as-char\" svg:width=\"2cm\" svg:height=\"1.5cm\">"
                  "<draw:image xlink:href=\"" + link.toStdString() + "\" xlink:type=\"simple\" xlink:show=\"embed\" "
                  "xlink:actuate=\"onLoad\"/></draw:frame></text:p>";
    }
    zip.Add("content.xml",
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
            "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\"><office:body><office:text>"
            "<text:p>Linked</text:p>") + frames + "</office:text></office:body></office:document-content>");
}

TEST_F(LinkedContentTest, OfficeDocumentsNeitherFetchNorEmbedLinks) {
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    dir.writeFile("docs/page.doc", "<html><body><p>Linked</p><img src=\"" + remote.toUtf8() + "\"><img src=\"" +
                                       secretUrl.toUtf8() + "\"></body></html>");
    WriteLinkingOdt(docs + "/linked.odt", {remote, secretUrl});
    for (const QString name : {"page.doc", "linked.odt"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ConvertedImages(name, 110000), QStringList{});
    }
    EXPECT_EQ(connections, 0);
}

// Polls (the event loop running) until `done` holds; false after about 30 s.
template <typename F>
bool Eventually(F done) {
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        QTest::qWait(10);
    }
    return false;
}

// The program's normal quit destroys the service while a document converts, or the user
// cancels an image's conversion: its process goes, nothing is reported, and nothing of the
// conversion stays in the temporary or working folders.
TEST(HostileSourceTest, EndingAConversionMidWayStopsItsProgramAndLeavesNothing) {
    const auto sandboxes = [] {
        QProcess find;
        find.start("pgrep", {"-f", "-P", QString::number(::getpid()), "ConverterSandbox"});
        find.waitForFinished();
        return find.readAllStandardOutput().trimmed();
    };
    const auto registry = std::make_shared<Core::DocumentRegistry>(nullptr);
    const struct {
        const char* name;
        bool cancel;  // else the converter is destroyed
    } cases[] = {{"deep.html", false}, {"alpha.png", true}, {"alpha.png", false}};
    for (const auto& c : cases) {
        const QString name = c.name;
        SCOPED_TRACE(name.toStdString() + (c.cancel ? " cancelled" : " destroyed"));
        const QStringList before = TemporaryEntries();
        Zarvel::Test::TempDir dir;
        const QString source =
            // Within the image limits, with transparency: the sandbox decodes its rows for a while.
            dir.writeFile(name, name.endsWith(".png") ? PngDeclaring(9000, 9000) : Nested(200000));
        std::unique_ptr<AbstractConverter> converter;
        if (name.endsWith(".png"))
            converter = std::make_unique<Pictavo>(registry);
        else
            converter = MakeNimbora({});
        ConverterRun run(*converter);
        ASSERT_TRUE(converter->ConvertFile({"pdf", source, dir.filePath(name + ".pdf"), {}}));
        ASSERT_TRUE(Eventually([&] { return !sandboxes().isEmpty(); }));
        if (c.cancel)
            EXPECT_TRUE(converter->CancelConvertation());
        else
            converter.reset();
        EXPECT_TRUE(Eventually([&] { return sandboxes().isEmpty(); }));
        converter.reset();
        const QStringList left = TemporaryEntriesLeft(before, dir.path());
        EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
        EXPECT_TRUE(run.ended.isEmpty());
    }
}

// A cancelled LibreOffice run: its temporary files were in the task folder and went with it,
// and the single-instance socket it makes for the private profile is not left in /tmp.
TEST(OfficeDebrisTest, ACancelledOfficeRunLeavesNoTemporaryFilesOrSocket) {
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    Zarvel::Test::TempDir dir;
    // Long enough that LibreOffice is still at it when the cancel comes.
    const QString source =
        dir.writeFile("letter.rtf", "{\\rtf1\\ansi " + QByteArray("Alpha page\\par ").repeated(20000) + "}");
    auto nimbora = MakeNimbora({});
    ASSERT_TRUE(nimbora->ConvertFile({"pdf", source, dir.filePath("letter.pdf"), {}}));
    const auto officeTemporary = [] { return TemporaryEntries().filter(QRegularExpression("/lu[^/]*\\.tmp$")); };
    ASSERT_TRUE(Eventually([&] { return !officeTemporary().isEmpty(); }));
    const QStringList works = QDir(Zarvel::Core::RunWorkFolder()).entryList({"PDFConverter*"}, QDir::Dirs);
    ASSERT_EQ(works.size(), 1);
    const QDir work(Zarvel::Core::RunWorkFolder() + "/" + works[0]);
    const QStringList profiles = work.entryList({"office*"}, QDir::Dirs);
    ASSERT_EQ(profiles.size(), 1);
    // LibreOffice names the socket after the MD5 of its profile's URL in UTF-16, each byte in
    // hex without its leading zero.
    const QString url = QUrl::fromLocalFile(work.filePath(profiles[0])).toString();
    const QByteArray utf16(reinterpret_cast<const char*>(url.utf16()), url.size() * 2);
    QString socket = QString("/tmp/OSL_PIPE_%1_SingleOfficeIPC_").arg(::getuid());
    for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5))
        socket += QString::number(static_cast<unsigned char>(byte), 16);
    ASSERT_TRUE(Eventually([&] { return QFileInfo::exists(socket); }));

    ConverterRun run(*nimbora);
    EXPECT_TRUE(nimbora->CancelConvertation());
    EXPECT_TRUE(Eventually([&] { return work.entryList({"task*"}, QDir::Dirs).isEmpty(); }));
    EXPECT_TRUE(officeTemporary().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_TRUE(run.ended.isEmpty());
}

}  // namespace
}  // namespace Zarvel::PDF::Converter
