#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace Zarvel::PDF::Core {

// Whole-document format conversion over the engine, apart from the registry: its documents are
// never registered, and every call may run on any thread.
class DocumentConverter {
public:
    // TooLarge: the source needed more memory than the process may take.
    enum class Result { Done, InvalidSource, WriteFailed, Failed, Cancelled, TooLarge };
    // Pages done so far and the page count, after each page.
    using Progress = std::function<void(int done, int total)>;

    // Formats by extension. Sources: pdf, epub, html, xhtml and txt (UTF-8), and the images of
    // ImageFormats to PDF only (one page per frame, as the engine opens them); reflowable sources
    // are laid out on A4 at 11 pt; text is laid out a slice at a time, so its memory stays
    // bounded whatever its length, and its pages run on across the slices as if it were laid
    // out whole. Targets: pdf, docx, odt, html, xhtml, txt, epub. An
    // encrypted PDF counts as an invalid source. A cancelled or failed output is removed. An
    // HTML, XHTML or text source's references resolve inside the current folder only. An
    // EPUB takes the source's own title, else `title` (such as the file's base name).
    static Result Convert(const std::string& input, const std::string& inputFormat, const std::string& output,
                          const std::string& outputFormat, const Progress& progress,
                          const std::atomic<bool>* cancel, const std::string& title = {});

    // The pixel size to draw a page of the given displayed size in points at.
    using PageSize = std::function<QSize(double width, double height)>;
    // A page drawn (RGB32 on white), by its index from 0, with its size in points; false stops
    // the run as WriteFailed.
    using PageDrawn = std::function<bool(int index, const QImage& image, double width, double height)>;
    // Draws `count` pages of an unencrypted PDF from page `first` (from 0) one after the other,
    // each handed on before the next is drawn; progress gives the page just done (from 1) of the
    // document's pages. A range past the end draws what there is.
    static Result DrawPages(const std::string& input, int first, int count, const PageSize& sizeFor,
                            const PageDrawn& drawn, const Progress& progress, const std::atomic<bool>* cancel);

    // The image types (lower-case file extensions) that become PDFs.
    static const std::vector<std::string>& ImageFormats();

    // Pages of an unencrypted PDF; -1 when it does not open as one.
    static int CountPdfPages(const std::string& path);
};

}  // namespace Zarvel::PDF::Core
