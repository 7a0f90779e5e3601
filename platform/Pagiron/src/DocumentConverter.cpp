#include <Pagiron/Core/DocumentConverter.h>
#include <Pagiron/Core/ZipWriter.h>

#include "MuPdf.h"
#include "TextSlices.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QTextCodec>
#include <QTextDecoder>
#include <QUuid>

namespace Zarvel::PDF::Core {
namespace {

// A4 in points, 11 pt text, for sources without pages of their own.
constexpr float kLayoutWidth = 595;
constexpr float kLayoutHeight = 842;
constexpr float kLayoutEm = 11;

bool IsReflowable(const std::string& format) {
    return format == "epub" || format == "html" || format == "htm" || format == "xhtml" || format == "txt";
}

bool IsImage(const std::string& format) {
    const std::vector<std::string>& images = DocumentConverter::ImageFormats();
    return std::find(images.begin(), images.end(), format) != images.end();
}

std::string Escaped(const QString& text) { return text.toHtmlEscaped().toStdString(); }

// Out of memory (the process's limit reached) is the source's size, not its damage.
DocumentConverter::Result Caught(fz_context* ctx, DocumentConverter::Result otherwise) {
    return fz_caught(ctx) == FZ_ERROR_MEMORY ? DocumentConverter::Result::TooLarge : otherwise;
}

fz_document* OpenSource(fz_context* ctx, const std::string& input, const std::string& format) {
    const char* magic = format == "pdf" ? "application/pdf"
                        : format == "epub" ? "application/epub+zip"
                        : format == "xhtml" ? "application/xhtml+xml"
                                            : "text/html";
    fz_stream* stream = fz_open_file(ctx, input.c_str());
    fz_document* doc = nullptr;
    fz_try(ctx) doc = fz_open_document_with_stream(ctx, magic, stream);
    fz_always(ctx) fz_drop_stream(ctx, stream);
    fz_catch(ctx) fz_rethrow(ctx);
    return doc;
}

// The source opened, laid out when it has no pages of its own, with its page count; an
// encrypted or empty one is an invalid source.
DocumentConverter::Result OpenPaged(fz_context* ctx, const std::string& input, const std::string& format,
                                    fz_document** opened, int* count) {
    fz_document* doc = nullptr;
    int pages = 0;
    fz_var(doc);
    fz_try(ctx) {
        doc = OpenSource(ctx, input, format);
        if (fz_needs_password(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "encrypted");
        if (IsReflowable(format))
            fz_layout_document(ctx, doc, kLayoutWidth, kLayoutHeight, kLayoutEm);
        pages = fz_count_pages(ctx, doc);
        if (pages <= 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "no pages");
    }
    fz_catch(ctx) {
        const DocumentConverter::Result failed = Caught(ctx, DocumentConverter::Result::InvalidSource);
        fz_drop_document(ctx, doc);
        return failed;
    }
    *opened = doc;
    *count = pages;
    return DocumentConverter::Result::Done;
}

std::string WriterFormat(const std::string& format) { return format == "txt" ? "text" : format; }

// Runs page `index` of `doc` into the writer as its next page.
void AppendPage(fz_context* ctx, fz_document_writer* writer, fz_document* doc, int index) {
    fz_page* page = fz_load_page(ctx, doc, index);
    fz_try(ctx) {
        fz_device* dev = fz_begin_page(ctx, writer, fz_bound_page(ctx, page));
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_end_page(ctx, writer);
    }
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) fz_rethrow(ctx);
}

// Text is read in slices of about this size, each cut after a line end.
constexpr size_t kTextSlice = 512 * 1024;

// A text slice as an XHTML document whose <pre> the reader wraps. Every page's text starts at
// the page's top margin, the first one's too, so a slice can start a page anywhere.
std::string TextAsXhtml(const QString& text) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title></title></head><body style=\"margin: 0 1em\">"
           "<pre style=\"white-space: pre-wrap; margin: 0\">" +
           Escaped(text) + "</pre></body></html>\n";
}

// A text slice opened from its XHTML and laid out. Open throws as MuPDF does; Drop lets go of
// whatever was opened.
struct LaidOutText {
    fz_buffer* buffer = nullptr;
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;

    void Open(fz_context* ctx, const std::string& xhtml) {
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(xhtml.data()), xhtml.size());
        stream = fz_open_buffer(ctx, buffer);
        doc = fz_open_document_with_stream(ctx, "application/xhtml+xml", stream);
        fz_layout_document(ctx, doc, kLayoutWidth, kLayoutHeight, kLayoutEm);
    }
    void Drop(fz_context* ctx) {
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
        *this = {};
    }
};

// Where the lines of laid-out text stand: the top of a page's first line, and the line pitch.
struct TextLines {
    float top = 0;
    float pitch = 0;
};

