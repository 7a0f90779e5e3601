#include "TestSupport/ProducedPdfs.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>


namespace Zarvel::Test::Fixtures {
namespace {

// Outline headings on four pages, each page marked; links to bookmarks.
const char kWriterDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="Break" style:family="paragraph" style:parent-style-name="Heading_20_1">
<style:paragraph-properties fo:break-before="page"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1"><text:bookmark text:name="first"/>Alpha</text:h>
<text:p>Pagemark 1. See <text:a xlink:type="simple" xlink:href="#third">the third part</text:a>.</text:p>
<text:h text:outline-level="2">Alpha one</text:h>
<text:h text:style-name="Break" text:outline-level="1">Bravo</text:h>
<text:p>Pagemark 2. Back to <text:a xlink:type="simple" xlink:href="#first">the first</text:a>.</text:p>
<text:h text:style-name="Break" text:outline-level="1">Charlie</text:h>
<text:p><text:bookmark text:name="third"/>Pagemark 3. On to <text:a xlink:type="simple" xlink:href="#last">the last</text:a>.</text:p>
<text:h text:outline-level="2">Charlie one</text:h>
<text:h text:style-name="Break" text:outline-level="1">Delta</text:h>
<text:p><text:bookmark text:name="last"/>Pagemark 4. Back to <text:a xlink:type="simple" xlink:href="#third">the third</text:a>.</text:p>
</office:text></office:body></office:document>
)";

const char kTexDocument[] = R"(\documentclass{article}
\usepackage{hyperref}
\hypersetup{pdftitle={Round trip manual}}
\begin{document}
\section{Alpha}\label{sec:a}
Pagemark 1. See \hyperref[sec:c]{the third part} and \hyperref[sec:b]{the second}.
\subsection{Alpha one}
\newpage
\section{Bravo}\label{sec:b}
Pagemark 2. Back to \hyperref[sec:a]{the first}.
\newpage
\section{Charlie}\label{sec:c}
Pagemark 3. On to \hyperref[sec:d]{the last}.
\subsection{Charlie one}
\newpage
\section{Delta}\label{sec:d}
Pagemark 4. Back to \hyperref[sec:c]{the third}.
\end{document}
)";

// Output and error output together; empty when the program could not run or failed.
QByteArray Run(const QString& program, const QStringList& arguments, const QString& folder, int* exitCode = nullptr,
               int timeoutMs = 300000) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAll();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Groff's page document: pdfmarks, which Ghostscript turns into the outline, named destinations
// and links.
const char kManDocument[] = R"(.TH PAGES 1 "2024" "demo" "Round Trip"
.SH ALPHA
\X'ps: exec [/Dest /first /View [/XYZ null null null] /DEST pdfmark'\
\X'ps: exec [/Count 1 /Title (Alpha) /Page 1 /View [/XYZ null null null] /OUT pdfmark'\
\X'ps: exec [/Title (Alpha one) /Page 1 /View [/XYZ null null null] /OUT pdfmark'\
\X'ps: exec [/Rect [0 0 300 20] /Dest /third /Border [0 0 0] /Subtype /Link /ANN pdfmark'\
Pagemark 1. See the third part.
.bp
.SH BRAVO
\X'ps: exec [/Title (Bravo) /Page 2 /View [/XYZ null null null] /OUT pdfmark'\
\X'ps: exec [/Rect [0 0 300 20] /Dest /first /Border [0 0 0] /Subtype /Link /ANN pdfmark'\
Pagemark 2. Back to the first.
.bp
.SH CHARLIE
\X'ps: exec [/Dest /third /View [/XYZ null null null] /DEST pdfmark'\
\X'ps: exec [/Count 1 /Title (Charlie) /Page 3 /View [/XYZ null null null] /OUT pdfmark'\
\X'ps: exec [/Title (Charlie one) /Page 3 /View [/XYZ null null null] /OUT pdfmark'\
\X'ps: exec [/Rect [0 0 300 20] /Dest /last /Border [0 0 0] /Subtype /Link /ANN pdfmark'\
Pagemark 3. On to the last.
.bp
.SH DELTA
\X'ps: exec [/Dest /last /View [/XYZ null null null] /DEST pdfmark'\
\X'ps: exec [/Title (Delta) /Page 4 /View [/XYZ null null null] /OUT pdfmark'\
\X'ps: exec [/Rect [0 0 300 20] /Dest /third /Border [0 0 0] /Subtype /Link /ANN pdfmark'\
Pagemark 4. Back to the third.
)";

