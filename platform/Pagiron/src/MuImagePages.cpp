/*
 * Builds a PDF document from the frames of an image file. OpenImages checks the file against the
 * limits, reads it into one buffer and passes that to AddImagePages, which asks FramePages for an
 * image XObject per frame and AddImagePage for the page that draws it. Depending on the frame's
 * storage, FramePages copies compressed bytes, feeds decoded rows to a RowSink, or has MuPDF
 * decode the frame first. The frame readers point into the file buffer by offset, so it has to
 * stay alive until the last frame is done. MuPDF reports errors by a jump, so its throwing calls
 * sit in fz_try blocks that turn an error into null or a status before C++ objects further up
 * would be skipped.
 */
#include "ImageFrames.h"
#include "MuPdf.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An image file becomes a PDF document of one page per frame. A frame whose compressed data a
// PDF reader can decode goes in as it is and is decoded only when its page is drawn; the others
// are decoded here, a row at a time where the format allows, and compressed anew. Nothing of a
// frame stays decoded in memory.
namespace Zarvel::PDF::Core::Mu {
namespace {

// In points, so 200 inches at 72 to the inch. AddImagePage shrinks a larger page to this and keeps
// its proportions.
constexpr double kMaxPageSide = 14400;
// Streamed frames look at the cancel flag at rows 0, 256, 512 and so on, which keeps the check
// cheap and the wait short.
constexpr int kCancelCheckRows = 256;

// ---- Samples compressed anew ----------------------------------------------------------------

// Deflates rows of colour samples and, when the frame has one, of alpha into two streams.
class RowSink {
public:
    RowSink(bool withAlpha) : alphaUsed(withAlpha) {
        // The streams start zeroed, which zlib reads as a request for its default allocator. When
        // colour fails, alpha is not started; deflateEnd on a zeroed stream merely returns an
        // error, so the destructor need not know how far this got.
        ok = deflateInit(&colour, Z_BEST_SPEED) == Z_OK && (!withAlpha || deflateInit(&alpha, Z_BEST_SPEED) == Z_OK);
    }
    ~RowSink() {
        deflateEnd(&colour);
        if (alphaUsed)
            deflateEnd(&alpha);
    }
    // The deflate state belongs to one z_stream; a copied sink would end the same state twice.
    RowSink(const RowSink&) = delete;
    RowSink& operator=(const RowSink&) = delete;

    // Failure sticks: once a Feed fails, later rows are skipped and Finish returns false, so
    // callers need not check every row. A null alphaRow is fine for a sink made without alpha,
    // which doesn't look at it.
    void Add(const unsigned char* colourRow, size_t colourBytes, const unsigned char* alphaRow, size_t alphaBytes) {
        ok = ok && Feed(&colour, colourRow, colourBytes, Z_NO_FLUSH, &colourOut);
        if (alphaUsed)
            ok = ok && Feed(&alpha, alphaRow, alphaBytes, Z_NO_FLUSH, &alphaOut);
    }

    // The two streams; false when zlib failed.
    bool Finish() {
        // Z_FINISH with no input pushes out what deflate still holds and writes the end of the
        // stream. Until then colourOut and alphaOut are incomplete, so this comes once, after the
        // last row.
        ok = ok && Feed(&colour, nullptr, 0, Z_FINISH, &colourOut);
        if (alphaUsed)
            ok = ok && Feed(&alpha, nullptr, 0, Z_FINISH, &alphaOut);
        return ok;
    }

    std::string colourOut, alphaOut;
    const bool alphaUsed;

private:
    // Runs deflate until it leaves room in the chunk, the sign that it has no more output for now.
    // If the output exactly filled the last chunk, one more call may return Z_BUF_ERROR with
    // nothing written; that is harmless, so Z_STREAM_ERROR alone counts as failure.
    static bool Feed(z_stream* z, const unsigned char* data, size_t size, int flush, std::string* out) {
        z->next_in = const_cast<Bytef*>(data);
        z->avail_in = uInt(size);
        unsigned char chunk[1 << 15];
        do {
            z->next_out = chunk;
            z->avail_out = sizeof chunk;
            const int status = deflate(z, flush);
            if (status == Z_STREAM_ERROR)
                return false;
            out->append(reinterpret_cast<char*>(chunk), sizeof chunk - z->avail_out);
        } while (z->avail_out == 0 || (flush == Z_FINISH && z->avail_in > 0));
        return true;
    }

