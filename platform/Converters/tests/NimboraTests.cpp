/*
 * Tests the document converter controller end to end: a fixture or hand-written source goes in,
 * and the result is read back as text, XML or raw ZIP bytes. MakeNimbora builds the controller,
 * Convert runs one conversion to its end, and TextOf with ExpectMarkersInOrder checks that the
 * content survived in order. Tests that look at signals attach their recorder before ConvertFile,
 * because the outcome arrives as events. StandInTest swaps the office program for shell scripts
 * that log their process ids to one shared "pids" file, which shows what was started and whether
 * it has gone. Tests that need outside tools skip themselves when those are not installed.
 */
#include "ConverterRun.h"

#include <Converters/CloudController.h>
#include <Pagiron/Core/DocumentConverter.h>
#include <Foundation/WorkFolder.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/ScopedEnvironment.h>
#include <TestSupport/TempDir.h>
#include <Uniqora/Uniqora.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSet>
#include <QTest>
#include <QUuid>
#include <QXmlStreamReader>

#include <random>
#include <tuple>

#include <signal.h>
#include <unistd.h>

namespace Zarvel::PDF::Converter {
namespace {

namespace Fx = Zarvel::Test::Fixtures;
using Testing::ConverterRun;

// The order matters: ExpectMarkersInOrder searches for the strings in this sequence, and the
// fixtures put index 0 on the first page, 1 on the second and 2 on the third.
const std::vector<std::string> kMarkers = {"Alpha page", "Bravo page", "Charlie page"};

// Options are taken by value, so a test may go on reading or changing its own copy after the
// controller is built. Each call also creates a new engine, so no two controllers made here share
// one.
std::unique_ptr<CloudController> MakeNimbora(CloudController::Options options = {}) {
    return std::make_unique<CloudController>(std::make_shared<Uniqora>(), std::move(options));
}

// The text of a result, read back through the engine or the document's own XML.
std::string TextOf(const QString& path, const QString& format) {
    // For the two office formats the raw XML comes back with its tags, so a marker is only found
    // when no tag splits its words.
    if (format == "docx")
        return Fx::ReadZipEntry(path.toStdString(), "word/document.xml");
    if (format == "odt")
        return Fx::ReadZipEntry(path.toStdString(), "content.xml");
    if (format == "pdf" || format == "epub") {
        // The text lands beside the result, as "out.epub.txt" for "out.epub", so it stays in the
        // same test folder.
        const QString text = path + ".txt";
        const auto result = Core::DocumentConverter::Convert(path.toStdString(), format.toStdString(),
                                                             text.toStdString(), "txt", {}, nullptr);
        // A failed read-back gives an empty string, which makes ExpectMarkersInOrder fail at the
        // first marker rather than pass unnoticed.
        return result == Core::DocumentConverter::Result::Done ? Fx::ReadBytes(text.toStdString()) : std::string();
    }
    return Fx::ReadBytes(path.toStdString());
}

// The ASSERT returns from this helper only; the calling test records the failure and carries on
// with its next statement.
void ExpectMarkersInOrder(const std::string& text) {
    size_t from = 0;
    for (const std::string& marker : kMarkers) {
        const size_t at = text.find(marker, from);
        ASSERT_NE(at, std::string::npos) << marker << " in " << text.substr(0, 400);
        // The next search starts behind this match. In "Bravo page Alpha page" Alpha is found at
        // 11, the search for Bravo starts at 21 and finds nothing, so swapped pages fail even
        // though both are there.
        from = at + marker.size();
    }
}

// Runs one conversion and blocks until it ends. Returns the result's path, or an empty string when
// no result was recorded, which is how the failure tests use it. Note the argument order: source,
// destination, format here, but format, source, destination in the request given to ConvertFile.
QString Convert(CloudController& nimbora, const QString& source, const QString& destination, const QString& format,
                int* error = nullptr) {
    // The recorder has to exist before ConvertFile is called, or signals sent early would be
    // missed.
    ConverterRun run(nimbora);
    EXPECT_TRUE(nimbora.ConvertFile({format, source, destination, {}}));
    EXPECT_TRUE(run.Wait());
    // Callers set their variable to 0 beforehand and compare it with an ErrorType afterwards.
    if (error)
        *error = run.error;
    return run.results.value(0);
}

// All four tools have to be found. c44 and djvm are the ones WriteDjvu runs itself to build its
// sample.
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
    // execute() blocks until the tool has ended, so p.djvu is there before djvm reads it. The exit
    // codes are not looked at here; a failure shows up later, as a missing or unreadable book.
    QProcess::execute("c44", {dir.filePath("p.pgm"), dir.filePath("p.djvu")});
    // The same single page is bundled twice, which is where the page count of 2 expected by the
    // callers' tests comes from.
    QProcess::execute("djvm", {"-c", dir.filePath("book.djvu"), dir.filePath("p.djvu"), dir.filePath("p.djvu")});
    return dir.filePath("book.djvu");
}

// Goes both ways: a three-page PDF to each text format, then text formats back to PDF. The first
// half has to run first, because its out.epub becomes the EPUB source of the second.
TEST(NimboraTest, EveryDocumentPairKeepsItsPagesInOrder) {
    Zarvel::Test::TempDir dir;
    const QString pdf = dir.filePath("three.pdf");
    // Each inner list is one page and its strings are the lines on it, so this makes three pages
    // with one line each.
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
    // A ZIP local file header has 30 fixed bytes followed by the name, so 30 + 8 = 38 bytes cover
    // "mimetype". Bytes 8 and 9 hold the compression method, and 0 there means stored.
    ASSERT_GT(epub.size(), 38u);
    EXPECT_EQ(epub.substr(30, 8), "mimetype");
    EXPECT_EQ(epub[8], 0);
    EXPECT_EQ(epub[9], 0);

    // The byte 0xff can't occur in UTF-8. It stands between two markers, so the conversion has to
    // get past it and still deliver "Charlie page".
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

    // The DjVu part stands last because the skip returns from the test; the checks above have run
    // by then.
    if (!HaveDjvuTools())
        GTEST_SKIP() << "djvulibre is not installed";
    const QString djvu = WriteDjvu(dir);
    const QString result = Convert(*nimbora, djvu, dir.filePath("book.pdf"), "pdf");
    ASSERT_EQ(result, dir.filePath("book.pdf"));
    EXPECT_EQ(Core::DocumentConverter::CountPdfPages(result.toStdString()), 2);
}

// Proves two things: without a usable cache folder the controller refuses at once, and that
// refusal isn't remembered once the folder can be made again.
TEST(NimboraTest, WithoutAPrivateWorkingFolderNothingRunsAndEachConversionAsksAgain) {
    Zarvel::Test::TempDir dir;
    const QString pdf = dir.filePath("one.pdf");
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0]}}));
    // An ordinary file used as the parent of the cache path. No folder can be created below a
    // file, whatever the permissions of the user running the test.
    const QString blocker = dir.writeFile("file", "not a folder");
    // Compared again after the refused conversion: a working folder whose base path came out empty
    // would end up directly under "/", and this listing would show it.
    const QStringList rootBefore = QDir("/").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Declared outside the block so that the same controller is still there after the environment
    // variable is restored.
    std::unique_ptr<CloudController> nimbora;
    {
        // No cache folder for the working folders.
        Zarvel::Test::ScopedEnvironment cache("XDG_CACHE_HOME", blocker + "/cache");
        nimbora = MakeNimbora();
        EXPECT_FALSE(nimbora->DoesServiceAvailable());
        EXPECT_FALSE(nimbora->ConvertFile({"txt", pdf, dir.filePath("a.txt"), {}}));
    }
    EXPECT_EQ(QDir("/").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), rootBefore);
    // The folder is there again: the next conversion runs, in the run's private folder.
    EXPECT_TRUE(nimbora->DoesServiceAvailable());
    QStringList seen;
    // The folder listing is taken while the conversion is starting, since the test's claim is
    // about where the work is done, not about what remains afterwards.
    QObject::connect(nimbora.get(), &AbstractConverter::ConvertationStarted, nimbora.get(), [&] {
        seen = QDir(Zarvel::Core::RunWorkFolder()).entryList({"PDFConverter*"}, QDir::Dirs);
    });
    EXPECT_EQ(Convert(*nimbora, pdf, dir.filePath("b.txt"), "txt"), dir.filePath("b.txt"));
    EXPECT_FALSE(seen.isEmpty());
}