// The text of one page as MuPDF drew it: its characters in drawing order, and the top of the
// line of its first character (none on a page of blank lines).
struct DrawnText {
    std::vector<int> characters;
    std::optional<float> firstLineTop;
};

DrawnText Drawn(const fz_stext_page* page) {
    DrawnText drawn;
    for (const fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                if (!drawn.firstLineTop)
                    drawn.firstLineTop = line->bbox.y0;
                drawn.characters.push_back(ch->c);
            }
        }
    }
    return drawn;
}

// Characters that leave no mark of their own on a page.
bool Unmarked(uint c) {
    return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control || QChar::category(c) == QChar::Other_Format;
}

// Where the line holding `text`[at] begins: after the last line end before it.
int LineStartBefore(const QString& text, int at) { return at <= 0 ? 0 : text.lastIndexOf('\n', at - 1) + 1; }

// Where in `text` the page that `drawn` shows begins, when `drawn` is the last page of `text`
// laid out: its characters are matched back from the end of the text; blank lines above its
// first character are counted from where that character's line stands. None when the page and
// the text do not match (then the page is taken as it is).
std::optional<int> LastPageStart(const QString& text, const DrawnText& drawn, const TextLines& lines) {
    if (!drawn.firstLineTop || lines.pitch <= 0)
        return std::nullopt;
    int at = text.size();
    for (auto c = drawn.characters.rbegin(); c != drawn.characters.rend(); ++c) {
        if (Unmarked(uint(*c)))
            continue;
        uint source = 0;
        do {
            if (at == 0)
                return std::nullopt;
            --at;
            source = text[at].unicode();
            if (text[at].isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate()) {
                --at;
                source = QChar::surrogateToUcs4(text[at], text[at + 1]);
            }
        } while (Unmarked(source));
        if (source != uint(*c))
            return std::nullopt;
    }
    // `at` is the page's first character. Its line is a source line of its own unless a longer
    // one wrapped onto this page; then the page starts at that character.
    const int lineStart = LineStartBefore(text, at);
    bool wrapped = false;
    for (int i = lineStart; i < at && !wrapped; ++i)
        wrapped = !Unmarked(text[i].unicode());
    const int blankLines = int(std::lround((*drawn.firstLineTop - lines.top) / lines.pitch));
    if (wrapped)
        return blankLines == 0 ? std::optional<int>(at) : std::nullopt;
    int start = lineStart;
    for (int i = 0; i < blankLines; ++i) {
        if (start == 0)
            return std::nullopt;
        start = LineStartBefore(text, start - 1);
    }
    return start;
}

// Lays `text` out; with `last` false, the pages up to its last one go to the writer and the
// text of the last page comes back in `rest`, to go on with the next slice, as it would in the
// whole text. Errors end here: a throw would jump over the strings' destructors.
DocumentConverter::Result AppendTextPages(fz_context* ctx, fz_document_writer* writer, const QString& text, bool last,
                                          const TextLines& lines, QString* rest) {
    const std::string xhtml = TextAsXhtml(text);
    DocumentConverter::Result result = DocumentConverter::Result::Done;
    LaidOutText laid;
    fz_page* page = nullptr;
    fz_stext_page* drawn = nullptr;
    int pages = 0;
    fz_var(result);
    fz_var(laid);
    fz_var(page);
    fz_var(drawn);
    fz_var(pages);
    fz_try(ctx) {
        laid.Open(ctx, xhtml);
        pages = fz_count_pages(ctx, laid.doc);
        if (!last && pages > 0) {
            page = fz_load_page(ctx, laid.doc, pages - 1);
            fz_stext_options options{};
            drawn = fz_new_stext_page_from_page(ctx, page, &options);
        }
    }
    fz_catch(ctx) result = Caught(ctx, DocumentConverter::Result::Failed);
    std::optional<int> start;
    if (drawn)
        start = LastPageStart(text, Drawn(drawn), lines);
    fz_drop_stext_page(ctx, drawn);
    fz_drop_page(ctx, page);
    rest->clear();
    if (start)
        *rest = text.mid(*start);
    const int written = start ? pages - 1 : pages;
    fz_try(ctx) {
        if (result == DocumentConverter::Result::Done) {
            for (int i = 0; i < written; ++i)
                AppendPage(ctx, writer, laid.doc, i);
        }
    }
    fz_always(ctx) laid.Drop(ctx);
    fz_catch(ctx) result = Caught(ctx, DocumentConverter::Result::Failed);
    return result;
}

