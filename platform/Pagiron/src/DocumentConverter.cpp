#include <Pagiron/Core/DocumentConverter.h>

#include "MuPdf.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include <QString>
#include <QTextCodec>
#include <QTextDecoder>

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
constexpr std::streamsize kTextSlice = 512 * 1024;

// Lays one slice of text out as an XHTML page whose <pre> the reader wraps, and appends its
// pages to the writer. Errors end here: a throw would jump over the string's destructor.
DocumentConverter::Result AppendTextPages(fz_context* ctx, fz_document_writer* writer, const QString& text) {
    const std::string xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title></title></head><body>"
                              "<pre style=\"white-space: pre-wrap\">" +
                              Escaped(text) + "</pre></body></html>\n";
    DocumentConverter::Result result = DocumentConverter::Result::Done;
    fz_buffer* buffer = nullptr;
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_var(result);
    fz_var(buffer);
    fz_var(stream);
    fz_var(doc);
    fz_try(ctx) {
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(xhtml.data()),
                                                xhtml.size());
        stream = fz_open_buffer(ctx, buffer);
        doc = fz_open_document_with_stream(ctx, "application/xhtml+xml", stream);
        fz_layout_document(ctx, doc, kLayoutWidth, kLayoutHeight, kLayoutEm);
        const int pages = fz_count_pages(ctx, doc);
        for (int i = 0; i < pages; ++i)
            AppendPage(ctx, writer, doc, i);
    }
    fz_always(ctx) {
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) result = Caught(ctx, DocumentConverter::Result::Failed);
    return result;
}

// Plain text (UTF-8, bad bytes replaced) a slice at a time, so a long file never sits in
// memory whole; progress counts KiB read.
DocumentConverter::Result ConvertText(fz_context* ctx, const std::string& input, const std::string& output,
                                      const std::string& format, const DocumentConverter::Progress& progress,
                                      const std::atomic<bool>* cancel) {
    std::ifstream in(input, std::ios::binary | std::ios::ate);
    if (!in)
        return DocumentConverter::Result::InvalidSource;
    const long long total = in.tellg();
    in.seekg(0);
    fz_document_writer* writer = nullptr;
    const std::string writerFormat = WriterFormat(format);
    fz_try(ctx) writer = fz_new_document_writer(ctx, output.c_str(), writerFormat.c_str(), nullptr);
    fz_catch(ctx) return DocumentConverter::Result::WriteFailed;

    QTextDecoder decoder(QTextCodec::codecForName("UTF-8"));
    std::string slice, carry;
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
        slice.resize(before + kTextSlice);
        in.read(&slice[before], kTextSlice);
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
        if (!slice.empty() || !wrote) {
            result = AppendTextPages(ctx, writer, decoder.toUnicode(slice.data(), static_cast<int>(slice.size())));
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
    fz_catch(ctx) result = Caught(ctx, DocumentConverter::Result::Failed);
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
    if (inputFormat == "txt") {
        const Result result = ConvertText(ctx, input, output, outputFormat, progress, cancel);
        if (result != Result::Done)
            std::remove(output.c_str());
        return result;
    }
    fz_document* doc = nullptr;
    int pages = 0;
    fz_var(doc);
    fz_try(ctx) {
        doc = OpenSource(ctx, input, inputFormat);
        if (fz_needs_password(ctx, doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "encrypted");
        if (IsReflowable(inputFormat))
            fz_layout_document(ctx, doc, kLayoutWidth, kLayoutHeight, kLayoutEm);
        pages = fz_count_pages(ctx, doc);
        if (pages <= 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "no pages");
    }
    fz_catch(ctx) {
        const Result failed = Caught(ctx, Result::InvalidSource);
        fz_drop_document(ctx, doc);
        return failed;
    }
    const Result result = outputFormat == "epub" ? WriteEpub(ctx, doc, pages, output, progress, cancel)
                                                 : WritePages(ctx, doc, pages, output, outputFormat, progress, cancel);
    fz_drop_document(ctx, doc);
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