    z_stream colour{};
    z_stream alpha{};
    bool ok = false;
};

// Rows are padded to whole bytes: 10 pixels of one 1-bit sample take (10 + 7) / 8 = 2 bytes.
size_t RowBytes(int64_t width, int samples, int bits) { return size_t((width * samples * bits + 7) / 8); }

// Splits one row of interleaved samples (colour channels, then alpha) into 8-bit colour and
// alpha, taking the high byte of 16-bit samples; premultiplied colour is made straight.
void SplitRow(const unsigned char* row, int64_t width, int channels, int bits, bool littleEndian, bool premultiplied,
              unsigned char* colour, unsigned char* alpha) {
    const int samples = channels + 1;
    // Bytes per sample, so bits must be 8 or 16 here; packed samples cannot be split this way.
    const int unit = bits / 8;
    // Offset of the high byte within a sample: the second byte for little-endian 16-bit data,
    // otherwise the first.
    const int high = unit == 2 && littleEndian ? 1 : 0;
    for (int64_t x = 0; x < width; ++x) {
        const unsigned char* p = row + x * samples * unit;
        const int a = p[channels * unit + high];
        alpha[x] = static_cast<unsigned char>(a);
        for (int c = 0; c < channels; ++c) {
            int v = p[c * unit + high];
            // Undoes the multiplication by alpha: v = 100 with a = 128 gives 100 * 255 / 128 =
            // 199. Where alpha is 0 the colour is lost and 0 avoids the division; the cap at 255
            // catches colour larger than its alpha, such as 200 with alpha 100.
            if (premultiplied)
                v = a == 0 ? 0 : std::min(255, v * 255 / a);
            colour[x * channels + c] = static_cast<unsigned char>(v);
        }
    }
}

// The high byte of each 16-bit sample.
void NarrowRow(const unsigned char* row, size_t samples, bool littleEndian, unsigned char* out) {
    // The value 0x1234 is stored as 34 12 in little-endian order, so index 1 yields 0x12. The row
    // must hold 2 * samples bytes.
    for (size_t i = 0; i < samples; ++i)
        out[i] = row[2 * i + (littleEndian ? 1 : 0)];
}

// ---- PNG rows -------------------------------------------------------------------------------

int Paeth(int a, int b, int c) {
    // Picks the neighbour closest to a + b - c, where a is left, b above and c above left. With
    // 10, 20 and 15 the estimate is 15 and c wins. Ties go to a, then b; PNG encoders rely on that
    // order, so changing it would corrupt rows.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The rows of a non-interlaced PNG, unfiltered. A file cut short gives zero rows after its end.
class PngRows {
public:
    // The initialisers depend on the order of the fields: rowBytes must be declared before
    // previous and line, which are sized by it. The line has one extra byte for the filter type,
    // and previous starts as zeros because PNG treats the row above the first as zero. pixelBytes
    // is at least 1: 1-bit samples would give 0, while 16-bit RGBA gives 8.
    PngRows(const unsigned char* data, const ImageFrame& frame)
        : data(data), pieces(frame.pieces),
          rowBytes(RowBytes(frame.width, frame.channels + (frame.alpha ? 1 : 0), frame.bits)),
          pixelBytes(std::max<size_t>(1, size_t((frame.channels + (frame.alpha ? 1 : 0)) * frame.bits / 8))),
          previous(rowBytes, 0), line(rowBytes + 1, 0) {
        live = inflateInit(&z) == Z_OK;
    }
    ~PngRows() { inflateEnd(&z); }
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    size_t Bytes() const { return rowBytes; }

    // Rows must be taken from top to bottom, as filters refer to the row before. The returned
    // pointer leads into line and holds until the next call overwrites it.
    const unsigned char* Next() {
        if (!Fill()) {
            // A partly inflated row is discarded too. Zeroing the filter byte along with the
            // samples means no filter, and clearing live makes the following calls end here as
            // well.
            std::fill(line.begin(), line.end(), 0);
            live = false;
        }
        unsigned char* row = line.data() + 1;
        const int filter = line[0];
        // Works in place from left to right, so the byte one pixel back is already unfiltered when
        // it is used as a. The first pixel has no left neighbour and takes 0 for a and c.
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int b = previous[i];
            const int c = i >= pixelBytes ? previous[i - pixelBytes] : 0;
            switch (filter) {
            // The casts give PNG's arithmetic modulo 256: 200 + 100 becomes 44.
            case 1: row[i] = static_cast<unsigned char>(row[i] + a); break;
            case 2: row[i] = static_cast<unsigned char>(row[i] + b); break;
            case 3: row[i] = static_cast<unsigned char>(row[i] + (a + b) / 2); break;
            case 4: row[i] = static_cast<unsigned char>(row[i] + Paeth(a, b, c)); break;
            // Filter 0 and unknown filter types leave the bytes as they are.
            default: break;
            }
        }
        // Must follow the loop: the next row is predicted from unfiltered bytes, not from the
        // filtered ones.
        std::copy(row, row + rowBytes, previous.begin());
        return row;
    }

private:
    // Inflates the next filter byte and row; false once the data has ended.
    bool Fill() {
        z.next_out = line.data();
        z.avail_out = uInt(line.size());
        while (live && z.avail_out > 0) {
            // The pieces are fed one after another as a single zlib stream, so a row may start in
            // one piece and end in the next. Running out of pieces in the middle of a row counts
            // as the end of the data.
            if (z.avail_in == 0) {
                if (piece >= pieces.size())
                    return false;
                z.next_in = const_cast<Bytef*>(data + pieces[piece].offset);
                z.avail_in = uInt(pieces[piece].size);
                ++piece;
                continue;
            }
            const int status = inflate(&z, Z_NO_FLUSH);
            // The stream may end exactly with the last row, which is still a full row; ending
            // earlier leaves the row short.
            if (status == Z_STREAM_END)
                return z.avail_out == 0;
            // Z_BUF_ERROR means that zlib could make no progress with the buffers it had, and the
            // loop goes round again; other errors mean damaged data.
            if (status != Z_OK && status != Z_BUF_ERROR)
                return false;
        }
        return live;
    }

    const unsigned char* data;
    // A reference into the frame, which must outlive this reader.
    const std::vector<ByteRange>& pieces;
    size_t piece = 0;
    const size_t rowBytes;
    const size_t pixelBytes;
    std::vector<unsigned char> previous, line;
    z_stream z{};
    bool live = false;
};

// ---- The PDF side ---------------------------------------------------------------------------

enum class Space { Gray, Rgb, Cmyk };

// What AddImageStream writes into an image dictionary. The defaults describe 8-bit RGB samples
// without compression. Predictor and fax parameters exclude each other: a predictor above 1 wins.
struct ImageDict {
    int64_t width = 0, height = 0;
    int bits = 8;
    Space space = Space::Rgb;
    // Entries laid end to end, with Components(space) bytes apiece.
    std::string palette;  // indexed over `space` when set
    bool invert = false;
    // One sample value per channel; pixels matching all of them are transparent.
    std::vector<int> colourKey;
    // A PDF filter name, or null for uncompressed samples. The pointer isn't owned; the code here
    // sets it to string literals.
    const char* filter = nullptr;
    int predictor = 1;  // TIFF's 2, or PNG's 15
    int colors = 1;     // samples per pixel the predictor works on
    bool fax = false;
    int faxK = 0;
    bool faxByteAlign = false;
    // Borrowed: the dictionary takes its own reference, and whoever made the mask drops theirs.
    pdf_obj* smask = nullptr;
};

int Components(Space space) { return space == Space::Gray ? 1 : space == Space::Rgb ? 3 : 4; }

// An image XObject over `data`, which holds its samples compressed as `dict.filter` says.
// Throws MuPDF's errors.
pdf_obj* AddImageStream(fz_context* ctx, pdf_document* doc, const ImageDict& dict, fz_buffer* data) {
    pdf_obj* d = pdf_new_dict(ctx, doc, 12);
    pdf_obj* ref = nullptr;
    fz_try(ctx) {
        pdf_dict_put(ctx, d, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, d, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(ctx, d, PDF_NAME(Width), dict.width);
        pdf_dict_put_int(ctx, d, PDF_NAME(Height), dict.height);
        pdf_dict_put_int(ctx, d, PDF_NAME(BitsPerComponent), dict.bits);
        // PDF_NAME constants are not counted references, so base needs no drop.
        pdf_obj* base = dict.space == Space::Gray  ? PDF_NAME(DeviceGray)
                        : dict.space == Space::Rgb ? PDF_NAME(DeviceRGB)
                                                   : PDF_NAME(DeviceCMYK);
        if (dict.palette.empty()) {
            pdf_dict_put(ctx, d, PDF_NAME(ColorSpace), base);
        } else {
            pdf_obj* indexed = pdf_dict_put_array(ctx, d, PDF_NAME(ColorSpace), 4);
            pdf_array_push(ctx, indexed, PDF_NAME(Indexed));
            pdf_array_push(ctx, indexed, base);
            // An Indexed space states its highest index, not its size: 768 palette bytes over RGB
            // make 768 / 3 - 1 = 255.
            pdf_array_push_int(ctx, indexed, int64_t(dict.palette.size() / size_t(Components(dict.space))) - 1);
            pdf_array_push_string(ctx, indexed, dict.palette.data(), dict.palette.size());
        }
        // Decode [1 0] reverses the samples, so 0 shows as white. The single pair fits images of
        // one component.
        if (dict.invert) {
            pdf_obj* decode = pdf_dict_put_array(ctx, d, PDF_NAME(Decode), 2);
            pdf_array_push_int(ctx, decode, 1);
            pdf_array_push_int(ctx, decode, 0);
        }
        if (!dict.colourKey.empty()) {
            // Mask wants a lowest and highest value per component. Writing the key value twice
            // makes the range exact: an RGB key of 10, 20, 30 becomes 10 10 20 20 30 30.
            pdf_obj* mask = pdf_dict_put_array(ctx, d, PDF_NAME(Mask), int(dict.colourKey.size() * 2));
            for (int value : dict.colourKey) {
                pdf_array_push_int(ctx, mask, value);
                pdf_array_push_int(ctx, mask, value);
            }
        }
        if (dict.smask)
            pdf_dict_put(ctx, d, PDF_NAME(SMask), dict.smask);
        if (dict.filter)
            pdf_dict_put_name(ctx, d, PDF_NAME(Filter), dict.filter);
        // The reader works out the length of a row from these numbers: 100 columns of 3 colours at
        // 8 bits are 300 bytes, plus a filter byte when the predictor is PNG's. A wrong value
        // shifts the rows that follow.
        if (dict.predictor > 1) {
            pdf_obj* parms = pdf_dict_put_dict(ctx, d, PDF_NAME(DecodeParms), 4);
            pdf_dict_put_int(ctx, parms, PDF_NAME(Predictor), dict.predictor);
            pdf_dict_put_int(ctx, parms, PDF_NAME(Colors), dict.colors);
            pdf_dict_put_int(ctx, parms, PDF_NAME(BitsPerComponent), dict.bits);
            pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), dict.width);
        } else if (dict.fax) {
            pdf_obj* parms = pdf_dict_put_dict(ctx, d, PDF_NAME(DecodeParms), 4);
            pdf_dict_put_int(ctx, parms, PDF_NAME(K), dict.faxK);
            pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), dict.width);
            pdf_dict_put_int(ctx, parms, PDF_NAME(Rows), dict.height);
            pdf_dict_put_bool(ctx, parms, PDF_NAME(EncodedByteAlign), dict.faxByteAlign);
        }
        // The last argument says that the data is already encoded, so MuPDF leaves Filter and
        // DecodeParms in place. The result is a reference to the new object, which the caller
        // owns.
        ref = pdf_add_stream(ctx, doc, data, d, 1);
    }
    fz_always(ctx) pdf_drop_obj(ctx, d);
    fz_catch(ctx) fz_rethrow(ctx);
    return ref;
}