// How the lines of text stand on a page, from two lines laid out as text is.
TextLines MeasureTextLines(fz_context* ctx) {
    const std::string xhtml = TextAsXhtml("x\nx");
    TextLines lines;
    LaidOutText laid;
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_var(laid);
    fz_var(page);
    fz_var(text);
    fz_try(ctx) {
        laid.Open(ctx, xhtml);
        page = fz_load_page(ctx, laid.doc, 0);
        fz_stext_options options{};
        text = fz_new_stext_page_from_page(ctx, page, &options);
        const fz_stext_block* block = text->first_block;
        const fz_stext_line* first = block && block->type == FZ_STEXT_BLOCK_TEXT ? block->u.t.first_line : nullptr;
        const fz_stext_line* second = first && first->next ? first->next
                                      : block && block->next && block->next->type == FZ_STEXT_BLOCK_TEXT
                                          ? block->next->u.t.first_line
                                          : nullptr;
        if (first && second)
            lines = {first->bbox.y0, second->bbox.y0 - first->bbox.y0};
    }
    fz_always(ctx) {
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
        laid.Drop(ctx);
    }
    fz_catch(ctx) lines = {};
    return lines;
}

// Text for XML: markup characters escaped, characters XML cannot hold left out.
void AppendXmlText(std::string& to, int c) {
    if (c == '&')
        to += "&amp;";
    else if (c == '<')
        to += "&lt;";
    else if (c == '>')
        to += "&gt;";
    else if (c == '"')
        to += "&quot;";
    else if ((c >= 0x20 && c < 0xD800) || c == '\t' || (c > 0xDFFF && c < 0xFFFE) || (c > 0xFFFF && c <= 0x10FFFF))
        to += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toStdString();
}

std::string XmlText(const std::string& text) {
    std::string escaped;
    for (const uint c : QString::fromStdString(text).toUcs4())
        AppendXmlText(escaped, int(c));
    return escaped;
}

// A stretch of a paragraph's text in one face.
struct TextRun {
    std::string text;  // UTF-8
    bool bold = false;
    bool italic = false;
};

// A paragraph as the page shows it; `heading` 1 to 3 for text set larger than the page's body
// text, 0 for body text.
struct Paragraph {
    std::vector<TextRun> runs;
    float size = 0;
    int heading = 0;
};

void AppendCharacter(std::vector<TextRun>& runs, int c, bool bold, bool italic) {
    if (runs.empty() || runs.back().bold != bold || runs.back().italic != italic)
        runs.push_back({{}, bold, italic});
    runs.back().text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toStdString();
}

bool EndsWith(const std::vector<TextRun>& runs, char c) {
    return !runs.empty() && !runs.back().text.empty() && runs.back().text.back() == c;
}

// One line of a page as drawn: lines that MuPDF read apart but that share a baseline (a
// heading's number and its title) are one.
struct DrawnLine {
    std::vector<TextRun> runs;
    float x0 = 0, x1 = 0, baseline = 0, size = 0;
    float firstWord = 0;  // how wide its first word is
    float right = 0;      // where the lines of its block end at most
    bool bold = true;     // every letter bold
    int block = 0;
};

std::vector<DrawnLine> DrawnLines(fz_context* ctx, const fz_stext_page* page) {
    std::vector<DrawnLine> lines;
    int blockIndex = 0;
    for (const fz_stext_block* block = page->first_block; block; block = block->next, ++blockIndex) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        const size_t blockStart = lines.size();
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            DrawnLine drawn;
            drawn.block = blockIndex;
            drawn.x0 = line->bbox.x0;
            drawn.x1 = line->bbox.x1;
            bool seenLetter = false, wordEnded = false;
            for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                const bool space = Unmarked(uint(ch->c));
                const bool bold = ch->font && fz_font_is_bold(ctx, ch->font);
                const bool italic = ch->font && fz_font_is_italic(ctx, ch->font);
                if (drawn.runs.empty())
                    drawn.baseline = ch->origin.y;
                drawn.size = std::max(drawn.size, ch->size);
                if (!space)
                    drawn.bold = drawn.bold && bold;
                if (space && seenLetter && !wordEnded) {
                    drawn.firstWord = ch->origin.x - drawn.x0;
                    wordEnded = true;
                }
                seenLetter = seenLetter || !space;
                AppendCharacter(drawn.runs, space ? ' ' : ch->c, bold, italic);
            }
            if (drawn.runs.empty() || !seenLetter)
                continue;
            if (!wordEnded)
                drawn.firstWord = drawn.x1 - drawn.x0;
            DrawnLine* previous = lines.empty() ? nullptr : &lines.back();
            if (previous && std::fabs(drawn.baseline - previous->baseline) < 0.3f * std::max(drawn.size, previous->size) &&
                drawn.x0 >= previous->x1 - 0.5f) {
                if (!EndsWith(previous->runs, ' '))
                    AppendCharacter(previous->runs, ' ', previous->runs.back().bold, previous->runs.back().italic);
                for (const TextRun& run : drawn.runs) {
                    if (previous->runs.back().bold == run.bold && previous->runs.back().italic == run.italic)
                        previous->runs.back().text += run.text;
                    else
                        previous->runs.push_back(run);
                }
                previous->x1 = drawn.x1;
                previous->size = std::max(previous->size, drawn.size);
                previous->bold = previous->bold && drawn.bold;
                continue;
            }
            lines.push_back(std::move(drawn));
        }
        float right = 0;
        for (size_t i = blockStart; i < lines.size(); ++i)
            right = std::max(right, lines[i].x1);
        for (size_t i = blockStart; i < lines.size(); ++i)
            lines[i].right = std::max(right, lines[i].right);
    }
    return lines;
}