std::string CairoPage(int mark) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"200\"><text x=\"20\" y=\"40\" "
           "font-family=\"DejaVu Sans\" font-size=\"16\">Pagemark " +
           std::to_string(mark) + ".</text></svg>\n";
}

const char kTexForm[] = R"(\documentclass{article}
\usepackage{hyperref}
\begin{document}
\begin{Form}
\TextField[name=city,width=5cm]{City}\par
\CheckBox[name=agree]{Agree}\par
\ChoiceMenu[name=country,combo,width=5cm]{Country}{Germany,France,Italy}\par
\ChoiceMenu[name=size,width=5cm,height=2cm]{Size}{Small,Medium,Large}\par
\end{Form}
\end{document}
)";

// Ghostscript writes the widgets and the form that groff's page asks for in pdfmarks.
const char kManForm[] = R"(.TH FORM 1 "2024" "demo" "Form"
.SH FIELDS
\X'ps: exec [/_objdef {city} /Subtype /Widget /FT /Tx /T (city) /Rect [150 700 350 720] /F 4 /DA (/Helv 10 Tf 0 g) /MK << /BC [0 0 0] >> /ANN pdfmark'\
\X'ps: exec [/_objdef {agree} /Subtype /Widget /FT /Btn /T (agree) /Rect [150 670 165 685] /F 4 /V /Off /AS /Off /DA (/ZaDb 10 Tf 0 g) /MK << /CA (4) /BC [0 0 0] >> /ANN pdfmark'\
\X'ps: exec [/_objdef {country} /Subtype /Widget /FT /Ch /Ff 131072 /T (country) /Opt [(Germany) (France) (Italy)] /Rect [150 640 350 660] /F 4 /DA (/Helv 10 Tf 0 g) /MK << /BC [0 0 0] >> /ANN pdfmark'\
\X'ps: exec [/_objdef {size} /Subtype /Widget /FT /Ch /T (size) /Opt [(Small) (Medium) (Large)] /Rect [150 560 350 620] /F 4 /DA (/Helv 10 Tf 0 g) /MK << /BC [0 0 0] >> /ANN pdfmark'\
\X'ps: exec [{Catalog} << /AcroForm << /Fields [{city} {agree} {country} {size}] /DA (/Helv 0 Tf 0 g) >> >> /PUT pdfmark'\
City, Agree, Country, Size.
)";

// Writer takes an HTML form's controls as form controls, and its PDF export writes them as
// fields (with /NeedAppearances, as LibreOffice does).
const char kWriterForm[] = R"(<!DOCTYPE html>
<html><body><form>
<p>City <input type="text" name="city" size="30"></p>
<p>Agree <input type="checkbox" name="agree"></p>
<p>Country <select name="country"><option>Germany</option><option>France</option><option>Italy</option></select></p>
<p>Size <select name="size" size="3"><option>Small</option><option>Medium</option><option>Large</option></select></p>
</form></body></html>
)";