// Fixes the whole event sequence: upload from 0 to the source's size, "started", one progress step
// per page, download from 0 to the result's size, "finished".
TEST(NimboraTest, ReportsEachPhaseInOrder) {
    Zarvel::Test::TempDir dir;
    const QString pdf = dir.filePath("three.pdf");
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0]}, {kMarkers[1]}, {kMarkers[2]}}));
    auto nimbora = MakeNimbora();
    ConverterRun run(*nimbora);
    // Finished is overloaded, so QOverload has to name the signature; the bare member pointer
    // would be ambiguous. The spy is attached before ConvertFile so that it can't miss the signal.
    QSignalSpy finished(nimbora.get(),
                        QOverload<const QString&, const QString&, AbstractConverter::ResultOptions>::of(
                            &AbstractConverter::Finished));
    ASSERT_TRUE(nimbora->ConvertFile({"txt", pdf, dir.filePath("out.txt"), {}}));
    ASSERT_TRUE(run.Wait());
    const qint64 size = QFileInfo(pdf).size();
    const qint64 written = QFileInfo(dir.filePath("out.txt")).size();
    ASSERT_GE(run.events.size(), 8);
    EXPECT_EQ(run.events.first(), "upload 0/" + QString::number(size));
    // indexOf returns -1 when the event is absent. Asking for more than 0 also guarantees that an
    // event stands before it, which the next check reads at started - 1.
    const int started = run.events.indexOf("started");
    ASSERT_GT(started, 0);
    EXPECT_EQ(run.events[started - 1], QString("upload %1/%1").arg(size));
    // Three pages give 1/3, 2/3 and 3/3, so 33.3, 66.7 and 100.0. A fixture with another page
    // count needs other numbers here.
    EXPECT_EQ(run.events.mid(started + 1, 3), (QStringList{"progress 33.3", "progress 66.7", "progress 100.0"}));
    EXPECT_EQ(run.events[started + 4], "download 0/" + QString::number(written));
    // The last event is "finished", so the closing download report, with both numbers equal to the
    // file's size, is the one before it.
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
    // U+20AC takes three bytes in UTF-8, so this is a single line of 600,000 bytes. The filler
    // further down adds 30,000 lines of 22 bytes, another 660,000.
    const QByteArray euros = QString(QChar(0x20AC)).repeated(200000).toUtf8();
    dir.writeFile("long.txt", "Alpha page\n" + euros + "\nBravo page\n" +
                                  QByteArray("a line of filler text\n").repeated(30000) + "Charlie page\n");
    auto nimbora = MakeNimbora();
    const QString result = Convert(*nimbora, dir.filePath("long.txt"), dir.filePath("long.pdf"), "pdf");
    ASSERT_EQ(result, dir.filePath("long.pdf"));
    const QString text = QString::fromStdString(TextOf(result, "pdf"));
    ExpectMarkersInOrder(text.toStdString());
    // The exact count catches lost characters as well as doubled ones. The check after it looks
    // for U+FFFD, which decoders put in place of a character whose bytes were torn apart.
    EXPECT_EQ(text.count(QChar(0x20AC)), 200000);
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
}