fz_buffer* CopiedBuffer(fz_context* ctx, const std::string& bytes) {
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The XObject of samples compressed anew, with its soft mask when there is alpha.
pdf_obj* AddDeflated(fz_context* ctx, pdf_document* doc, ImageDict dict, const RowSink& sink) {
    fz_buffer* colour = nullptr;
    fz_buffer* alpha = nullptr;
    pdf_obj* smask = nullptr;
    pdf_obj* ref = nullptr;
    // These change inside the try and are read after a possible jump, so they need fz_var to keep
    // their values. Starting as null lets the cleanup drop whatever was not reached.
    fz_var(colour);
    fz_var(alpha);
    fz_var(smask);
    fz_var(ref);
    fz_try(ctx) {
        if (sink.alphaUsed) {
            // The mask keeps the default of 8 bits, matching the one alpha byte per pixel that the
            // sink was fed. It is added first because the image dictionary has to refer to it;
            // dict is a copy, so the caller's stays without a mask.
            ImageDict mask;
            mask.width = dict.width;
            mask.height = dict.height;
            mask.space = Space::Gray;
            mask.filter = "FlateDecode";
            alpha = CopiedBuffer(ctx, sink.alphaOut);
            smask = AddImageStream(ctx, doc, mask, alpha);
            dict.smask = smask;
        }
        dict.filter = "FlateDecode";
        colour = CopiedBuffer(ctx, sink.colourOut);
        ref = AddImageStream(ctx, doc, dict, colour);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, colour);
        fz_drop_buffer(ctx, alpha);
        pdf_drop_obj(ctx, smask);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return ref;
}

// The page is as large as the image was drawn: the resolution its file states, else the default.
void AddImagePage(fz_context* ctx, pdf_document* doc, pdf_obj* image, const ImageFrame& frame) {
    // Pixels become points at 72 to the inch: 3000 pixels at 300 dpi make 720 points. The two axes
    // have their own resolution, so non-square pixels keep their shape. Sizes and resolutions must
    // not be zero, as they are divided by.
    const double xres = frame.resolution ? frame.resolution->x : kDefaultImageDpi;
    const double yres = frame.resolution ? frame.resolution->y : kDefaultImageDpi;
    double width = double(frame.width) * 72.0 / xres;
    double height = double(frame.height) * 72.0 / yres;
    // One factor for both sides, at most 1 so small pages are not enlarged: 28800 by 7200 gives
    // min(1, 0.5, 2) = 0.5 and a page of 14400 by 3600.
    const double fit = std::min(1.0, std::min(kMaxPageSide / width, kMaxPageSide / height));
    width *= fit;
    height *= fit;
    pdf_obj* resources = nullptr;
    pdf_obj* page = nullptr;
    fz_buffer* contents = nullptr;
    fz_var(resources);
    fz_var(page);
    fz_var(contents);
    fz_try(ctx) {
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
        // The name is local to this page's resources and must match the one in the content stream
        // below.
        pdf_dict_puts(ctx, xobjects, "Im0", image);
        contents = fz_new_buffer(ctx, 64);
        // An image XObject fills the unit square, so the matrix stretches it over the whole page.
        fz_append_printf(ctx, contents, "q %g 0 0 %g 0 0 cm /Im0 Do Q\n", width, height);
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, float(width), float(height)), 0, resources, contents);
        // pdf_add_page merely creates the object; this puts it into the page tree. Index -1
        // appends, which keeps pages in frame order.
        pdf_insert_page(ctx, doc, -1, page);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, resources);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// ---- One frame ------------------------------------------------------------------------------