// Whether `line` starts a paragraph after `previous`: another block, a change of size or
// weight, a gap wider than the lines' own pitch, or a line before it that ended short of its
// block's edge by more than this line's first word (which would have fitted there).
bool StartsParagraph(const DrawnLine& previous, const DrawnLine& line) {
    const float size = std::max(previous.size, line.size);
    const float step = line.baseline - previous.baseline;
    return line.block != previous.block || std::fabs(line.size - previous.size) > 0.15f * size ||
           line.bold != previous.bold || step < 0 || step > 1.45f * size ||
           previous.right - previous.x1 > line.firstWord + 0.5f * line.size;
}

// The size most of the page's letters have.
float BodySize(const std::vector<DrawnLine>& lines) {
    std::map<int, size_t> letters;
    for (const DrawnLine& line : lines) {
        size_t count = 0;
        for (const TextRun& run : line.runs)
            count += run.text.size();
        letters[int(std::lround(line.size * 2))] += count;
    }
    int body = 0;
    size_t most = 0;
    for (const auto& [size, count] : letters) {
        if (count > most) {
            most = count;
            body = size;
        }
    }
    return body / 2.0f;
}

// The page's text as paragraphs: the lines of one paragraph joined by a space (none after a
// hyphen), in the order MuPDF reads them.
std::vector<Paragraph> PageParagraphs(fz_context* ctx, const fz_stext_page* page) {
    const std::vector<DrawnLine> lines = DrawnLines(ctx, page);
    const float body = BodySize(lines);
    std::vector<Paragraph> paragraphs;
    for (size_t i = 0; i < lines.size(); ++i) {
        const DrawnLine& line = lines[i];
        if (i == 0 || StartsParagraph(lines[i - 1], line)) {
            paragraphs.push_back({{}, line.size, 0});
        } else {
            std::vector<TextRun>& runs = paragraphs.back().runs;
            while (EndsWith(runs, ' '))
                runs.back().text.pop_back();
            if (!EndsWith(runs, '-'))
                AppendCharacter(runs, ' ', runs.back().bold, runs.back().italic);
        }
        Paragraph& paragraph = paragraphs.back();
        for (const TextRun& run : line.runs) {
            if (!paragraph.runs.empty() && paragraph.runs.back().bold == run.bold &&
                paragraph.runs.back().italic == run.italic)
                paragraph.runs.back().text += run.text;
            else
                paragraph.runs.push_back(run);
        }
        paragraph.size = std::max(paragraph.size, line.size);
    }
    for (Paragraph& paragraph : paragraphs) {
        while (EndsWith(paragraph.runs, ' '))
            paragraph.runs.back().text.pop_back();
        const float ratio = body > 0 ? paragraph.size / body : 1;
        paragraph.heading = ratio >= 1.6f ? 1 : ratio >= 1.3f ? 2 : ratio >= 1.12f ? 3 : 0;
    }
    return paragraphs;
}