// ConvertFile accepts these requests, as Convert expects; the fault is reported later through the
// error type. No case may leave a file at its destination.
TEST(NimboraTest, BadSourcesAndDestinationsFailWithTheirType) {
    Zarvel::Test::TempDir dir;
    auto nimbora = MakeNimbora();
    const QString pdf = dir.filePath("one.pdf");
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0]}}));
    const QString locked = dir.filePath("locked.pdf");
    // The file needs the user password to open, and the request carries none, so it counts as an
    // invalid source.
    ASSERT_TRUE(Fx::WriteEncryptedPdf(locked.toStdString(), 1, "user", "owner", Fx::kAllPermissions));
    // Starts with the genuine signature of a ZIP entry, so a look at the first four bytes is not
    // enough to reject it. The DjVu sample below likewise begins with that format's own magic.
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
    // Without the tools DjVu isn't among the supported formats, and ConvertFile would refuse the
    // request instead of reporting an invalid source.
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

// The entries of a ZIP's central directory, in order: name, method and DOS date and time.
struct ZipEntry {
    std::string name;
    // 0 is stored, 8 is deflated.
    int method;
    // Packed as year since 1980 in the top seven bits, then four bits of month and five of day.
    // 0x5A21 gives 45, 1 and 1, so 1 January 2025.
    int date;
    // Packed as five bits of hour, six of minute and five of seconds divided by two, so odd
    // seconds can't be represented.
    int time;
};