class FramePages {
public:
    // Borrows everything it is given. The pointer and size describe the storage of file: some
    // paths read by offset from data, others hand the buffer to MuPDF.
    FramePages(fz_context* ctx, pdf_document* doc, const unsigned char* data, size_t size, fz_buffer* file,
               const std::atomic<bool>* cancel)
        : ctx(ctx), doc(doc), data(data), size(size), file(file), cancel(cancel) {}

    // The frame's XObject, owned by the caller; null when it failed or was cancelled. MuPDF's
    // errors are caught here.
    pdf_obj* Image(ImageFormat format, const ImageFrame& frame) {
        switch (frame.storage) {
        case FrameStorage::Kept:
            return format == ImageFormat::Jpeg ? KeptByMuPdf() : Kept(format, frame);
        case FrameStorage::Streamed:
            // A streamed frame that is not PNG is read as TIFF strips.
            return format == ImageFormat::Png ? StreamedPng(frame) : StreamedTiff(frame);
        case FrameStorage::Whole:
            return Whole(format, frame);
        }
        return nullptr;
    }

    // Relaxed order is enough, since the flag guards no other data. A null pointer means that the
    // work cannot be cancelled.
    bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }

private:
    static ImageDict DictOf(const ImageFrame& frame) {
        ImageDict dict;
        dict.width = frame.width;
        dict.height = frame.height;
        dict.bits = frame.bits;
        // With a palette, space names the colours of its entries rather than the samples, so a
        // one-channel indexed frame is RGB and a one-channel frame without a palette is gray.
        dict.space = frame.cmyk ? Space::Cmyk : frame.channels == 1 && frame.palette.empty() ? Space::Gray : Space::Rgb;
        if (!frame.palette.empty())
            dict.palette = frame.palette;
        dict.invert = frame.whiteIsZero;
        return dict;
    }

    // A JPEG: MuPDF's image of it is its file, which a PDF takes as it is.
    pdf_obj* KeptByMuPdf() {
        fz_image* image = nullptr;
        pdf_obj* ref = nullptr;
        fz_var(image);
        fz_var(ref);
        fz_try(ctx) {
            image = fz_new_image_from_buffer(ctx, file);
            ref = pdf_add_image(ctx, doc, image);
        }
        fz_always(ctx) fz_drop_image(ctx, image);
        // The error ends here, so the caller sees null and leaves out this frame alone.
        fz_catch(ctx) ref = nullptr;
        return ref;
    }

    // PNG data with PNG's predictors, or TIFF strips, as one stream. Frames of a file that
    // share their data share the XObject too.
    pdf_obj* Kept(ImageFormat format, const ImageFrame& frame) {
        ImageDict dict = DictOf(frame);
        std::string key = std::to_string(int(format)) + ":" + std::to_string(frame.width) + "x" +
                          std::to_string(frame.height) + ":" + std::to_string(frame.bits) + ":" +
                          std::to_string(frame.channels) + ":" + std::to_string(frame.compression) + ":" +
                          std::to_string(frame.predictor) + ":" + (frame.whiteIsZero ? "w" : "b") + frame.palette;
        // Data is told apart by its position, not its content: equal bytes at different offsets
        // still make separate XObjects.
        for (const ByteRange& piece : frame.pieces)
            key += ":" + std::to_string(piece.offset) + "+" + std::to_string(piece.size);
        // Returns a new reference, so the caller drops it just like that of a freshly added image.
        if (const auto known = shared.find(key); known != shared.end())
            return Indirect(known->second);

        if (format == ImageFormat::Png) {
            dict.filter = "FlateDecode";
            // Predictor 15 tells the reader that rows start with their own filter byte, as PNG
            // rows do, so the data needs no unfiltering here.
            dict.predictor = 15;
            dict.colors = frame.channels;
            dict.colourKey = frame.colourKey;
        } else {
            switch (frame.compression) {
            case 5: dict.filter = "LZWDecode"; break;
            case 8:
            case 32946: dict.filter = "FlateDecode"; break;
            case 32773: dict.filter = "RunLengthDecode"; break;
            case 3:
            case 4:
                dict.filter = "CCITTFaxDecode";
                dict.fax = true;
                dict.faxK = frame.faxK;
                dict.faxByteAlign = frame.faxByteAlign;
                dict.invert = false;  // the code says which runs are white
                break;
            default: break;
            }
            if (frame.predictor == 2 && (frame.compression == 5 || dict.filter == std::string("FlateDecode"))) {
                dict.predictor = 2;
                dict.colors = frame.channels;
            }
        }
        // Strips may all point at the same bytes: uncompressed ones are taken only as far as the
        // frame's samples go.
        const uint64_t samples = uint64_t(frame.height) *
                                 RowBytes(frame.width, frame.channels + (frame.alpha ? 1 : 0), frame.bits);
        uint64_t total = 0;
        for (const ByteRange& piece : frame.pieces)
            total += piece.size;
        if (format == ImageFormat::Tiff && frame.compression == 1)
            total = std::min(total, samples);
        fz_buffer* bytes = nullptr;
        pdf_obj* ref = nullptr;
        fz_var(bytes);
        fz_var(ref);
        fz_try(ctx) {
            bytes = fz_new_buffer(ctx, size_t(std::max<uint64_t>(total, 1)));
            // The sum is also the limit: three strips of 1000 bytes for an uncompressed frame of
            // 2500 are copied as 1000, 1000 and 500.
            for (size_t i = 0; i < frame.pieces.size() && bytes->len < total; ++i) {
                const ByteRange& piece = frame.pieces[i];
                fz_append_data(ctx, bytes, data + piece.offset, size_t(std::min<uint64_t>(piece.size, total - bytes->len)));
            }
            ref = AddImageStream(ctx, doc, dict, bytes);
        }
        fz_always(ctx) fz_drop_buffer(ctx, bytes);
        fz_catch(ctx) ref = nullptr;
        // Successes alone are remembered, so a later frame with the same data tries again after a
        // failure. The object number is kept rather than a reference, which leaves nothing to drop
        // when this object ends.
        if (ref)
            shared.emplace(std::move(key), pdf_to_num(ctx, ref));
        return ref;
    }

    pdf_obj* Indirect(int num) {
        pdf_obj* ref = nullptr;
        fz_var(ref);
        fz_try(ctx) ref = pdf_new_indirect(ctx, doc, num, 0);
        fz_catch(ctx) ref = nullptr;
        return ref;
    }

    // Stops AddDeflated's errors here, so that no jump leaves through callers that hold vectors
    // and a RowSink.
    pdf_obj* Deflated(const ImageDict& dict, const RowSink& sink) {
        pdf_obj* ref = nullptr;
        fz_var(ref);
        fz_try(ctx) ref = AddDeflated(ctx, doc, dict, sink);
        fz_catch(ctx) ref = nullptr;
        return ref;
    }

    // A PNG with an alpha channel or a palette with transparency: its colour and its alpha
    // become two streams.
    pdf_obj* StreamedPng(const ImageFrame& frame) {
        PngRows rows(data, frame);
        const bool indexed = !frame.palette.empty();
        ImageDict dict = DictOf(frame);
        // Palette indexes stay packed at their own depth and pass through unchanged; channel
        // samples come out of SplitRow as 8 bits.
        dict.bits = indexed ? frame.bits : 8;
        // For 16-bit RGBA 100 pixels wide, the source row is 800 bytes, the colour row 300 and the
        // alpha row 100.
        const size_t colourBytes = indexed ? rows.Bytes() : size_t(frame.width * frame.channels);
        std::vector<unsigned char> colour(colourBytes), alpha(size_t(frame.width));
        RowSink sink(true);
        for (int64_t y = 0; y < frame.height; ++y) {
            if (y % kCancelCheckRows == 0 && Cancelled())
                return nullptr;
            const unsigned char* row = rows.Next();
            if (indexed) {
                const int perByte = 8 / frame.bits;
                const int mask = (1 << frame.bits) - 1;
                for (int64_t x = 0; x < frame.width; ++x) {
                    // Leftmost pixels sit in the highest bits. With 2 bits per pixel, x = 5 lies
                    // in byte 1 at shift 8 - 2 * 2 = 4, and the mask is 3.
                    const int shift = 8 - frame.bits * int(x % perByte + 1);
                    const size_t entry = size_t((row[x / perByte] >> shift) & mask);
                    // A PNG's transparency table may be shorter than its palette; entries past its
                    // end are opaque.
                    alpha[size_t(x)] = entry < frame.paletteAlpha.size()
                                           ? static_cast<unsigned char>(frame.paletteAlpha[entry])
                                           : 255;
                }
                sink.Add(row, colourBytes, alpha.data(), alpha.size());
            } else {
                // PNG samples are big-endian and not premultiplied, hence the two false flags.
                // SplitRow expects an alpha sample after the colours, so a frame without a palette
                // must have one to come this way.
                SplitRow(row, frame.width, frame.channels, frame.bits, false, false, colour.data(), alpha.data());
                sink.Add(colour.data(), colourBytes, alpha.data(), alpha.size());
            }
        }
        return sink.Finish() ? Deflated(dict, sink) : nullptr;
    }

    // The decoded samples of one TIFF strip, read a row at a time; null when it cannot be read.
    fz_stream* OpenStrip(const ImageFrame& frame, const ByteRange& piece, int64_t rows) {
        fz_stream* chain = nullptr;
        fz_var(chain);
        fz_try(ctx) {
            // The stream reads the file's bytes in place, and filters are stacked on it:
            // decompression first, then the predictor. Rows are decoded as ReadRow asks for them.
            chain = fz_open_memory(ctx, data + piece.offset, size_t(piece.size));
            const int samples = frame.channels + (frame.alpha ? 1 : 0);
            switch (frame.compression) {
            // TIFF's LZW codes start at 9 bits and widen one code early, which the 1 and 9 select.
            case 5: chain = fz_open_lzwd(ctx, chain, 1, 9, 0, 0); break;
            case 8:
            case 32946: chain = fz_open_flated(ctx, chain, 15); break;
            case 32773: chain = fz_open_rld(ctx, chain); break;
            case 3:
            case 4:
                // Takes the rows of this strip, not of the frame, as the last strip may be
                // shorter.
                chain = fz_open_faxd(ctx, chain, frame.faxK, 0, frame.faxByteAlign, int(frame.width), int(rows), 0, 0);
                break;
            default: break;
            }
            if (frame.predictor == 2)
                chain = fz_open_predict(ctx, chain, 2, int(frame.width), samples, frame.bits);
        }
        fz_catch(ctx) {
            fz_drop_stream(ctx, chain);
            chain = nullptr;
        }
        return chain;
    }

    // One row from the strip; zero past what a damaged or short strip holds.
    void ReadRow(fz_stream* strip, unsigned char* row, size_t bytes) {
        // An unreadable strip, given as null, yields a zero row, and an error discards what was
        // read of the current one. A short read keeps its start: 120 of 300 bytes leaves 180 to be
        // zeroed. The frame thus keeps its height whatever the strips hold.
        size_t got = 0;
        fz_var(got);
        fz_var(row);
        fz_var(bytes);
        if (strip) {
            fz_try(ctx) got = fz_read(ctx, strip, row, bytes);
            fz_catch(ctx) got = 0;
        }
        memset(row + got, 0, bytes - got);
    }

    // A TIFF frame of many compressed strips, 16-bit little-endian samples or an alpha channel.
    pdf_obj* StreamedTiff(const ImageFrame& frame) {
        const int samples = frame.channels + (frame.alpha ? 1 : 0);
        const size_t rowBytes = RowBytes(frame.width, samples, frame.bits);
        const bool wide = frame.bits == 16;
        ImageDict dict = DictOf(frame);
        dict.bits = wide ? 8 : frame.bits;
        // The fax decoder already gives 0 for black, which is what gray samples mean in a PDF;
        // inverting again would swap the colours.
        if (frame.compression == 3 || frame.compression == 4)
            dict.invert = false;
        // Split and narrowed rows hold one byte per colour sample, others keep their packed
        // length: 100 pixels of 16-bit RGB shrink from 600 bytes to 300, while 100 of 1-bit gray
        // stay at 13.
        const size_t colourBytes = frame.alpha || wide ? size_t(frame.width * frame.channels) : rowBytes;
        std::vector<unsigned char> row(rowBytes), colour(colourBytes), alpha(size_t(frame.width));
        RowSink sink(frame.alpha);
        int64_t y = 0;
        for (const ByteRange& piece : frame.pieces) {
            // Height 1000 with 300 rows per strip gives 300, 300, 300 and 100. Strips beyond the
            // height get no rows, since y has reached it.
            const int64_t rows = std::min(frame.rowsPerPiece, frame.height - y);
            fz_stream* strip = OpenStrip(frame, piece, rows);
            for (int64_t r = 0; r < rows; ++r, ++y) {
                if (y % kCancelCheckRows == 0 && Cancelled()) {
                    // The strip is a plain counted reference, so the early return has to drop it.
                    fz_drop_stream(ctx, strip);
                    return nullptr;
                }
                ReadRow(strip, row.data(), rowBytes);
                if (frame.alpha) {
                    SplitRow(row.data(), frame.width, frame.channels, frame.bits, frame.littleEndian,
                             frame.premultiplied, colour.data(), alpha.data());
                    sink.Add(colour.data(), colourBytes, alpha.data(), alpha.size());
                } else if (wide) {
                    // The second argument counts samples, which equals colourBytes because each
                    // gives one byte.
                    NarrowRow(row.data(), colourBytes, frame.littleEndian, colour.data());
                    sink.Add(colour.data(), colourBytes, nullptr, 0);
                } else {
                    sink.Add(row.data(), rowBytes, nullptr, 0);
                }
            }
            fz_drop_stream(ctx, strip);
        }
        return sink.Finish() ? Deflated(dict, sink) : nullptr;
    }

    // Formats only MuPDF's readers take: the frame is decoded whole, then compressed anew.
    pdf_obj* Whole(ImageFormat format, const ImageFrame& frame) {
        fz_image* image = nullptr;
        fz_pixmap* pixmap = nullptr;
        fz_pixmap* converted = nullptr;
        fz_var(image);
        fz_var(pixmap);
        fz_var(converted);
        bool ok = false;
        fz_var(ok);
        fz_try(ctx) {
            if (format == ImageFormat::Tiff) {
                // A TIFF can hold several images, so the frame's index picks one; the other
                // formats yield a single image from the buffer.
                pixmap = fz_load_tiff_subimage(ctx, data, size, frame.index);
            } else {
                image = fz_new_image_from_buffer(ctx, file);
                pixmap = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
            }
            // n counts alpha as well, so it is taken off. Other numbers of colorants have no
            // device space in ImageDict and are converted to RGB.
            const int colorants = pixmap->n - pixmap->alpha;
            if (colorants != 1 && colorants != 3 && colorants != 4) {
                converted = fz_convert_pixmap(ctx, pixmap, fz_device_rgb(ctx), nullptr, nullptr,
                                              fz_default_color_params, 1);
                // The converted pixmap takes the old one's place, which leaves one pointer to drop
                // on the paths below. If the conversion throws, pixmap still holds the original.
                fz_drop_pixmap(ctx, pixmap);
                pixmap = converted;
                converted = nullptr;
            }
            ok = true;
        }
        fz_always(ctx) fz_drop_image(ctx, image);
        fz_catch(ctx) ok = false;
        if (!ok) {
            fz_drop_pixmap(ctx, pixmap);
            return nullptr;
        }
        // Counted again, as a conversion may have changed it, for instance from 6 to 3.
        const int colorants = pixmap->n - pixmap->alpha;
        const bool alpha = pixmap->alpha != 0;
        ImageDict dict;
        // The size comes from the decoded pixmap rather than the frame's header, because the rows
        // below are read by it. The default depth of 8 matches the pixmap's samples.
        dict.width = pixmap->w;
        dict.height = pixmap->h;
        dict.space = colorants == 1 ? Space::Gray : colorants == 3 ? Space::Rgb : Space::Cmyk;
        const size_t colourBytes = size_t(pixmap->w) * size_t(colorants);
        std::vector<unsigned char> colour(colourBytes), mask(size_t(pixmap->w));
        RowSink sink(alpha);
        for (int y = 0; y < pixmap->h; ++y) {
            // Rows are stride bytes apart, which need not equal the width times the samples.
            const unsigned char* row = pixmap->samples + size_t(y) * size_t(pixmap->stride);
            if (alpha) {
                // MuPDF's pixmaps are premultiplied, whereas a soft mask expects straight colour.
                SplitRow(row, pixmap->w, colorants, 8, false, true, colour.data(), mask.data());
                sink.Add(colour.data(), colourBytes, mask.data(), mask.size());
            } else {
                sink.Add(row, colourBytes, nullptr, 0);
            }
        }
        // The sink has its own compressed copy by now, so the large pixmap can go before the
        // streams are built.
        fz_drop_pixmap(ctx, pixmap);
        return sink.Finish() ? Deflated(dict, sink) : nullptr;
    }

    fz_context* const ctx;
    pdf_document* const doc;
    const unsigned char* const data;
    const size_t size;
    fz_buffer* const file;
    const std::atomic<bool>* const cancel;
    // From a kept frame's key to its object number, valid in this one document.
    std::map<std::string, int> shared;
};

}  // namespace