bool Installed(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// The producer's PDF of the sources, made in folder; empty when it failed.
QString Make(Producer producer, const std::vector<std::string>& sources, const QString& folder) {
    const auto source = [&](size_t i) { return QByteArray::fromStdString(sources[i]); };
    if (sources.empty())
        return {};
    int code = -1;
    switch (producer) {
    case Producer::LibreOffice: {
        // An HTML page is read as a Writer document, not as a web page of its own layout.
        const bool html = sources[0].rfind("<!DOCTYPE html>", 0) == 0;
        const QString input = folder + (html ? "/writer.html" : "/writer.fodt");
        if (!Installed("soffice") || !WriteFile(input, source(0)))
            return {};
        QStringList arguments{"-env:UserInstallation=file://" + folder + "/profile", "--headless"};
        if (html)
            arguments << "--infilter=HTML (StarWriter)";
        arguments << "--convert-to" << R"(pdf:writer_pdf_Export:{"ExportBookmarks":{"type":"boolean","value":"true"}})"
                  << "--outdir" << folder << input;
        Run(QStandardPaths::findExecutable("soffice"), arguments, folder, &code);
        return folder + "/writer.pdf";
    }
    case Producer::PdfTeX: {
        const bool latex = sources[0].find("\\documentclass") != std::string::npos;
        if (!Installed(latex ? "pdflatex" : "pdftex") || !WriteFile(folder + "/tex.tex", source(0)))
            return {};
        // The second run knows where the labels are. A font TeX cannot make (the check mark
        // of a form without texlive-fonts-recommended) fails the run, yet the document is whole.
        for (int pass = 0; pass < 2; ++pass) {
            QFile::remove(folder + "/tex.pdf");
            Run(QStandardPaths::findExecutable(latex ? "pdflatex" : "pdftex"), {"-interaction=batchmode", "tex.tex"},
                folder, &code);
            if (code < 0 || !QFileInfo::exists(folder + "/tex.pdf"))
                return {};
        }
        return folder + "/tex.pdf";
    }
    case Producer::Groff:
        if (!Installed("groff") || !Installed("ps2pdf") || !WriteFile(folder + "/page.1", source(0)))
            return {};
        // Fixed names in the fixture's own folder: nothing of the caller's reaches the shell.
        Run("sh", {"-c", "groff -man -Tps page.1 > page.ps && ps2pdf page.ps groff.pdf"}, folder, &code);
        return code == 0 ? folder + "/groff.pdf" : QString();
    case Producer::Cairo: {
        if (!Installed("rsvg-convert"))
            return {};
        QStringList arguments{"-f", "pdf", "-o", folder + "/cairo.pdf"};
        for (size_t i = 0; i < sources.size(); ++i) {
            const QString page = folder + "/page" + QString::number(i) + ".svg";
            if (!WriteFile(page, source(i)))
                return {};
            arguments << page;
        }
        Run("rsvg-convert", arguments, folder, &code);
        return code == 0 ? folder + "/cairo.pdf" : QString();
    }
    }
    return {};
}

// Each internal link's page and the page it lands on, by MuPDF; -1 for none.
std::vector<std::pair<int, int>> LinkPages(const std::string& path) {
    std::vector<std::pair<int, int>> links;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return links;
    fz_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, path.c_str());
        for (int p = 0; p < fz_count_pages(ctx, doc); ++p) {
            fz_page* page = fz_load_page(ctx, doc, p);
            fz_link* list = nullptr;
            fz_try(ctx) {
                list = fz_load_links(ctx, page);
                for (fz_link* link = list; link; link = link->next) {
                    if (fz_is_external_link(ctx, link->uri))
                        continue;
                    const fz_location at = fz_resolve_link(ctx, doc, link->uri, nullptr, nullptr);
                    links.emplace_back(p, at.page < 0 ? -1 : fz_page_number_from_location(ctx, doc, at));
                }
            }
            fz_always(ctx) {
                fz_drop_link(ctx, list);
                fz_drop_page(ctx, page);
            }
            fz_catch(ctx) fz_rethrow(ctx);
        }
    }
    fz_always(ctx) fz_drop_document(ctx, doc);
    fz_catch(ctx) links.clear();
    fz_drop_context(ctx);
    return links;
}

}  // namespace

const char* NameOf(Producer producer) {
    switch (producer) {
    case Producer::LibreOffice: return "LibreOffice";
    case Producer::PdfTeX: return "pdfTeX";
    case Producer::Groff: return "Groff";
    case Producer::Cairo: return "Cairo";
    }
    return "";
}