// Finds the end record first, takes the entry count and the directory's offset from it, then steps
// from header to header. Gives an empty list when there is no end record.
std::vector<ZipEntry> ListZip(const std::string& bytes) {
    // ZIP numbers are little-endian: the bytes 26 01 read as 0x0126, which is 294. The uint8_t
    // casts matter because char may be signed, and a byte above 0x7F would otherwise spread its
    // sign over the upper bits.
    const auto u16 = [&](size_t at) { return int(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    const auto u32 = [&](size_t at) { return size_t(u16(at)) | size_t(u16(at + 2)) << 16; };
    // Searched from the back because the record closes the archive. Its total entry count sits at
    // offset 10 and the directory's start at offset 16.
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    std::vector<ZipEntry> entries;
    if (end == std::string::npos)
        return entries;
    size_t at = u32(end + 16);
    // 46 is the fixed part of a directory header; the bound stops the walk when no whole header is
    // left.
    for (int i = 0; i < u16(end + 10) && at + 46 <= bytes.size(); ++i) {
        const int nameLength = u16(at + 28);
        entries.push_back({bytes.substr(at + 46, nameLength), u16(at + 10), u16(at + 14), u16(at + 12)});
        // Name, extra field and comment follow the fixed part, each with its own length. An entry
        // "mimetype" with neither extra nor comment moves the position on by 46 + 8 = 54.
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    return entries;
}

// The value of `attribute` of the first `element`, or that element's text.
QString XmlValue(const std::string& xml, const QString& element, const QString& attribute = {}) {
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    // atEnd() also turns true on a parse error, so broken XML ends the loop, and the caller gets
    // an empty string just as for an element that isn't found.
    while (!reader.atEnd()) {
        // The qualified name includes the prefix, so callers have to ask for "dc:title", not
        // "title".
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == element)
            return attribute.isEmpty() ? reader.readElementText() : reader.attributes().value(attribute).toString();
    }
    return {};
}

// Follows the path a reader program takes through a book: the mimetype entry, the container file,
// the package it points to, then the navigation and page documents named from there.
TEST(NimboraTest, AnEpubCarriesWhatReadersRelyOn) {
    Zarvel::Test::TempDir dir;
    const QString pdf = dir.filePath("Field notes.pdf");
    // "<" and "&" have to be escaped in XHTML; left bare they would break the parse of the second
    // page, and the last check wants them back as plain text.
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0]}, {kMarkers[1], "a < b & c"}, {kMarkers[2]}}));
    const QString titled = dir.filePath("titled.pdf");
    // This PDF has a title of its own, while the other one has only its file name. The title check
    // below relies on that difference.
    ASSERT_TRUE(Fx::WriteMetadataPdf(titled.toStdString(), {{"Title", "Tides & Winds"}}, {}));
    auto nimbora = MakeNimbora();
    // ZIP times drop odd seconds, so 12:00:05 is stored as 12:00:04. The margin here, and the two
    // further seconds taken off in the comparisons, keep such rounding from failing the test.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const QString first = Convert(*nimbora, pdf, dir.filePath("first.epub"), "epub");
    const QString second = Convert(*nimbora, pdf, dir.filePath("second.epub"), "epub");
    const QString third = Convert(*nimbora, titled, dir.filePath("third.epub"), "epub");
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    ASSERT_FALSE(third.isEmpty());

    QStringList identifiers;
    for (const QString& book : {first, second, third}) {
        SCOPED_TRACE(book.toStdString());
        const std::string bytes = Fx::ReadBytes(book.toStdString());
        // "mimetype" comes first, stored, so a reader can tell the type from the first bytes.
        EXPECT_EQ(bytes.substr(30, 8), "mimetype");
        const std::vector<ZipEntry> entries = ListZip(bytes);
        ASSERT_GE(entries.size(), 4u);
        EXPECT_EQ(entries[0].name, "mimetype");
        EXPECT_EQ(entries[0].method, 0);
        for (const ZipEntry& entry : entries) {
            // Undoes the packing described at ZipEntry. An entry whose date was left at zero
            // decodes to month 0 and day 0, which isValid() rejects.
            const QDateTime stamp(QDate(1980 + (entry.date >> 9), (entry.date >> 5) & 15, entry.date & 31),
                                  QTime(entry.time >> 11, (entry.time >> 5) & 63, (entry.time & 31) * 2));
            EXPECT_TRUE(stamp.isValid()) << entry.name;
            EXPECT_TRUE(stamp >= before.addSecs(-2) && stamp <= after) << entry.name << " " << stamp.toString().toStdString();
        }
        const std::string container = Fx::ReadZipEntry(book.toStdString(), "META-INF/container.xml");
        // The package's place isn't assumed; it is read from the container file, as a reader has
        // to do.
        const QString packagePath = XmlValue(container, "rootfile", "full-path");
        ASSERT_FALSE(packagePath.isEmpty());
        const std::string package = Fx::ReadZipEntry(book.toStdString(), packagePath.toStdString());
        // This attribute doesn't hold the identifier itself but the id of the dc:identifier
        // element that does, so the loop below matches on it.
        const QString idName = XmlValue(package, "package", "unique-identifier");
        ASSERT_FALSE(idName.isEmpty());
        QXmlStreamReader reader(QByteArray::fromStdString(package));
        QString identifier, navPath;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.qualifiedName() == "dc:identifier" &&
                reader.attributes().value("id") == idName)
                identifier = reader.readElementText();
            // properties is a space-separated list, so "nav" may stand beside other words.
            if (reader.isStartElement() && reader.name() == "item" &&
                reader.attributes().value("properties").contains(QLatin1String("nav")))
                navPath = reader.attributes().value("href").toString();
        }
        ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        ASSERT_TRUE(identifier.startsWith("urn:uuid:")) << identifier.toStdString();
        // "urn:uuid:" is nine characters long; what follows has to parse, as fromString returns a
        // null id for malformed text.
        EXPECT_FALSE(QUuid::fromString(identifier.mid(9)).isNull());
        identifiers << identifier;
        const QDateTime modified = QDateTime::fromString(XmlValue(package, "meta"), Qt::ISODate);
        EXPECT_TRUE(modified >= before.addSecs(-2) && modified <= after) << modified.toString().toStdString();
        EXPECT_EQ(XmlValue(package, "dc:title"), book == third ? "Tides & Winds" : "Field notes");

        // Every content document, the navigation document among them, is XHTML5.
        const QString folder = QFileInfo(packagePath).path() + "/";
        QStringList documents{navPath};
        // The titled PDF yields one page document, the three-page PDF yields page1.xhtml to
        // page3.xhtml.
        for (int page = 1; page <= (book == third ? 1 : 3); ++page)
            documents << QString("page%1.xhtml").arg(page);
        ASSERT_FALSE(navPath.isEmpty());
        for (const QString& document : documents) {
            QXmlStreamReader xhtml(QByteArray::fromStdString(
                Fx::ReadZipEntry(book.toStdString(), (folder + document).toStdString())));
            QString doctype, root;
            while (!xhtml.atEnd()) {
                xhtml.readNext();
                // The XHTML5 doctype has the name "html" and no public id, which gives "html|"; an
                // older XHTML doctype would put its public id after the bar.
                if (xhtml.isDTD())
                    doctype = xhtml.dtdName().toString() + "|" + xhtml.dtdPublicId().toString();
                // Only the first start element is the root, so root is filled once and left alone
                // afterwards.
                if (xhtml.isStartElement() && root.isEmpty())
                    root = xhtml.namespaceUri() + " " + xhtml.name();
            }
            EXPECT_FALSE(xhtml.hasError()) << document.toStdString() << ": " << xhtml.errorString().toStdString();
            EXPECT_EQ(doctype, "html|") << document.toStdString();
            EXPECT_EQ(root, "http://www.w3.org/1999/xhtml html") << document.toStdString();
        }
    }
    // The first two books come from the same PDF, so an identifier derived from the source alone
    // would leave only two in the set.
    EXPECT_EQ(QSet<QString>(identifiers.begin(), identifiers.end()).size(), 3) << "one identifier per book";
    // MuPDF opens the book and shows its text.
    const std::string text = TextOf(first, "epub");
    ExpectMarkersInOrder(text);
    EXPECT_NE(text.find("a < b & c"), std::string::npos);
}