namespace {

OpenResult AddImagePages(fz_context* ctx, pdf_document* doc, fz_buffer* file, const ImageLimits& limits,
                         const std::atomic<bool>* cancel) {
    unsigned char* data = nullptr;
    // data points into the buffer and is not a copy, so the buffer must be neither changed nor
    // dropped while frames are read.
    const size_t size = fz_buffer_storage(ctx, file, &data);
    const std::optional<ImageFile> image = ReadImageFile(data, size, std::max(limits.pagesPerFile, 0));
    if (!image)
        return OpenResult::Failed;
    // OpenImages checked the file by its path; this judges the bytes actually read.
    if (!WithinLimits(*image, limits))
        return OpenResult::TooLarge;
    // One object for the whole file, so that frames can find the XObjects of earlier ones.
    FramePages pages(ctx, doc, data, size, file, cancel);
    for (const ImageFrame& frame : image->frames) {
        if (pages.Cancelled())
            return OpenResult::Cancelled;
        pdf_obj* ref = pages.Image(image->format, frame);
        if (!ref) {
            // Null stands for both failure and cancellation; the flag tells them apart.
            if (pages.Cancelled())
                return OpenResult::Cancelled;
            continue;  // an unreadable frame is left out; the others still come
        }
        // The error is carried out of the try block and returned afterwards, because leaving
        // fz_try by return would unbalance MuPDF's exception stack.
        int error = 0;
        fz_var(ref);
        fz_var(error);
        fz_try(ctx) AddImagePage(ctx, doc, ref, frame);
        fz_always(ctx) pdf_drop_obj(ctx, ref);
        fz_catch(ctx) error = fz_caught(ctx);
        // Unlike an unreadable frame, a page that cannot be added ends the whole import.
        if (error)
            return error == FZ_ERROR_MEMORY ? OpenResult::TooLarge : OpenResult::Failed;
    }
    // Also reached when every frame was left out; OpenImages counts the pages to notice that.
    return OpenResult::Opened;
}

}  // namespace

