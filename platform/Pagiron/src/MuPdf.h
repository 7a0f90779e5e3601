#pragma once

// The MuPDF sequences of the engine, each a C-style function that catches every MuPDF error and
// answers with a status. No MuPDF header comes in here, so C++ code never sees a MuPDF error.

#include "MuPageTree.h"

#include <Pagiron/ImageLimits.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct fz_context;
struct fz_display_list;
struct pdf_document;

namespace Zarvel::PDF::Core::Mu {

// Lets another thread abort a running MuPDF call.
struct Cookie;

// This thread's MuPDF context, cloned from the process-wide base context.
fz_context* Context();

// Empties MuPDF's resource store and glyph cache, which all contexts share.
void ReleaseCaches(fz_context* ctx);
// Bytes MuPDF has allocated and not freed, over the shared contexts.
size_t AllocatedBytes();
// What all of MuPDF's contexts may hold at once; answers the budget before. An allocation
// past it fails as an error of the page or document at hand.
size_t SetMemoryBudget(size_t bytes);

// A context apart from the shared ones, for one page worker: a store of its own bounded to
// storeBytes, a glyph cache of its own and no locks, so one thread at a time may use it and
// nothing it holds is shared. Null when it cannot be made.
fz_context* NewSeparateContext(size_t storeBytes);
void DropSeparateContext(fz_context* ctx);

// Messages of MuPDF are logged against the document that the thread is working on.
class LogScope {
public:
    explicit LogScope(long long documentId);
    ~LogScope();
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

private:
    long long previous;
};

// TooLarge: the source is beyond the image limits, or needed more memory than the process may
// take. Cancelled: the cancel flag was raised meanwhile.
enum class OpenResult { Opened, NeedsPassword, Failed, TooLarge, Cancelled };

struct Opened {
    pdf_document* doc = nullptr;
    bool owner = false;  // authenticated with the owner password, or not encrypted
};

// What a file holds, by its first bytes: a PDF header anywhere in the first kilobyte, or the
// signature of a PNG, JPEG, BMP or TIFF image.
enum class Format { Pdf, Image, Other };
Format SniffFile(fz_context* ctx, const std::string& path);

OpenResult OpenPdf(fz_context* ctx, const std::string& path, const std::string& password, Opened* out);
// One page per image (per frame for TIFF); the document has no file (MuImagePages.cpp). The file's headers are
// checked against `limits` before any pixel is decoded; `cancel`, when given, is read between
// frames and rows, from any thread.
OpenResult OpenImages(fz_context* ctx, const std::string& path, Opened* out, const ImageLimits& limits = {},
                      const std::atomic<bool>* cancel = nullptr);

pdf_document* CreateEmpty(fz_context* ctx);
void DropDocument(fz_context* ctx, pdf_document* doc);
// Whether nothing of the document was changed in memory since it was opened (a page tree
// rebuilt, an appearance made), so its file shows the same pages.
bool Unchanged(fz_context* ctx, pdf_document* doc);

// The most pages the file can hold: each page is an object of its own and takes bytes of it.
int64_t PageCountLimit(fz_context* ctx, pdf_document* doc);

struct Geometry {
    int rotation = 0;
    double left = 0, top = 792, right = 612, bottom = 0;
};
Geometry PageGeometry(fz_context* ctx, pdf_document* doc, int pageObject);

bool Metadata(fz_context* ctx, pdf_document* doc, std::vector<std::pair<std::string, std::string>>* out);

struct Permissions {
    bool encrypted = false;
    int revision = 0;
    uint32_t bits = 0xFFFFFFFFu;
};
Permissions ReadPermissions(fz_context* ctx, pdf_document* doc);

// Display list of a page in MuPDF's page space, with usage "View" or "Print"; null on failure.
fz_display_list* BuildDisplayList(fz_context* ctx, pdf_document* doc, int pageIndex, int pageObject, bool print,
                                  Cookie* cookie);
void DropDisplayList(fz_context* ctx, fz_display_list* list);
fz_display_list* KeepDisplayList(fz_context* ctx, fz_display_list* list);
// Whether the page is drawn inside an RGB group (its own or the document's output intent).
// MuPDF converts such a group to the image's colours at its end, so these pages are drawn in
// RGB and swapped to BGRA once; all others are drawn in BGRA directly, among them pages whose
// device-RGB group is left out (their content neither blends nor masks).
bool BlendsInRgb(fz_context* ctx, pdf_document* doc, int pageObject);

// The pixels of the largest image the page draws through its resources (forms included); 0
// when it has none or cannot be read.
int64_t LargestImagePixels(fz_context* ctx, pdf_document* doc, int pageObject);
// Draws the whole list scaled to width × height into a BGRA buffer already filled with white.
bool RenderDisplayList(fz_context* ctx, fz_display_list* list, bool rgb, int width, int height,
                       unsigned char* data, std::ptrdiff_t stride, Cookie* cookie);
// The same straight from the page, for an image drawn once: no list is built for it.
bool RenderPage(fz_context* ctx, pdf_document* doc, int pageIndex, int pageObject, bool print, int width, int height,
                unsigned char* data, std::ptrdiff_t stride, Cookie* cookie);

Cookie* NewCookie();
void AbortCookie(Cookie* cookie);
// Aborts the run so that an edit need not wait for it; what it drew is to be thrown away.
void CancelCookie(Cookie* cookie);
bool WasCancelled(const Cookie* cookie);
// Whether the run stopped at the bound on a page's work: the page is too complex to draw whole.
bool WasTooComplex(const Cookie* cookie);
void DeleteCookie(Cookie* cookie);
// The forms one run of a page may draw before it stops as too complex; answers the bound before.
int SetFormBound(int forms);
// Forms run under a cookie so far, over every thread.
uint64_t FormsRun();

// One journal operation around an edit; false when it cannot begin.
bool StartOperation(fz_context* ctx, pdf_document* doc, const char* name);
void EndOperation(fz_context* ctx, pdf_document* doc);

// Undo history; enabled for every document once its pages are in place.
bool EnableJournal(fz_context* ctx, pdf_document* doc);

// Edits, each one journal operation.
bool RotatePage(fz_context* ctx, pdf_document* doc, int pageObject, int quarterTurns);
bool DeletePages(fz_context* ctx, pdf_document* doc, const std::vector<int>& descending);
// `pageObject` gets the new page's object number.
bool InsertBlankPage(fz_context* ctx, pdf_document* doc, int at, double width, double height, int* pageObject);
// Puts the page objects in this order; the set of pages stays the same.
bool ReorderPages(fz_context* ctx, pdf_document* doc, const std::vector<int>& pageObjects);
// Named destinations that land on the copied pages come along. For a merge (`mergeTitle`
// given) the source's outline comes too, as one last top entry of that title, and the first
// document merged into an empty target gives it its document information. `added` gets the
// object numbers of the new pages, in order from position on.
bool ImportPages(fz_context* ctx, pdf_document* target, pdf_document* source,
                 const std::vector<int>& sourceIndexes, int position, std::vector<int>* added,
                 const std::string* mergeTitle = nullptr);

int JournalPosition(fz_context* ctx, pdf_document* doc);
bool Undo(fz_context* ctx, pdf_document* doc);
bool Redo(fz_context* ctx, pdf_document* doc);

// Writes the whole document, unused objects removed, through the callback.
using WriteFn = bool (*)(void* state, const void* data, size_t size);
enum class Encryption { Keep, Remove };
bool Write(fz_context* ctx, pdf_document* doc, Encryption encryption, WriteFn write, void* state);
// Writes a document of those pages only (in that order), keeping the encryption.
bool WritePages(fz_context* ctx, pdf_document* doc, const std::vector<int>& pageIndexes, WriteFn write,
                void* state);

}  // namespace Zarvel::PDF::Core::Mu
