// Conversion through the converter layers against mutool, on the render benchmark's document:
// PDF to text and to Word through the conversion service, PDF to PNG pages (150 dpi) through
// the image converter. Every figure is the median of three runs of a child process, opening the
// file included.
//
// Then the structure that Word and EPUB keep, against mutool's Word and XHTML writers (the same
// engine; it has no EPUB writer) on documents of known paragraphs that pdfTeX, LibreOffice and
// groff (man macros) with Ghostscript make here: how many of the headings and paragraphs come out as one
// paragraph each, and how many paragraphs come out in all.
//
//   conversion [--pages N | --file PDF]
#include <AppUtils/CommandLine.h>
#include "../common/BenchDocument.h"
#include "../common/ChildMeasure.h"

#include <Converters/CloudController.h>
#include <Converters/Pictavo.h>
#include <Pagiron/Core/DocumentConverter.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Uniqora/Uniqora.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstring>

namespace {

using Bench::Figure;
using namespace Zarvel::PDF;
using Converter::AbstractConverter;

// "--child txt|docx|png FILE": one conversion into a private folder.
int Child(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // main calls this only with exactly four arguments, so argv[2] and argv[3] exist. The format
    // picks the converter and is also the extension of the result file.
    const QString format = argv[2];
    const QString file = argv[3];
    // Declared before the converter, so it is destroyed after it: the folder goes only when
    // nothing here can still write to it. Its removal is part of the run that the parent times.
    QTemporaryDir out;
    auto registry = std::make_shared<Core::DocumentRegistry>(nullptr);
    std::unique_ptr<AbstractConverter> converter;
    if (format == "png")
        converter = std::make_unique<Converter::Pictavo>(registry);
    else
        converter = std::make_unique<Converter::CloudController>(std::make_shared<Uniqora>());
    QEventLoop loop;
    // The exit code tells the parent how it went: 0 after Finished, 2 when ConvertFile refuses the
    // job, 3 when Failed ends the loop. Bench::Run takes any code but 0 as a failed figure.
    int status = 3;
    const auto done = [&] {
        status = 0;
        loop.quit();
    };
    using R = AbstractConverter::ResultOptions;
    QObject::connect(converter.get(), &AbstractConverter::Failed, &loop, [&] { loop.quit(); });
    // Finished is overloaded: one form carries a single path, the other a list of paths. Both are
    // connected, so the code below need not know which one the chosen converter emits.
    QObject::connect(converter.get(), QOverload<const QString&, const QString&, R>::of(&AbstractConverter::Finished),
                     &loop, done);
    QObject::connect(converter.get(),
                     QOverload<const QString&, const QStringList&, R>::of(&AbstractConverter::Finished), &loop, done);
    // A refused job returns before the loop starts, as there would be no signal to end it.
    if (!converter->ConvertFile({format, file, out.filePath("result." + format), {}}))
        return 2;
    loop.exec();
    return status;
}

// The document the structure is measured on: three headings, each over paragraphs of one to
// five lines.
struct Section {
    QString heading;
    QStringList paragraphs;
};

// Builds the same text at each call, with nothing random in it. Produce writes it into the
// documents and Structure builds it again to compare, so the two must agree word for word. It
// gives 3 headings and 15 paragraphs, 18 pieces in all.
std::vector<Section> KnownText() {
    const QStringList words = QString("river stone quiet lantern harbour meadow winter copper signal orchard "
                                      "thunder pocket marble candle silver garden morning valley engine paper")
                                  .split(' ');
    std::vector<Section> sections;
    // Runs on across paragraphs and sections, so that paragraphs of equal length start at
    // different words. The 12-word ones start at counts 0, 222 and 444, which pick words 0, 14 and
    // 8.
    int next = 0;
    for (const QString heading : {"Opening Remarks", "Method And Material", "Closing Thoughts"}) {
        Section section{heading, {}};
        for (const int length : {12, 45, 80, 25, 60}) {
            QStringList paragraph;
            // Steps of 7 through 20 words go 0, 7, 14, 1, 8 and so on. As 7 and 20 share no
            // factor, all 20 words come once before one repeats. The first paragraph begins "River
            // copper silver stone signal". A list whose length is a multiple of 7 would give one
            // word over and over.
            for (int i = 0; i < length; ++i)
                paragraph << words[(next++ * 7) % words.size()];
            paragraph[0][0] = paragraph[0][0].toUpper();
            section.paragraphs << paragraph.join(' ') + ".";
        }
        sections.push_back(section);
    }
    return sections;
}

// Runs a helper program to its end, untimed, unlike Bench::Run. True means that it was found on
// the PATH, ended by itself within five minutes and returned 0; a missing program gives false
// without being started.
bool Run(const QString& program, const QStringList& arguments, const QString& folder, const QByteArray& input = {}) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return false;
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.write(input);
    // Closing the channel gives a program that reads standard input its end of file; without it
    // such a program would wait until the timeout.
    process.closeWriteChannel();
    // The exit status is tested before the exit code, because the code means nothing after a
    // crash.
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The known text as a PDF of `producer`; empty when it is not installed or failed.
QString Produce(const QString& producer, const QString& folder) {
    // The words hold only letters and spaces, so they go into TeX, man macros and XML without
    // escaping. The three results are known.pdf, groff.pdf and office.pdf, so they can share one
    // folder.
    const std::vector<Section> sections = KnownText();
    QString source;
    if (producer == "pdfTeX") {
        // The empty page style leaves out page numbers, which are not part of the known text.
        source = "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n";
        // The starred section prints its heading without a number. The blank line between
        // paragraphs is what makes TeX start a new one; with a single line break they would run
        // together.
        for (const Section& section : sections)
            source += "\\section*{" + section.heading + "}\n" + section.paragraphs.join("\n\n") + "\n\n";
        source += "\\end{document}\n";
        QFile tex(folder + "/known.tex");
        if (!tex.open(QIODevice::WriteOnly) || tex.write(source.toUtf8()) < 0)
            return {};
        tex.close();
        // Batch mode keeps pdflatex from stopping at an error to ask on the terminal. The PDF
        // takes its name from known.tex.
        return Run("pdflatex", {"-interaction=batchmode", "-no-shell-escape", "known.tex"}, folder)
                   ? folder + "/known.pdf"
                   : QString();
    }
    if (producer == "groff") {
        source = ".TH KNOWN 7\n";
        for (const Section& section : sections) {
            // With no argument, .SH takes the next input line as the heading. Each .PP then opens
            // a paragraph, whose text is one long line that groff fills itself.
            source += ".SH\n" + section.heading + "\n";
            for (const QString& paragraph : section.paragraphs)
                source += ".PP\n" + paragraph + "\n";
        }
        // Started directly and not through Run, because the PostScript comes on standard output
        // and has to go to a file for ps2pdf. If groff is not installed, waitForFinished returns
        // false and the result is empty.
        QProcess groff;
        groff.setWorkingDirectory(folder);
        groff.setStandardOutputFile(folder + "/known.ps");
        groff.start("groff", {"-man", "-Tps"});
        groff.write(source.toUtf8());
        groff.closeWriteChannel();
        if (!groff.waitForFinished(60000) || groff.exitCode() != 0)
            return {};
        return Run("ps2pdf", {"known.ps", "groff.pdf"}, folder) ? folder + "/groff.pdf" : QString();
    }
    // LibreOffice: a flat ODF text of its own heading and body styles.
    source = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
             "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>\n";
    // Reached for any producer other than the two above. In the style names _20_ stands for a
    // space, so these are the styles "Heading 1" and "Text body".
    for (const Section& section : sections) {
        source += "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">" + section.heading +
                  "</text:h>\n";
        for (const QString& paragraph : section.paragraphs)
            source += "<text:p text:style-name=\"Text_20_body\">" + paragraph + "</text:p>\n";
    }
    source += "</office:text></office:body></office:document>\n";
    QFile odt(folder + "/office.fodt");
    if (!odt.open(QIODevice::WriteOnly) || odt.write(source.toUtf8()) < 0)
        return {};
    odt.close();
    // A profile inside the folder keeps this run apart from a LibreOffice that is already open,
    // which could otherwise take the job over, and leaves the user's settings alone.
    return Run("soffice",
               {"--headless", "-env:UserInstallation=file://" + folder + "/profile", "--convert-to", "pdf",
                "office.fodt"},
               folder)
               ? folder + "/office.pdf"
               : QString();
}

// Letters alone, so that line joins, hyphens and numbering do not count.
QString Letters(const QString& text) {
    // "Thun-" at a line end and "der" on the next both end up in "thunder", and "Method And
    // Material" becomes "methodandmaterial". Both sides of the comparison must pass through here.
    QString letters;
    for (const QChar c : text) {
        if (c.isLetter())
            letters += c.toLower();
    }
    return letters;
}

// The paragraphs of a Word document, or of (X)HTML: its p and h elements.
QStringList OutputParagraphs(const std::string& xml, bool word) {
    QStringList paragraphs;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    // Counts the paragraph elements that are open. One nested in another, as in a Word text box,
    // adds its text to the outer one and is not listed by itself.
    int depth = 0;
    QString text;
    // Looks at the reader's current element. Word names are compared with their prefix, so "w:p"
    // matches but "w:pPr" does not; in HTML h1 to h6 match and "hr" does not.
    const auto isParagraph = [&] {
        const QString name = reader.qualifiedName().toString();
        return word ? name == "w:p"
                    : name == "p" || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6');
    };
    // Malformed XML also ends the loop, with the paragraphs found so far kept.
    while (!reader.atEnd()) {
        reader.readNext();
        // The order of the tests matters: depth changes only after the element has proved to be a
        // paragraph, so starts and ends stay paired. Text is cleared only when the outermost one
        // opens.
        if (reader.isStartElement() && isParagraph() && depth++ == 0)
            text.clear();
        else if (reader.isCharacters() && depth > 0)
            text += reader.text();
        else if (reader.isEndElement() && isParagraph() && --depth == 0 && !Letters(text).isEmpty())
            paragraphs << Letters(text);
    }
    return paragraphs;
}

// "kept of known, paragraphs in all".
std::string Structure(const QStringList& output) {
    // A piece is kept only if one output paragraph equals it whole. A paragraph split in two is
    // not kept and adds one to the total; one joined to its heading loses both. A perfect result
    // reads "18 of 18, 18 in all".
    int known = 0, kept = 0;
    for (const Section& section : KnownText()) {
        for (const QString& paragraph : QStringList{section.heading} + section.paragraphs) {
            ++known;
            kept += output.contains(Letters(paragraph)) ? 1 : 0;
        }
    }
    return QString("%1 of %2, %3 in all").arg(kept).arg(known).arg(output.size()).toStdString();
}

// Ours: the conversion service, as the program runs it.
QString ConvertOurs(const QString& file, const QString& format, const QString& folder) {
    Converter::CloudController service(std::make_shared<Uniqora>());
    QEventLoop loop;
    QString result;
    using R = AbstractConverter::ResultOptions;
    QObject::connect(&service, &AbstractConverter::Failed, &loop, [&] { loop.quit(); });
    QObject::connect(&service, QOverload<const QString&, const QString&, R>::of(&AbstractConverter::Finished), &loop,
                     [&](const QString&, const QString& path) {
                         // Takes the path that the service reports. After Failed, or a refused
                         // job, the result stays empty, and the caller tests for that.
                         result = path;
                         loop.quit();
                     });
    if (!service.ConvertFile({format, file, folder + "/ours." + format, {}}))
        return {};
    loop.exec();
    return result;
}

// Makes each producer's PDF, converts it four ways in the same folder and prints one row of
// counts. A producer that cannot make its PDF costs only its own row.
void PrintStructure(const QString& folder) {
    std::printf("\nParagraphs kept whole (of the headings and paragraphs known), and paragraphs in all\n"
                "%-28s | %-20s | %-20s | %-20s | %-20s\n",
                "document", "mutool Word", "ours Word", "mutool XHTML", "ours EPUB");
    for (const QString producer : {"pdfTeX", "LibreOffice", "groff"}) {
        const QString pdf = Produce(producer, folder);
        if (pdf.isEmpty()) {
            std::printf("%-28s | not made: the producer is missing or failed\n", qPrintable(producer));
            continue;
        }
        const QString mutoolWord = folder + "/mutool.docx", mutoolXhtml = folder + "/mutool.xhtml";
        Run("mutool", {"convert", "-o", mutoolWord, pdf}, folder);
        Run("mutool", {"convert", "-F", "xhtml", "-o", mutoolXhtml, pdf}, folder);
        const QString ourWord = ConvertOurs(pdf, "docx", folder), ourBook = ConvertOurs(pdf, "epub", folder);
        QStringList bookParagraphs;
        // The book's pages are read from page1.xhtml upwards until an entry comes back empty. Each
        // is parsed alone, so a paragraph that runs on into the next entry counts as two pieces.
        // With no book the loop does not start.
        for (int page = 1; !ourBook.isEmpty(); ++page) {
            const std::string xhtml = Zarvel::Test::Fixtures::ReadZipEntry(
                ourBook.toStdString(), "OEBPS/page" + std::to_string(page) + ".xhtml");
            if (xhtml.empty())
                break;
            bookParagraphs += OutputParagraphs(xhtml, false);
        }
        QFile xhtml(mutoolXhtml);
        xhtml.open(QIODevice::ReadOnly);
        std::printf("%-28s | %-20s | %-20s | %-20s | %-20s\n",
                    qPrintable(QString("%1 (%2 pages)")
                                   .arg(producer)
                                   .arg(Core::DocumentConverter::CountPdfPages(pdf.toStdString()))),
                    Structure(OutputParagraphs(Zarvel::Test::Fixtures::ReadZipEntry(mutoolWord.toStdString(),
                                                                                    "word/document.xml"),
                                               true))
                        .c_str(),
                    Structure(OutputParagraphs(
                                  Zarvel::Test::Fixtures::ReadZipEntry(ourWord.toStdString(), "word/document.xml"), true))
                        .c_str(),
                    Structure(OutputParagraphs(xhtml.readAll().toStdString(), false)).c_str(),
                    Structure(bookParagraphs).c_str());
        // The next producer's outputs have the same names, so these must go first; otherwise a
        // conversion that fails there would be credited with this document's file.
        for (const QString& made : {mutoolWord, mutoolXhtml, ourWord, ourBook})
            QFile::remove(made);
    }
}

const char kUsage[] =
    "Usage: conversion [--pages N | --file PDF]\n"
    "Times conversions of the render benchmark's document (PDF to text, Word and PNG pages) through\n"
    "the converter layers against mutool, then counts the paragraphs that Word and EPUB keep of\n"
    "documents made by pdfTeX, LibreOffice and groff, against mutool's Word and XHTML.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // These two forms are how the program starts itself, and they come before AnswerCommandLine,
    // whose list of options does not name them. Measure also runs before any Qt object exists, and
    // gets the command from argv[2] on.
    if (argc > 2 && !std::strcmp(argv[1], "--measure"))
        return Bench::Measure(argv + 2);
    if (argc == 4 && !std::strcmp(argv[1], "--child"))
        return Child(argc, argv);

    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "conversion", kUsage, {"--pages=", "--file="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    const Bench::BenchDocument document(argc, argv);
    if (!document.valid())
        return 0;
    const QString& file = document.file();
    const QString self = QCoreApplication::applicationFilePath();
    // A full path is needed, since Measure starts programs with posix_spawn, which does not search
    // the PATH. If nothing is there the cell reads "failed" and the ratio "n/a".
    const QString mutool = "/usr/bin/mutool";
    QTemporaryDir out;

    std::printf("%d pages\n\n%-22s | %-20s | %-20s | ours/mutool\n", document.pages(), "task", "mutool", "ours");
    // Theirs is a whole command line; ours is only the format, as the rest of the child's command
    // is the same for each row.
    const struct {
        const char* name;
        QStringList theirs;
        const char* ours;
    } rows[] = {
        {"PDF to text", {mutool, "convert", "-o", out.filePath("m.txt"), file}, "txt"},
        {"PDF to Word", {mutool, "convert", "-o", out.filePath("m.docx"), file}, "docx"},
        {"PDF to PNG, 150 dpi", {mutool, "draw", "-q", "-r", "150", "-o", out.filePath("m%d.png"), file}, "png"},
    };
    for (const auto& row : rows) {
        const Figure theirs = Bench::Run(self, row.theirs);
        // The chain is this program with --measure, which starts this program with --child, so our
        // start-up and opening are timed just as mutool's are. A ratio below 1 means ours was
        // faster: 0.5 s against 1.0 s gives 0.50.
        const Figure ours = Bench::Run(self, {self, "--child", row.ours, file});
        std::printf("%-22s | %-20s | %-20s | %s\n", row.name, Bench::Cell(theirs).c_str(), Bench::Cell(ours).c_str(),
                    Bench::Ratio(ours, theirs).c_str());
    }
    PrintStructure(out.path());
    return 0;
}