// An XHTML5 content document: the page's paragraphs, headings as h1 to h3.
std::string PageAsXhtml(fz_context* ctx, fz_stext_page* text, const std::string& title) {
    std::string body;
    for (const Paragraph& paragraph : PageParagraphs(ctx, text)) {
        const std::string tag = paragraph.heading ? "h" + std::to_string(paragraph.heading) : "p";
        std::string content;
        for (const TextRun& run : paragraph.runs) {
            const std::string escaped = XmlText(run.text);
            content += run.bold && !paragraph.heading ? "<b>" + escaped + "</b>"
                       : run.italic                    ? "<i>" + escaped + "</i>"
                                                       : escaped;
        }
        body += "<" + tag + ">" + content + "</" + tag + ">\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\"><head><meta charset=\"UTF-8\"/>"
           "<title>" + title + "</title></head>\n<body>\n<section>\n" + body + "</section>\n</body>\n</html>\n";
}

// The document's own title, else the name the caller gives.
std::string BookTitle(fz_context* ctx, fz_document* doc, const std::string& fallback) {
    char buffer[1024] = {};
    int size = -1;
    fz_try(ctx) size = fz_lookup_metadata(ctx, doc, FZ_META_INFO_TITLE, buffer, sizeof buffer);
    fz_catch(ctx) size = -1;
    const std::string title = size > 0 ? QString::fromUtf8(buffer).trimmed().toStdString() : std::string();
    return XmlText(title.empty() ? (fallback.empty() ? std::string("Document") : fallback) : title);
}

// One XHTML5 file per page, packaged as EPUB 3: a stored "mimetype" first, the container, the
// package document with a fresh UUID as its identifier, manifest and spine, and the navigation
// document.
DocumentConverter::Result WriteEpub(fz_context* ctx, fz_document* doc, int pages, const std::string& output,
                                    const std::string& fallbackTitle, const DocumentConverter::Progress& progress,
                                    const std::atomic<bool>* cancel) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ZipWriter zip(output, now);
    const std::string title = BookTitle(ctx, doc, fallbackTitle);
    bool written = zip.Add("mimetype", "application/epub+zip", false) &&
                   zip.Add("META-INF/container.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                           "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                           "media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n",
                           true);
    std::string manifest, spine, nav;
    for (int i = 0; written && i < pages; ++i) {
        if (cancel && cancel->load())
            return DocumentConverter::Result::Cancelled;
        fz_page* page = nullptr;
        fz_stext_page* text = nullptr;
        std::string xhtml;
        fz_var(page);
        fz_var(text);
        fz_try(ctx) {
            page = fz_load_page(ctx, doc, i);
            fz_stext_options options{};
            text = fz_new_stext_page_from_page(ctx, page, &options);
            xhtml = PageAsXhtml(ctx, text, title + " \xE2\x80\x93 " + std::to_string(i + 1));
        }
        fz_always(ctx) {
            fz_drop_stext_page(ctx, text);
            fz_drop_page(ctx, page);
        }
        fz_catch(ctx) return DocumentConverter::Result::Failed;
        const std::string id = "page" + std::to_string(i + 1);
        written = zip.Add("OEBPS/" + id + ".xhtml", xhtml, true);
        manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        nav += "<li><a href=\"" + id + ".xhtml\">Page " + std::to_string(i + 1) + "</a></li>";
        if (progress)
            progress(i + 1, pages);
    }
    const std::string identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::string modified = now.toString(Qt::ISODate).toStdString();  // 2026-12-16T01:02:03Z
    written = written &&
              zip.Add("OEBPS/nav.xhtml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                      "lang=\"en\" xml:lang=\"en\"><head><meta charset=\"UTF-8\"/><title>" + title +
                          "</title></head>\n<body><nav epub:type=\"toc\" id=\"toc\"><h1>" + title + "</h1><ol>" + nav +
                          "</ol></nav></body>\n</html>\n",
                      true) &&
              zip.Add("OEBPS/content.opf",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
                      "version=\"3.0\" unique-identifier=\"bookid\"><metadata "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"bookid\">urn:uuid:" +
                          identifier + "</dc:identifier><dc:title>" + title +
                          "</dc:title><dc:language>en</dc:language><meta property=\"dcterms:modified\">" + modified +
                          "</meta></metadata><manifest><item id=\"nav\" href=\"nav.xhtml\" "
                          "media-type=\"application/xhtml+xml\" properties=\"nav\"/>" + manifest +
                          "</manifest><spine>" + spine + "</spine></package>\n",
                      true) &&
              zip.Close();
    return written ? DocumentConverter::Result::Done : DocumentConverter::Result::WriteFailed;
}

// A page's text as it was read, for the writers that build on paragraphs; throws as MuPDF does.
std::vector<Paragraph> ReadParagraphs(fz_context* ctx, fz_document* doc, int index) {
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    std::vector<Paragraph>* paragraphs = new std::vector<Paragraph>;
    fz_var(page);
    fz_var(text);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        fz_stext_options options{};
        text = fz_new_stext_page_from_page(ctx, page, &options);
        *paragraphs = PageParagraphs(ctx, text);
    }
    fz_always(ctx) {
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        delete paragraphs;
        fz_rethrow(ctx);
    }
    std::vector<Paragraph> result = std::move(*paragraphs);
    delete paragraphs;
    return result;
}

// WordprocessingML paragraphs of one page; the page's first paragraph starts a new page of the
// document after the first.
std::string DocxParagraphs(const std::vector<Paragraph>& paragraphs, bool newPage) {
    std::string xml;
    for (const Paragraph& paragraph : paragraphs) {
        xml += "<w:p><w:pPr>";
        if (paragraph.heading)
            xml += "<w:pStyle w:val=\"Heading" + std::to_string(paragraph.heading) + "\"/>";
        if (newPage)
            xml += "<w:pageBreakBefore/>";
        newPage = false;
        const std::string halfPoints = std::to_string(std::max(2L, std::lround(paragraph.size * 2)));
        xml += "</w:pPr>";
        for (const TextRun& run : paragraph.runs) {
            xml += "<w:r><w:rPr>";
            if (run.bold)
                xml += "<w:b/>";
            if (run.italic)
                xml += "<w:i/>";
            xml += "<w:sz w:val=\"" + halfPoints + "\"/></w:rPr><w:t xml:space=\"preserve\">" + XmlText(run.text) +
                   "</w:t></w:r>";
        }
        xml += "</w:p>\n";
    }
    if (newPage)  // a page without text still starts a page
        xml += "<w:p><w:pPr><w:pageBreakBefore/></w:pPr></w:p>\n";
    return xml;
}