// On success out receives the document and its ownership; on any other result out is left
// untouched and the document made so far is dropped.
OpenResult OpenImages(fz_context* ctx, const std::string& path, Opened* out, const ImageLimits& limits,
                      const std::atomic<bool>* cancel) {
    // The headers first, so a file beyond the limits is never read whole.
    if (CheckImageFile(path, limits) == ImageVerdict::TooLarge)
        return OpenResult::TooLarge;
    fz_buffer* buffer = nullptr;
    pdf_document* doc = nullptr;
    OpenResult result = OpenResult::Failed;
    const char* file = path.c_str();
    fz_var(buffer);
    fz_var(doc);
    fz_var(result);
    fz_try(ctx) {
        buffer = fz_read_file(ctx, file);
        // Created last, so a document that is not null means that the file was read as well.
        doc = pdf_create_document(ctx);
    }
    fz_catch(ctx) result = fz_caught(ctx) == FZ_ERROR_MEMORY ? OpenResult::TooLarge : OpenResult::Failed;
    // Every MuPDF error is caught inside: no jump crosses the C++ objects there.
    if (doc)
        result = AddImagePages(ctx, doc, buffer, limits, cancel);
    // FramePages, which borrowed these bytes, ended with AddImagePages, so this reference is no
    // longer needed.
    fz_drop_buffer(ctx, buffer);
    if (result == OpenResult::Opened) {
        fz_try(ctx) {
            // A document without pages means that no frame could be read, which counts as failure.
            if (pdf_count_pages(ctx, doc) <= 0)
                result = OpenResult::Failed;
        }
        fz_catch(ctx) result = OpenResult::Failed;
    }
    // A cancelled or failed import gives up the pages already added rather than handing over a
    // partial document.
    if (result != OpenResult::Opened) {
        DropDocument(ctx, doc);
        return result;
    }
    out->doc = doc;
    out->owner = true;
    return OpenResult::Opened;
}

}  // namespace Zarvel::PDF::Core::Mu