std::string ProducedPdf(Producer producer, const std::vector<std::string>& sources) {
    // One folder for the run's test programs (ctest runs each case in a process of its own), a
    // file for each producer and sources, so a changed source makes a new file.
    const QString folder = QDir::tempPath() + "/folvane-produced-pdfs";
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const std::string& source : sources)
        hash.addData(QByteArray::number(static_cast<qulonglong>(source.size())) + ":" + QByteArray::fromStdString(source));
    const QString name = QString(NameOf(producer)) + "-" + QString::fromLatin1(hash.result().toHex().left(16));
    const QString pdf = folder + "/" + name + ".pdf";
    if (!QDir().mkpath(folder))
        return {};
    QLockFile lock(folder + "/" + name + ".lock");
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return {};
    if (QFileInfo::exists(pdf))
        return pdf.toStdString();
    QTemporaryDir work(folder + "/" + name + "-XXXXXX");
    if (!work.isValid())
        return {};
    const QString made = Make(producer, sources, work.path());
    if (made.isEmpty() || !QFileInfo::exists(made) || !QFile::rename(made, pdf))
        return {};
    return pdf.toStdString();
}

std::string ProducedPdf(Producer producer) {
    switch (producer) {
    case Producer::LibreOffice: return ProducedPdf(producer, {kWriterDocument});
    case Producer::PdfTeX: return ProducedPdf(producer, {kTexDocument});
    case Producer::Groff: return ProducedPdf(producer, {kManDocument});
    case Producer::Cairo: return ProducedPdf(producer, {CairoPage(1), CairoPage(2), CairoPage(3), CairoPage(4)});
    }
    return {};
}

std::string ProducedForm(Producer producer) {
    switch (producer) {
    case Producer::PdfTeX: return ProducedPdf(producer, {kTexForm});
    case Producer::Groff: return ProducedPdf(producer, {kManForm});
    case Producer::LibreOffice: return ProducedPdf(producer, {kWriterForm});
    case Producer::Cairo: break;  // cairo writes no form fields
    }
    return {};
}

Reading Read(const std::string& path) {
    Reading reading;
    const QString file = QString::fromStdString(path);
    const QString folder = QFileInfo(file).absolutePath();
    reading.size = QFileInfo(file).size();
    int code = -1;
    reading.check = Run("qpdf", {"--check", file}, folder, &code).toStdString();
    reading.checked = code == 0 && reading.check.find("WARNING") == std::string::npos;

    const QString text = QString::fromUtf8(Run("pdftotext", {"-layout", file, "-"}, folder, &code));
    const QRegularExpression mark("Pagemark (\\d+)");
    QStringList pages = text.split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (const QString& page : pages) {
        const auto found = mark.match(page);
        reading.marks.push_back(found.hasMatch() ? found.captured(1).toInt() : 0);
    }
    const QByteArray outline = Run("mutool", {"show", file, "outline"}, folder, &code);
    reading.outlineText = outline.toStdString();
    reading.outlineRead = code == 0 && !outline.contains("error");
    const QRegularExpression entry("^[|+-](\\t+)\"(.*)\"\\t(\\S*)");
    const QRegularExpression page("#page=(\\d+)");
    for (const QString& line : QString::fromUtf8(outline).split('\n')) {
        const auto found = entry.match(line);
        if (!found.hasMatch())
            continue;
        const auto target = page.match(found.captured(3));
        reading.outline.push_back({found.captured(2).toStdString(), static_cast<int>(found.captured(1).size()),
                                   target.hasMatch() ? target.captured(1).toInt() - 1 : -1});
    }
    reading.links = LinkPages(path);
    const QRegularExpression named("\"(.*)\"\\s*$");
    for (const QString& line : QString::fromUtf8(Run("pdfinfo", {"-dests", file}, folder, &code)).split('\n')) {
        const auto found = named.match(line);
        if (found.hasMatch())
            reading.destinations.push_back(found.captured(1).toStdString());
    }
    for (const QString& line : QString::fromUtf8(Run("pdfinfo", {file}, folder, &code)).split('\n'))
        if (line.startsWith("Title:") || line.startsWith("Creator:") || line.startsWith("Producer:"))
            reading.info += line.simplified().toStdString() + "\n";
    return reading;
}

}  // namespace Zarvel::Test::Fixtures