const char kDocxContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>\n";
const char kDocxPackageRelations[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>\n";
const char kDocxDocumentRelations[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>\n";
const char kDocxMain[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string DocxStyles() {
    std::string styles = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles ") +
                         kDocxMain +
                         "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                         "<w:pPr><w:spacing w:after=\"120\"/></w:pPr></w:style>";
    for (int level = 1; level <= 3; ++level) {
        const std::string n = std::to_string(level);
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n + "\"><w:name w:val=\"heading " + n +
                  "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/>"
                  "<w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"" + std::to_string(level - 1) +
                  "\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>";
    }
    return styles + "</w:styles>\n";
}

// A Word document of the pages' paragraphs, a page of the source to a page, written a page at a
// time so that a long document never sits in memory whole.
DocumentConverter::Result WriteDocx(fz_context* ctx, fz_document* doc, int pages, const std::string& output,
                                    const DocumentConverter::Progress& progress, const std::atomic<bool>* cancel) {
    ZipWriter zip(output, QDateTime::currentDateTimeUtc());
    DocumentConverter::Result result = DocumentConverter::Result::Done;
    bool written = zip.Add("[Content_Types].xml", kDocxContentTypes, true) &&
                   zip.Add("_rels/.rels", kDocxPackageRelations, true) &&
                   zip.Add("word/_rels/document.xml.rels", kDocxDocumentRelations, true) &&
                   zip.Add("word/styles.xml", DocxStyles(), true);
    int next = -1;  // -1: the document's opening
    written = written && zip.Add(
                             "word/document.xml",
                             [&]() -> std::string {
                                 if (next == -1) {
                                     ++next;
                                     return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                                        "standalone=\"yes\"?>\n<w:document ") +
                                            kDocxMain + "><w:body>\n";
                                 }
                                 if (next > pages || result != DocumentConverter::Result::Done)
                                     return {};
                                 if (next == pages) {
                                     ++next;
                                     return "<w:sectPr/></w:body></w:document>\n";
                                 }
                                 if (cancel && cancel->load()) {
                                     result = DocumentConverter::Result::Cancelled;
                                     return {};
                                 }
                                 std::vector<Paragraph> paragraphs;
                                 fz_try(ctx) paragraphs = ReadParagraphs(ctx, doc, next);
                                 fz_catch(ctx) result = Caught(ctx, DocumentConverter::Result::Failed);
                                 if (result != DocumentConverter::Result::Done)
                                     return {};
                                 const std::string xml = DocxParagraphs(paragraphs, next > 0);
                                 ++next;
                                 if (progress)
                                     progress(next, pages);
                                 // An entry's chunk is never empty before its end.
                                 return xml.empty() ? std::string(" ") : xml;
                             },
                             true);
    written = zip.Close() && written;
    if (result != DocumentConverter::Result::Done)
        return result;
    return written ? DocumentConverter::Result::Done : DocumentConverter::Result::WriteFailed;
}

DocumentConverter::Result WritePages(fz_context* ctx, fz_document* doc, int pages, const std::string& output,
                                     const std::string& format, const DocumentConverter::Progress& progress,
                                     const std::atomic<bool>* cancel) {
    fz_document_writer* writer = nullptr;
    const std::string writerFormat = WriterFormat(format);
    fz_try(ctx) writer = fz_new_document_writer(ctx, output.c_str(), writerFormat.c_str(), nullptr);
    fz_catch(ctx) return DocumentConverter::Result::WriteFailed;

    DocumentConverter::Result result = DocumentConverter::Result::Done;
    fz_var(result);
    fz_try(ctx) {
        for (int i = 0; i < pages; ++i) {
            if (cancel && cancel->load()) {
                result = DocumentConverter::Result::Cancelled;
                break;
            }
            AppendPage(ctx, writer, doc, i);
            if (progress)
                progress(i + 1, pages);
        }
        if (result == DocumentConverter::Result::Done)
            fz_close_document_writer(ctx, writer);
    }
    fz_always(ctx) fz_drop_document_writer(ctx, writer);
    fz_catch(ctx) result = Caught(ctx, DocumentConverter::Result::Failed);
    return result;
}

// An image becomes a PDF of one page per frame, each the size the engine gives it on opening.
DocumentConverter::Result ConvertImage(fz_context* ctx, const std::string& input, const std::string& output) {
    Mu::Opened opened;
    switch (Mu::OpenImages(ctx, input, &opened)) {
    case Mu::OpenResult::Opened:
        break;
    case Mu::OpenResult::TooLarge:
        return DocumentConverter::Result::TooLarge;
    default:
        return DocumentConverter::Result::InvalidSource;
    }
    FILE* file = std::fopen(output.c_str(), "wb");
    bool written = file && Mu::Write(
                               ctx, opened.doc, Mu::Encryption::Remove,
                               [](void* state, const void* data, size_t size) {
                                   return std::fwrite(data, 1, size, static_cast<FILE*>(state)) == size;
                               },
                               file);
    if (file)
        written = std::fclose(file) == 0 && written;
    Mu::DropDocument(ctx, opened.doc);
    return written ? DocumentConverter::Result::Done : DocumentConverter::Result::WriteFailed;
}

// The engine itself opens PDFs and images directly; conversion needs MuPDF's readers too. The
// handler table is shared by every context cloned from the base, so it is filled once.
fz_context* ConverterContext() {
    fz_context* ctx = Mu::Context();
    static std::once_flag once;
    if (ctx) {
        std::call_once(once, [ctx] {
            fz_try(ctx) fz_register_document_handlers(ctx);
            fz_catch(ctx) {}
        });
    }
    return ctx;
}

}  // namespace

// Plain text (UTF-8, bad bytes replaced) a slice at a time, so a long file never sits in
// memory whole; progress counts KiB read.
DocumentConverter::Result ConvertTextInSlices(const std::string& input, const std::string& output,
                                              const std::string& format, const DocumentConverter::Progress& progress,
                                              const std::atomic<bool>* cancel, size_t sliceBytes) {
    fz_context* ctx = ConverterContext();
    if (!ctx)
        return DocumentConverter::Result::Failed;
    std::ifstream in(input, std::ios::binary | std::ios::ate);
    if (!in)
        return DocumentConverter::Result::InvalidSource;
    const long long total = in.tellg();
    in.seekg(0);
    fz_document_writer* writer = nullptr;
    const std::string writerFormat = WriterFormat(format);
    fz_try(ctx) writer = fz_new_document_writer(ctx, output.c_str(), writerFormat.c_str(), nullptr);
    fz_catch(ctx) return DocumentConverter::Result::WriteFailed;

    const TextLines lines = MeasureTextLines(ctx);
    QTextDecoder decoder(QTextCodec::codecForName("UTF-8"));
    std::string slice, carry;
    QString lastPage;
    long long done = 0;
    bool wrote = false;
    DocumentConverter::Result result = DocumentConverter::Result::Done;
    while (result == DocumentConverter::Result::Done) {
        if (cancel && cancel->load()) {
            result = DocumentConverter::Result::Cancelled;
            break;
        }
        slice.swap(carry);
        carry.clear();
        const size_t before = slice.size();
        slice.resize(before + sliceBytes);
        in.read(&slice[before], std::streamsize(sliceBytes));
        slice.resize(before + static_cast<size_t>(in.gcount()));
        if (in.bad()) {
            result = DocumentConverter::Result::InvalidSource;
            break;
        }
        const bool last = in.eof();
        if (!last) {
            const size_t newline = slice.rfind('\n');
            if (newline != std::string::npos) {
                carry.assign(slice, newline + 1, std::string::npos);
                slice.resize(newline + 1);
            }
        }
        done += static_cast<long long>(slice.size());
        if (!slice.empty() || !wrote || last) {
            const QString text = lastPage + decoder.toUnicode(slice.data(), static_cast<int>(slice.size()));
            result = AppendTextPages(ctx, writer, text, last, lines, &lastPage);
            wrote = true;
        }
        if (progress)
            progress(static_cast<int>(done / 1024), static_cast<int>(total / 1024));
        if (last)
            break;
    }
    fz_try(ctx) {
        if (result == DocumentConverter::Result::Done)
            fz_close_document_writer(ctx, writer);
    }
    fz_always(ctx) fz_drop_document_writer(ctx, writer);
    fz_catch(ctx) result = Caught(ctx, DocumentConverter::Result::WriteFailed);
    return result;
}

DocumentConverter::Result DocumentConverter::Convert(const std::string& input, const std::string& inputFormat,
                                                     const std::string& output, const std::string& outputFormat,
                                                     const Progress& progress, const std::atomic<bool>* cancel,
                                                     const std::string& title) {
    fz_context* ctx = ConverterContext();
    if (!ctx)
        return Result::Failed;
    if (inputFormat == "txt" || IsImage(inputFormat)) {
        if (IsImage(inputFormat) && outputFormat != "pdf")
            return Result::Failed;
        const Result result = inputFormat == "txt"
                                  ? ConvertTextInSlices(input, output, outputFormat, progress, cancel, kTextSlice)
                                                   : ConvertImage(ctx, input, output);
        if (result != Result::Done)
            std::remove(output.c_str());
        return result;
    }
    fz_document* doc = nullptr;
    int pages = 0;
    if (const Result opened = OpenPaged(ctx, input, inputFormat, &doc, &pages); opened != Result::Done)
        return opened;
    const Result result = outputFormat == "epub"   ? WriteEpub(ctx, doc, pages, output, title, progress, cancel)
                          : outputFormat == "docx" ? WriteDocx(ctx, doc, pages, output, progress, cancel)
                                                   : WritePages(ctx, doc, pages, output, outputFormat, progress, cancel);
    fz_drop_document(ctx, doc);
    if (result != Result::Done)
        std::remove(output.c_str());
    return result;
}

const std::vector<std::string>& DocumentConverter::ImageFormats() {
    static const std::vector<std::string> formats = {"jpg", "jpeg", "png", "bmp", "tif", "tiff"};
    return formats;
}

int DocumentConverter::CountPdfPages(const std::string& path) {
    fz_context* ctx = ConverterContext();
    if (!ctx)
        return -1;
    fz_document* doc = nullptr;
    int pages = -1;
    fz_var(doc);
    fz_try(ctx) {
        fz_stream* stream = fz_open_file(ctx, path.c_str());
        fz_try(ctx) doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
        fz_always(ctx) fz_drop_stream(ctx, stream);
        fz_catch(ctx) fz_rethrow(ctx);
        pages = fz_needs_password(ctx, doc) ? -1 : fz_count_pages(ctx, doc);
    }
    fz_always(ctx) fz_drop_document(ctx, doc);
    fz_catch(ctx) pages = -1;
    return pages;
}

// Draws a page into `image` (RGB888, white), scaled from `bounds` to the image's size. Throws
// as MuPDF does.
void DrawPage(fz_context* ctx, fz_page* page, const fz_rect& bounds, QImage& image) {
    fz_pixmap* pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), image.width(), image.height(), nullptr, 0,
                                                int(image.bytesPerLine()), image.bits());
    fz_device* device = nullptr;
    fz_var(device);
    fz_try(ctx) {
        const fz_matrix ctm =
            fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                      fz_scale(image.width() / (bounds.x1 - bounds.x0), image.height() / (bounds.y1 - bounds.y0)));
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_page(ctx, page, device, ctm, nullptr);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