// The paragraphs of an XML document, in order, as "tag|text": the elements named in `kinds`
// (their text with white space simplified), each tagged with the first of its `style`
// attributes' values below it (a Word paragraph's style) or its own name.
QStringList Paragraphs(const std::string& xml, const QStringList& kinds) {
    QStringList paragraphs;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    // Counts how many elements of `kinds` are open. One nested in another adds its text to the
    // outer paragraph and doesn't begin a new one.
    int depth = 0;
    QString text, tag;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && kinds.contains(reader.qualifiedName().toString())) {
            if (depth++ == 0) {
                text.clear();
                // A Word paragraph without a style is reported as "body"; a w:pStyle met inside it
                // replaces that tag.
                tag = reader.qualifiedName() == "w:p" ? QString("body") : reader.name().toString();
            }
        } else if (reader.isStartElement() && depth > 0 && reader.qualifiedName() == "w:pStyle") {
            tag = reader.attributes().value("w:val").toString();
        } else if (reader.isCharacters() && depth > 0) {
            text += reader.text();
        } else if (reader.isEndElement() && kinds.contains(reader.qualifiedName().toString()) && --depth == 0) {
            // simplified() turns line breaks and runs of spaces into single spaces, so a wrapped
            // paragraph compares equal to its one-line source. Paragraphs with no visible text are
            // left out.
            if (!text.simplified().isEmpty())
                paragraphs << tag + "|" + text.simplified();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return paragraphs;
}

// A page of two headings over paragraphs, made by pdfTeX: a paragraph that wraps over three
// lines, one that starts under it with only an indent, and one alone under the second heading.
TEST(NimboraTest, WordAndEpubKeepTheHeadingsAndParagraphsThePageShows) {
    if (QStandardPaths::findExecutable("pdflatex").isEmpty())
        GTEST_SKIP() << "pdfTeX is not installed";
    Zarvel::Test::TempDir dir;
    const char* const alpha = "Alpha paragraph starts here and runs on for a while so that it wraps onto a second "
                              "line of the page, which it does when the text is long enough to fill the width of "
                              "the column, and then onto a third one as well.";
    const char* const bravo = "Bravo paragraph is the second one under the first heading.";
    const char* const charlie = "Charlie paragraph closes the document.";
    // The empty page style leaves out the page number, which would read as one more paragraph. The
    // hyphen penalty forbids splitting words at line ends, and \sloppy lets the spaces stretch to
    // make up for it, so the extracted words match the source.
    dir.writeFile("two.tex", QString("\\documentclass{article}\\pagestyle{empty}\\hyphenpenalty=10000\\sloppy\n"
                                     "\\begin{document}\n\\section{First Heading}\n%1\n\n%2\n"
                                     "\\section{Second Heading}\n%3\n\\end{document}\n")
                                 .arg(alpha, bravo, charlie)
                                 .toUtf8());
    QProcess tex;
    tex.setWorkingDirectory(dir.path());
    tex.start("pdflatex", {"-interaction=batchmode", "-no-shell-escape", "two.tex"});
    ASSERT_TRUE(tex.waitForFinished(120000));
    ASSERT_EQ(tex.exitCode(), 0) << tex.readAllStandardOutput().toStdString();
    const QString pdf = dir.filePath("two.pdf");

    auto nimbora = MakeNimbora();
    const QString word = Convert(*nimbora, pdf, dir.filePath("two.docx"), "docx");
    const QString book = Convert(*nimbora, pdf, dir.filePath("two.epub"), "epub");
    ASSERT_FALSE(word.isEmpty());
    ASSERT_FALSE(book.isEmpty());
    // Headings are set larger than the text: a heading style of Word's, an h element of HTML.
    const QStringList wordParagraphs =
        Paragraphs(Fx::ReadZipEntry(word.toStdString(), "word/document.xml"), {"w:p"});
    // The leading "1 " and "2 " are the section numbers LaTeX prints; they are part of the
    // heading's visible text.
    EXPECT_EQ(wordParagraphs, QStringList({"Heading2|1 First Heading", QString("body|") + alpha,
                                           QString("body|") + bravo, "Heading2|2 Second Heading",
                                           QString("body|") + charlie}));
    // A paragraph may only use a style that the document defines; otherwise its heading would have
    // no effect in Word.
    EXPECT_NE(Fx::ReadZipEntry(word.toStdString(), "word/styles.xml").find("w:styleId=\"Heading2\""),
              std::string::npos);
    const QStringList bookParagraphs =
        Paragraphs(Fx::ReadZipEntry(book.toStdString(), "OEBPS/page1.xhtml"), {"p", "h1", "h2", "h3"});
    EXPECT_EQ(bookParagraphs, QStringList({"h2|1 First Heading", QString("p|") + alpha, QString("p|") + bravo,
                                           "h2|2 Second Heading", QString("p|") + charlie}));
}

