#include <Pagiron/Core/DocumentConverter.h>

#include "MuPdf.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include <QString>

namespace Zarvel::PDF::Core {
namespace {

// A4 in points, 11 pt text, for sources without pages of their own.
constexpr float kLayoutWidth = 595;
constexpr float kLayoutHeight = 842;
constexpr float kLayoutEm = 11;

bool IsReflowable(const std::string& format) {
    return format == "epub" || format == "html" || format == "htm" || format == "xhtml" || format == "txt";
}

std::string Escaped(const QString& text) { return text.toHtmlEscaped().toStdString(); }

// Plain text becomes an XHTML page whose <pre> the reader wraps.
std::string TextAsXhtml(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    const QString text = QString::fromUtf8(raw.data(), static_cast<int>(raw.size()));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title></title></head><body><pre style=\"white-space: pre-wrap\">" +
           Escaped(text) + "</pre></body></html>\n";
}

fz_document* OpenSource(fz_context* ctx, const std::string& input, const std::string& format, fz_buffer** keep) {
    if (format == "txt") {
        bool ok = false;
        const std::string xhtml = TextAsXhtml(input, &ok);
        if (!ok)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read the text file");
        *keep = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(xhtml.data()),
                                               xhtml.size());
        fz_stream* stream = fz_open_buffer(ctx, *keep);
        fz_document* doc = nullptr;
        fz_try(ctx) doc = fz_open_document_with_stream(ctx, "application/xhtml+xml", stream);
        fz_always(ctx) fz_drop_stream(ctx, stream);
        fz_catch(ctx) fz_rethrow(ctx);
        return doc;
    }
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

std::string WriterFormat(const std::string& format) { return format == "txt" ? "text" : format; }

struct Outcome {
    DocumentConverter::Result result = DocumentConverter::Result::Done;
};

// One XHTML file per page, packaged as EPUB 3: a stored "mimetype" first, the container, the
// package document with manifest and spine, and the navigation document.
DocumentConverter::Result WriteEpub(fz_context* ctx, fz_document* doc, int pages, const std::string& output,
                                    const DocumentConverter::Progress& progress, const std::atomic<bool>* cancel) {
    fz_zip_writer* zip = nullptr;
    fz_try(ctx) zip = fz_new_zip_writer(ctx, output.c_str());
    fz_catch(ctx) return DocumentConverter::Result::WriteFailed;

    auto entry = [&](const char* name, const std::string& text, int compress) {
        fz_buffer* buf =
            fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        fz_try(ctx) fz_write_zip_entry(ctx, zip, name, buf, compress);
        fz_always(ctx) fz_drop_buffer(ctx, buf);
        fz_catch(ctx) fz_rethrow(ctx);
    };

    DocumentConverter::Result result = DocumentConverter::Result::Done;
    fz_var(result);
    fz_try(ctx) {
        entry("mimetype", "application/epub+zip", 0);
        entry("META-INF/container.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
              "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
              "</rootfiles></container>\n",
              1);
        std::string manifest, spine, nav;
        for (int i = 0; i < pages; ++i) {
            if (cancel && cancel->load()) {
                result = DocumentConverter::Result::Cancelled;
                break;
            }
            fz_page* page = fz_load_page(ctx, doc, i);
            fz_buffer* buf = fz_new_buffer(ctx, 4096);
            fz_output* out = nullptr;
            fz_stext_page* text = nullptr;
            fz_var(out);
            fz_var(text);
            fz_try(ctx) {
                fz_stext_options options{};
                text = fz_new_stext_page_from_page(ctx, page, &options);
                out = fz_new_output_with_buffer(ctx, buf);
                fz_print_stext_header_as_xhtml(ctx, out);
                fz_print_stext_page_as_xhtml(ctx, out, text, i + 1);
                fz_print_stext_trailer_as_xhtml(ctx, out);
                fz_close_output(ctx, out);
                const std::string name = "OEBPS/page" + std::to_string(i + 1) + ".xhtml";
                unsigned char* data = nullptr;
                const size_t size = fz_buffer_storage(ctx, buf, &data);
                entry(name.c_str(), std::string(reinterpret_cast<char*>(data), size), 1);
            }
            fz_always(ctx) {
                fz_drop_output(ctx, out);
                fz_drop_stext_page(ctx, text);
                fz_drop_buffer(ctx, buf);
                fz_drop_page(ctx, page);
            }
            fz_catch(ctx) fz_rethrow(ctx);
            const std::string id = "page" + std::to_string(i + 1);
            manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            nav += "<li><a href=\"" + id + ".xhtml\">Page " + std::to_string(i + 1) + "</a></li>";
            if (progress)
                progress(i + 1, pages);
        }
        if (result == DocumentConverter::Result::Done) {
            entry("OEBPS/nav.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                  "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body>"
                  "<nav epub:type=\"toc\"><ol>" + nav + "</ol></nav></body></html>\n",
                  1);
            entry("OEBPS/content.opf",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
                  "version=\"3.0\" unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                  "<dc:identifier id=\"id\">folvane-conversion</dc:identifier><dc:title>Document</dc:title>"
                  "<dc:language>en</dc:language><meta property=\"dcterms:modified\">2000-01-01T00:00:00Z</meta>"
                  "</metadata><manifest><item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                  "properties=\"nav\"/>" + manifest + "</manifest><spine>" + spine + "</spine></package>\n",
                  1);
            fz_close_zip_writer(ctx, zip);
        }
    }
    fz_always(ctx) fz_drop_zip_writer(ctx, zip);
    fz_catch(ctx) result = DocumentConverter::Result::Failed;
    return result;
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
            fz_page* page = fz_load_page(ctx, doc, i);
            fz_try(ctx) {
                const fz_rect box = fz_bound_page(ctx, page);
                fz_device* dev = fz_begin_page(ctx, writer, box);
                fz_run_page(ctx, page, dev, fz_identity, nullptr);
                fz_end_page(ctx, writer);
            }
            fz_always(ctx) fz_drop_page(ctx, page);
            fz_catch(ctx) fz_rethrow(ctx);
            if (progress)
                progress(i + 1, pages);
        }
        if (result == DocumentConverter::Result::Done)
            fz_close_document_writer(ctx, writer);
    }
    fz_always(ctx) fz_drop_document_writer(ctx, writer);
    fz_catch(ctx) result = DocumentConverter::Result::Failed;
    return result;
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

DocumentConverter::Result DocumentConverter::Convert(const std::string& input, const std::string& inputFormat,
                                                     const std::string& output, const std::string& outputFormat,
                                                     const Progress& progress, const std::atomic<bool>* cancel) {
    fz_context* ctx = ConverterContext();
    if (!ctx)
        return Result::Failed;
    fz_buffer* keep = nullptr;
    fz_document* doc = nullptr;
    int pages = 0;
    fz_var(keep);
    fz_var(doc);
    fz_try(ctx) {
        doc = OpenSource(ctx, input, inputFormat, &keep);
        if (fz_needs_password(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "encrypted");
        if (IsReflowable(inputFormat))
            fz_layout_document(ctx, doc, kLayoutWidth, kLayoutHeight, kLayoutEm);
        pages = fz_count_pages(ctx, doc);
        if (pages <= 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "no pages");
    }
    fz_catch(ctx) {
        fz_drop_document(ctx, doc);
        fz_drop_buffer(ctx, keep);
        return Result::InvalidSource;
    }
    const Result result = outputFormat == "epub" ? WriteEpub(ctx, doc, pages, output, progress, cancel)
                                                 : WritePages(ctx, doc, pages, output, outputFormat, progress, cancel);
    fz_drop_document(ctx, doc);
    fz_drop_buffer(ctx, keep);
    if (result != Result::Done)
        std::remove(output.c_str());
    return result;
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

}  // namespace Zarvel::PDF::Core