DocumentConverter::Result DocumentConverter::DrawPages(const std::string& input, int first, int count,
                                                       const PageSize& sizeFor, const PageDrawn& drawn,
                                                       const Progress& progress, const std::atomic<bool>* cancel) {
    fz_context* ctx = ConverterContext();
    if (!ctx)
        return Result::Failed;
    fz_document* doc = nullptr;
    int pages = 0;
    if (const Result opened = OpenPaged(ctx, input, "pdf", &doc, &pages); opened != Result::Done)
        return opened;
    Result result = Result::Done;
    const int end = int(std::min<long long>(pages, std::max(0LL, (long long)first + std::max(0, count))));
    for (int i = std::max(0, first); i < end && result == Result::Done; ++i) {
        if (cancel && cancel->load()) {
            result = Result::Cancelled;
            break;
        }
        fz_page* page = nullptr;
        fz_rect bounds{};
        QSize size;
        fz_var(page);
        fz_var(bounds);
        fz_try(ctx) {
            page = fz_load_page(ctx, doc, i);
            bounds = fz_bound_page(ctx, page);
            if (fz_is_empty_rect(bounds))
                fz_throw(ctx, FZ_ERROR_GENERIC, "empty page");
        }
        fz_catch(ctx) result = Caught(ctx, Result::InvalidSource);
        if (result == Result::Done)
            size = sizeFor(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
        // Made apart from MuPDF's throws, which would jump over its destructor.
        QImage image = result == Result::Done && !size.isEmpty() ? QImage(size, QImage::Format_RGB888) : QImage();
        if (result == Result::Done && image.isNull())
            result = Result::TooLarge;
        if (result == Result::Done) {
            image.fill(Qt::white);
            fz_try(ctx) DrawPage(ctx, page, bounds, image);
            fz_catch(ctx) result = Caught(ctx, Result::Failed);
        }
        fz_drop_page(ctx, page);
        if (result == Result::Done && !drawn(i, image.convertToFormat(QImage::Format_RGB32), bounds.x1 - bounds.x0,
                                                   bounds.y1 - bounds.y0))
            result = Result::WriteFailed;
        if (result == Result::Done && progress)
            progress(i + 1, pages);
    }
    fz_drop_document(ctx, doc);
    return result;
}

}  // namespace Zarvel::PDF::Core