TEST(NimboraTest, ContentThatIsNotOfItsTypeIsAnInvalidSourceAndNeverHandedOn) {
    Zarvel::Test::TempDir dir;
    // A stand-in for soffice that leaves a mark when it is started at all.
    const QString soffice = dir.writeFile("soffice", ("#!/bin/sh\ntouch " + dir.filePath("started") + "\n").toUtf8());
    // The script needs the execute bit, or the absence of the "started" mark at the end would
    // prove nothing.
    QFile::setPermissions(soffice, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CloudController::Options options;
    options.soffice = soffice;
    auto nimbora = MakeNimbora(options);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(45);
    QByteArray noise(3000, '\0');
    for (char& byte : noise)
        byte = char(random() & 0xFF);
    // A whole ZIP cut short: its directory at the end is gone.
    const QString pdf = dir.filePath("one.pdf");
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0]}}));
    const QString book = Convert(*nimbora, pdf, dir.filePath("whole.epub"), "epub");
    const QByteArray whole = QByteArray::fromStdString(Fx::ReadBytes(book.toStdString()));
    // Makes sure both cuts leave something behind: half the bytes for the .docx and all but the
    // last 30 for the .epub. A ZIP's end record without a comment takes 22 bytes, so removing 30
    // takes all of it.
    ASSERT_GT(whole.size(), 200);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage.docx", noise}, {"garbage.xlsx", noise}, {"garbage.pptx", noise}, {"garbage.odt", noise},
        {"garbage.epub", noise}, {"garbage.djvu", noise}, {"cut.docx", whole.left(whole.size() / 2)},
        {"cut.epub", whole.left(whole.size() - 30)}, {"empty.odt", {}}, {"empty.txt", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sources go into a subfolder and results stay above it, each named after its source, such
        // as "garbage.docx.pdf", so no case can find another's output.
        const QString source = dir.writeFile(QString("in/") + c.name, c.bytes);
        int error = 0;
        EXPECT_TRUE(Convert(*nimbora, source, dir.filePath(QString(c.name) + ".pdf"), "pdf", &error).isEmpty());
        EXPECT_EQ(error, AbstractConverter::InvalidSource);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString(c.name) + ".pdf")));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("started"))) << "no helper program saw a damaged file";
}

// The first half stays as it was, so the file still begins like a genuine DjVu, and the damage has
// to be noticed in the data further on.
TEST(NimboraTest, ABitFlippedDjvuIsAnInvalidSource) {
    if (!HaveDjvuTools())
        GTEST_SKIP() << "djvulibre is not installed";
    Zarvel::Test::TempDir dir;
    QByteArray bytes = QByteArray::fromStdString(Fx::ReadBytes(WriteDjvu(dir).toStdString()));
    // The pages' image data past the headers, every byte's bits flipped.
    for (int i = bytes.size() / 2; i < bytes.size(); ++i)
        bytes[i] = char(~bytes[i]);
    const QString flipped = dir.writeFile("flipped.djvu", bytes);
    auto nimbora = MakeNimbora();
    int error = 0;
    EXPECT_TRUE(Convert(*nimbora, flipped, dir.filePath("flipped.pdf"), "pdf", &error).isEmpty());
    EXPECT_EQ(error, AbstractConverter::InvalidSource);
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
    // Reads the file anew on each call, so tests can poll it while the scripts are still writing.
    // The newest start stands last.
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
        // A process that has ended has no stat file, and one not yet reaped shows state Z right
        // after its bracketed name. An empty list also counts as gone, so the tests check Pids()
        // before they rely on AllGone().
        const auto gone = [this] {
            for (const pid_t pid : Pids()) {
                QFile status(QString("/proc/%1/stat").arg(pid));
                if (status.open(QIODevice::ReadOnly) && !status.readAll().contains(") Z "))
                    return false;
            }
            return true;
        };
        // A loaded machine may take seconds to schedule the kill's victims.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (gone())
                return true;
            // Waits with the event loop running, so a controller living in this process can go on
            // with its own work meanwhile.
            QTest::qWait(10);
        }
        // One last look, since the state may have changed between the final poll and the deadline.
        return gone();
    }
    QString Office() {
        return dir.writeFile("report.docx", QByteArray::fromStdString(Fx::ShapedLike("report.docx")));
    }

    // Owned by the fixture and so outlives the controllers, which are locals of the test bodies
    // and still use its files.
    Zarvel::Test::TempDir dir;
};

TEST_F(StandInTest, ProgramFailuresAndTimeOutsFailWithNothingLeftRunning) {
    // Shell code that walks through the arguments and remembers the previous one. For "--outdir
    // /t/x file" it sets prev to --outdir, then out to /t/x. The "notpdf" script uses it to put
    // its output where the controller looks.
    const QString outdir = "for a; do if [ \"$prev\" = --outdir ]; then out=$a; fi; prev=$a; done\n";
    // A program that runs past its time is the source's size; one that fails is not.
    // Only the program that sleeps is meant to meet its time-out; the others get one that a
    // loaded machine's start of a shell script never reaches.
    const std::vector<std::tuple<QString, QString, int, AbstractConverter::ErrorType>> programs = {
        {"sleeps", "sleep 30 &\necho $! >> " + dir.filePath("pids") + "\nwait\n", 500, AbstractConverter::TooComplex},
        {"exit1", "exit 1\n", 60000, AbstractConverter::ConversionFailed},
        {"nothing", "exit 0\n", 60000, AbstractConverter::ConversionFailed},
        {"notpdf", outdir + "echo 'not a pdf' > \"$out/input.pdf\"\nexit 0\n", 60000, AbstractConverter::ConversionFailed},
    };
    // "nothing" and "notpdf" both exit with 0, so the exit code alone must not count as success:
    // the output has to exist and be a PDF.
    for (const auto& [name, body, timeoutMs, expected] : programs) {
        SCOPED_TRACE(name.toStdString());
        // Scripts append to this file, so the ids of the previous case have to go before the next
        // one is judged.
        QFile::remove(dir.filePath("pids"));
        CloudController::Options options;
        options.soffice = Script(name, body);
        options.officeTimeoutMs = timeoutMs;
        auto nimbora = MakeNimbora(options);
        int error = 0;
        EXPECT_TRUE(Convert(*nimbora, Office(), dir.filePath(name + ".pdf"), "pdf", &error).isEmpty());
        EXPECT_EQ(error, expected);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name + ".pdf")));
        // Shows that the script did run; without it a conversion refused beforehand could pass the
        // check that follows.
        EXPECT_FALSE(Pids().empty());
        EXPECT_TRUE(AllGone());
    }
}

