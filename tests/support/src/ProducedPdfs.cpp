#include "TestSupport/ProducedPdfs.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <mutex>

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

std::string Make(Producer producer, const QString& folder) {
    int code = -1;
    if (producer == Producer::LibreOffice) {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty() || !WriteFile(folder + "/writer.fodt", kWriterDocument))
            return {};
        Run(soffice,
            {"-env:UserInstallation=file://" + folder + "/profile", "--headless", "--convert-to",
             R"(pdf:writer_pdf_Export:{"ExportBookmarks":{"type":"boolean","value":"true"}})", "--outdir", folder,
             folder + "/writer.fodt"},
            folder, &code);
        const QString pdf = folder + "/writer.pdf";
        return QFileInfo::exists(pdf) ? pdf.toStdString() : std::string();
    }
    const QString pdflatex = QStandardPaths::findExecutable("pdflatex");
    if (pdflatex.isEmpty() || !WriteFile(folder + "/tex.tex", kTexDocument))
        return {};
    // The second run knows where the labels are.
    for (int pass = 0; pass < 2; ++pass) {
        Run(pdflatex, {"-interaction=batchmode", "-halt-on-error", "tex.tex"}, folder, &code);
        if (code != 0)
            return {};
    }
    return (folder + "/tex.pdf").toStdString();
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

const char* NameOf(Producer producer) { return producer == Producer::LibreOffice ? "LibreOffice" : "pdfTeX"; }

std::string ProducedPdf(Producer producer) {
    static std::mutex mutex;
    static QTemporaryDir folder(QDir::tempPath() + "/produced-pdfs-XXXXXX");
    static std::map<Producer, std::string> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = made.find(producer);
    if (it == made.end()) {
        const QString own = folder.path() + "/" + NameOf(producer);
        it = made.emplace(producer, QDir().mkpath(own) ? Make(producer, own) : std::string()).first;
    }
    return it->second;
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