TEST_F(StandInTest, CancelStopsTheProgramAndReportsNothingMore) {
    CloudController::Options options;
    options.soffice = Script("sleeps", "sleep 30 &\necho $! >> " + dir.filePath("pids") + "\nwait\n");
    auto nimbora = MakeNimbora(options);
    ConverterRun run(*nimbora);
    // Waiting for this signal puts the cancel after the start, so it meets a conversion under way
    // and not a waiting one.
    QSignalSpy started(nimbora.get(), &AbstractConverter::ConvertationStarted);
    ASSERT_TRUE(nimbora->ConvertFile({"pdf", Office(), dir.filePath("cancelled.pdf"), {}}));
    ASSERT_TRUE(started.wait(10000));
    // The stand-in has written both its ids once the second line is there.
    for (int i = 0; i < 200 && Pids().size() < 2; ++i)
        QTest::qWait(10);
    // One id is the shell's, the other that of the sleep it started. Stopping the shell alone
    // would leave the second running for 30 seconds.
    ASSERT_EQ(Pids().size(), 2u);
    EXPECT_TRUE(nimbora->CancelConvertation());
    EXPECT_TRUE(AllGone());
    // Expected to time out: within 300 ms after the cancel no end may be reported, neither a
    // result nor an error.
    EXPECT_FALSE(run.Wait(1, 300));
    EXPECT_TRUE(run.ended.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("cancelled.pdf")));
}

// The program that started a conversion is killed outright: the converter program and all it
// started, in its group or out of it, end with it.
TEST_F(StandInTest, AKilledProgramTakesEveryConverterProgramWithIt) {
    // Four ids are written: the script itself, a sleep in its group, a sleep that setsid moves to
    // a session and group of its own, and one below a subshell. Signalling only the script's group
    // would miss the third.
    const QString script =
        Script("spawns", "sleep 300 &\necho $! >> " + dir.filePath("pids") + "\nsetsid sleep 300 &\necho $! >> " +
                             dir.filePath("pids") + "\n(sleep 300 & echo $! >> " + dir.filePath("pids") +
                             "; wait) &\nwait\n");
    // The conversion runs in a separate program, so that it can be killed without ending the test.
    // SIGKILL can't be caught, so none of that program's own cleanup code gets to run.
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + "/folvane_convert_and_wait",
                  {script, Office(), dir.filePath("report.pdf")});
    ASSERT_TRUE(program.waitForStarted());
    for (int i = 0; i < 1000 && Pids().size() < 4; ++i)
        QTest::qWait(10);
    // The kill has to wait for all four ids; a process started later would not be in the list that
    // AllGone() checks.
    ASSERT_EQ(Pids().size(), 4u);
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished());
    EXPECT_TRUE(AllGone());
}

// A converter program gets PATH, the locale, and a home and a temporary folder in its task
// folder; nothing else of the environment (the session's bus, the display, a secret), and no
// descriptor of the program's but its standard input, output and error. So does the guard it
// runs under.
TEST_F(StandInTest, AConverterProgramGetsOnlyTheAllowedEnvironmentAndNoOtherDescriptor) {
    // These are set in the test's own process, from which a child would inherit them unless they
    // are filtered out.
    Zarvel::Test::ScopedEnvironment secret("MY_SECRET_TOKEN", "do-not-pass");
    Zarvel::Test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    Zarvel::Test::ScopedEnvironment display("DISPLAY", ":99");
    // Plain pipe() descriptors survive an exec, so both ends would appear in the converter
    // program's descriptor list if nothing closed them.
    int leaked[2];
    ASSERT_EQ(::pipe(leaked), 0);  // without close-on-exec, as a library may leave one
    CloudController::Options options;
    // The script stays alive for the inspection, since /proc shows the environment and descriptors
    // of a running process only.
    options.soffice = Script("inspected", "sleep 30 &\necho $! >> " + dir.filePath("pids") + "\nwait\n");
    auto nimbora = MakeNimbora(options);
    ASSERT_TRUE(nimbora->ConvertFile({"pdf", Office(), dir.filePath("inspected.pdf"), {}}));
    for (int i = 0; i < 1000 && Pids().size() < 2; ++i)
        QTest::qWait(10);
    ASSERT_EQ(Pids().size(), 2u);
    const pid_t converter = Pids()[0];
    QFile stat(QString("/proc/%1/stat").arg(converter));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    // The guard is the parent of the converter program. The text after the last ")" looks like " S
    // 4700 ...", which splits at the spaces into "", "S" and "4700", so index 2 is the parent's
    // id. Cutting at the bracket first keeps spaces in the command name from shifting the fields.
    const pid_t guard = stat.readAll().split(')').last().split(' ').value(2).toInt();
    for (const pid_t pid : {guard, converter}) {
        SCOPED_TRACE(pid == guard ? "the guard" : "the converter program");
        QFile environment(QString("/proc/%1/environ").arg(pid));
        ASSERT_TRUE(environment.open(QIODevice::ReadOnly));
        QMap<QString, QString> variables;
        // The kernel separates the variables with zero bytes, and the last one leaves an empty
        // piece, which is passed over. Each is cut at its first "=", so values may contain that
        // sign themselves.
        for (const QByteArray& variable : environment.readAll().split('\0')) {
            if (!variable.isEmpty())
                variables.insert(QString(variable.left(variable.indexOf('='))), QString(variable.mid(variable.indexOf('=') + 1)));
        }
        for (const QString& name : variables.keys()) {
            EXPECT_TRUE(name == "PATH" || name == "HOME" || name == "TMPDIR" || name == "LANG" || name == "LANGUAGE" ||
                        name.startsWith("LC_"))
                << name.toStdString();
        }
        EXPECT_TRUE(variables.value("HOME").startsWith(Zarvel::Core::RunWorkFolder() + "/"));
        EXPECT_EQ(variables.value("TMPDIR"), variables.value("HOME") + "/tmp");
        // The shell keeps its script open; the guard has nothing of its own.
        QStringList descriptors;
        // The entries are links, and those to pipes or sockets have no real file as target;
        // QDir::System makes the listing include them.
        for (const QFileInfo& fd : QDir(QString("/proc/%1/fd").arg(pid)).entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget() != options.soffice)
                descriptors << fd.fileName();
        }
        descriptors.sort();
        EXPECT_EQ(descriptors, (QStringList{"0", "1", "2"}));
    }
    ::close(leaked[0]);
    ::close(leaked[1]);
    // The inspected script would otherwise sleep on for 30 seconds; the cancel ends it and the
    // last check makes sure of that.
    EXPECT_TRUE(nimbora->CancelConvertation());
    EXPECT_TRUE(AllGone());
}

// The formats are a map from source type to its targets, and a type with no usable program has to
// be absent as a key, not present with an empty list.
TEST_F(StandInTest, AMissingProgramRemovesExactlyItsOwnPairs) {
    CloudController::Options options;
    options.soffice = dir.filePath("not-installed/soffice");
    options.ddjvu = dir.filePath("not-installed/ddjvu");
    auto nimbora = MakeNimbora(options);
    const auto formats = nimbora->GetSupportedFormats();
    for (const char* office : {"doc", "docx", "odt", "rtf", "xls", "xlsx", "ods", "ppt", "pptx", "odp", "djvu", "djv"})
        EXPECT_EQ(formats.count(office), 0u) << office;
    // Lists compare in order, so this fixes the sequence of the targets as well as their number.
    EXPECT_EQ(formats.at("pdf"), (QStringList{"docx", "odt", "html", "xhtml", "txt", "epub"}));
    for (const char* reflow : {"epub", "html", "xhtml", "txt"})
        EXPECT_EQ(formats.at(reflow), QStringList{"pdf"}) << reflow;
    EXPECT_TRUE(nimbora->DoesServiceAvailable());
    // An unsupported pair is refused by the return value at once, without a conversion that ends
    // in an error.
    EXPECT_FALSE(nimbora->ConvertFile({"pdf", Office(), dir.filePath("x.pdf"), {}}));

    // Installing the program while the converter lives makes its pairs appear.
    options.soffice = Script("soffice", "exit 0\n");
    // This script does nothing but exit, yet "docx" is listed: being present and executable is
    // enough for the pair to appear.
    EXPECT_EQ(MakeNimbora(options)->GetSupportedFormats().count("docx"), 1u);
}

// LibreOffice itself: two office documents one after the other, in a private profile.
TEST(NimboraOfficeTest, OfficeDocumentsBecomePdfsInAPrivateProfile) {
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    Zarvel::Test::TempDir dir;
    const QString pdf = dir.filePath("source.pdf");
    // One page with three lines this time, so the markers' order is tested inside a page.
    ASSERT_TRUE(Fx::WriteTextPdf(pdf.toStdString(), {{kMarkers[0], kMarkers[1], kMarkers[2]}}));
    // The engine makes the Word file directly, without the controller, so only the way from Word
    // to PDF depends on LibreOffice here.
    ASSERT_EQ(Core::DocumentConverter::Convert(pdf.toStdString(), "pdf", dir.filePathUtf8("letter.docx"), "docx", {},
                                               nullptr),
              Core::DocumentConverter::Result::Done);
    dir.writeFile("notes.rtf", "{\\rtf1\\ansi {\\fonttbl {\\f0 Liberation Sans;}}\\f0\\fs24 Alpha page\\par "
                               "Bravo page\\par Charlie page\\par}");
    auto nimbora = MakeNimbora();
    ConverterRun run(*nimbora);
    ASSERT_TRUE(nimbora->ConvertFile({"pdf", dir.filePath("letter.docx"), dir.filePath("letter.pdf"), {}}));
    // Handed over while the first conversion has not been waited for, so the controller has to
    // accept it and carry out both.
    ASSERT_TRUE(nimbora->ConvertFile({"pdf", dir.filePath("notes.rtf"), dir.filePath("notes.pdf"), {}}));
    // Waits for two ends, with 110 seconds for both together; on failure the recorded events show
    // how far they came.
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
