#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class QImage;
struct fz_context;
struct pdf_document;

// Files for engine tests, generated on the spot. Every function writes one file and answers
// whether it worked.
namespace Zarvel::Test::Fixtures {

// Page i (from 0) is NumberedPageWidth(i) points wide and kPageHeight high, with a red
// kMarkSize square in its top-left corner.
constexpr double kPageHeight = 400;
constexpr double kMarkSize = 40;
constexpr double NumberedPageWidth(int index) { return 300 + 10 * index; }

bool WriteNumberedPdf(const std::string& path, int pages);

// Numbered pages whose page tree claims more pages (/Count) than it holds.
bool WriteLyingCountPdf(const std::string& path, int pages, int claimed);

// Numbered pages in a tree two levels deep: the root's kids are nodes of perNode pages each.
bool WriteNestedPdf(const std::string& path, int pages, int perNode);
// The same with the node at that place among the root's kids claiming `claimed` pages, and the
// root the sum, so its own level adds up.
bool WriteMiscountedNestedPdf(const std::string& path, int pages, int perNode, int node, int claimed);

// Two 200 × 200 pages with a blue square; the second page's content stream claims /Length
// 1500000000. A reader draws it; a deep copy of the page cannot allocate the stream.
bool WriteOverlongStreamPdf(const std::string& path);

// Three numbered pages; page 0 holds a link to page 2 (/Dest), a link to page 1 (GoTo
// action), a URI link and a text note with its popup.
bool WriteLinkedPdf(const std::string& path);

// One numbered page with two square annotations drawn in blue, 100 × 100 points each: the one
// at the bottom left (0, 0) shows only on screen (NoPrint), the one at the bottom right only in
// print (Print and NoView).
bool WriteScreenAndPrintPdf(const std::string& path);

// The annotations of every page, one line each: "PAGE SUBTYPE", with " -> PAGE" for a link
// whose destination is a page of the file, " -> ?" for one whose page is not, and " uri" for
// a URI link. Empty when the file cannot be read.
std::vector<std::string> DescribeAnnotations(const std::string& path);

// One numbered page whose page dictionary holds an RGB transparency group, as groff's and
// cairo's pages do.
bool WriteRgbGroupPdf(const std::string& path);
// Two numbered pages, the first turned by /Rotate 90. Each has a yellow 100 × 100 square at
// (20, 20) painted with blend mode Difference and a link at (150, 20) to the named destination
// "second" (page 1) whose appearance is a blue square; page 1 also has a visible Square
// annotation drawn in green at (150, 200).
bool WriteBlendedLinksPdf(const std::string& path);
// Adds to page 0 of a file a link at (150, 20) to the named destination "last" (the last page),
// drawn as a blue 100 × 100 square, and where square is set a Square annotation drawn in green
// at (150, 200).
bool AddLinkToFirstPage(const std::string& path, bool square);

// Pages of the given media sizes and /Rotate, each with the red mark and, in the middle half of
// the page, its index drawn as the colour PageNumberRgb(index) (0xRRGGBB, distinct up to 15).
struct PageSpec {
    double width = 0, height = 0;
    int rotate = 0;
};
constexpr unsigned PageNumberRgb(int index) {
    return (40u + 50u * static_cast<unsigned>(index % 4)) << 16 | (40u + 50u * static_cast<unsigned>((index / 4) % 4)) << 8 | 200u;
}
bool WriteNumberCodedPdf(const std::string& path, const std::vector<PageSpec>& pages);
// The index whose colour the image shows at its centre; -1 for none (a blank page).
int ReadPageNumber(const QImage& image);

// One page: media box 0 0 400 600, crop box 50 100 350 500, /Rotate 90, the red mark in the
// crop box's top-left corner.
bool WriteRotatedPdf(const std::string& path);

// PDF permission bits, counted from 1.
enum Permission : unsigned {
    Print = 1u << 2,
    Modify = 1u << 3,
    Copy = 1u << 4,
    Annotate = 1u << 5,
    FillForms = 1u << 8,
    Extract = 1u << 9,
    Assemble = 1u << 10,
    PrintHigh = 1u << 11,
};
constexpr unsigned kAllPermissions = Print | Modify | Copy | Annotate | FillForms | Extract | Assemble | PrintHigh;

enum class Cipher { Rc4_40, Aes128 };

// Numbered pages, encrypted; an empty user password makes an owner-password-only file.
bool WriteEncryptedPdf(const std::string& path, int pages, const std::string& userPassword,
                       const std::string& ownerPassword, unsigned permissions, Cipher cipher = Cipher::Aes128);

// A one-page PDF with these Info entries. Values are UTF-8; those in utf16Keys are stored as
// UTF-16BE text strings, the others as the bytes given.
bool WriteMetadataPdf(const std::string& path, const std::map<std::string, std::string>& info,
                      const std::vector<std::string>& utf16Keys);

// Images: PNG without a recorded resolution, JPEG, and an uncompressed grey multi-frame TIFF
// (with `sharedStrip`, every frame reads the first frame's strip: a small file of many pixels).
bool WritePng(const std::string& path, int width, int height);
bool WriteJpeg(const std::string& path, int width, int height);
bool WriteTiff(const std::string& path, int width, int height, int frames, bool sharedStrip = false);

// Form fields, widget rectangles in points (left, bottom, right, top).
struct FormWidget {
    const char* name;
    double left, bottom, right, top;
};
// Two pages of 612 × 792 points. Page 0 holds, in widget order: text field "name" (value
// "abc", MaxLen 10), multi-line "notes", password "secret" (value "pw"), check box "agree",
// radio group "choice" (buttons "choice.a" and "choice.b"), combo box "color" (Red, Green,
// Blue; value Green), list box "size" (Small, Medium, Large; value Small), push button "go"
// with a JavaScript action, read-only "fixed", signature "sig" and "amount" with a
// JavaScript keystroke action. Page 1 holds a second widget of "name".
const std::vector<FormWidget>& FormPageWidgets();
constexpr double kFormPageWidth = 612;
constexpr double kFormPageHeight = 792;
bool WriteFormPdf(const std::string& path);
// One page of malformed widgets: one without a field, fields whose /Kids loop, one without
// /Rect, a choice with that many options, a negative MaxLen, an unknown /FT, a /Parent chain
// that loops and a field listed among its own /Kids. Their rectangles are those of
// MalformedFormWidgets().
const std::vector<FormWidget>& MalformedFormWidgets();
bool WriteMalformedFormPdf(const std::string& path, int options = 200000);
// The value of a field by full name as MuPDF reads it from a file, and the decoded normal
// appearance stream of its first widget; empty when absent.
std::string ReadFieldValue(const std::string& path, const std::string& name);
std::string ReadAppearance(const std::string& path, const std::string& name);
// Full names of the terminal fields listed in /AcroForm /Fields, in tree order.
std::vector<std::string> ListFieldNames(const std::string& path);

// A deterministic document for benchmarks: Letter pages, each with text in an embedded
// TrueType font, filled and stroked paths and one raster image.
bool WriteBenchmarkPdf(const std::string& path, int pages);

// Copies of a file cut at several offsets and with bytes flipped; the paths written.
std::vector<std::string> WriteBrokenVariants(const std::string& source, const std::string& folder);

// Opens the file with MuPDF and runs `use` on it inside MuPDF's error handling, so `use` holds
// no C++ object with a destructor across a MuPDF call; false when anything failed.
bool WithPdf(const std::string& path, const std::function<void(fz_context*, pdf_document*)>& use);

// A PDF written as text: object n is objects[n - 1], object 1 the catalog; the cross-reference
// table is computed. For files whose every byte a test means.
std::string RawPdf(const std::vector<std::string>& objects);
// A stream object of `dictionary`'s entries with its /Length.
std::string RawStream(const std::string& dictionary, const std::string& data);

bool WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// One entry of a ZIP file (an office document, an EPUB) through MuPDF's archive reader; empty
// when the file or the entry cannot be read.
std::string ReadZipEntry(const std::string& path, const std::string& entry);

// Bytes that begin, and for the ZIP-based types end, like a file named `fileName` (by its
// suffix), as a content check reads them; for stand-in converters that read no further.
std::string ShapedLike(const std::string& fileName);

}  // namespace Zarvel::Test::Fixtures

namespace Zarvel::Test::Fixtures {

// Text pages of 612 × 792 points in an embedded Liberation Sans Regular (a simple font with
// its ToUnicode map), kTextSize points, in colour kTextRgb. Line j of a page starts at
// (kTextLeft, kTextTop - j × kTextLeading); every page gets that /Rotate.
constexpr double kTextSize = 24;
constexpr double kTextLeft = 72;
constexpr double kTextTop = 700;
constexpr double kTextLeading = 40;
constexpr unsigned kTextRgb = 0x336699;
bool WriteTextPdf(const std::string& path, const std::vector<std::vector<std::string>>& pages, int rotate = 0);
// One 612 × 792 page of text lines of that size, each starting at its own point (which may lie
// off the page).
struct PlacedText {
    double x, y;
    std::string text;
};
bool WritePlacedTextPdf(const std::string& path, const std::vector<PlacedText>& lines, double size = kTextSize);
// The same, set in the font of that file, embedded under that base font name (a subset name
// such as "ABCDEF+Times-Roman" as a PDF maker writes it).
bool WritePlacedTextPdf(const std::string& path, const std::vector<PlacedText>& lines, double size,
                        const std::string& fontFile, const std::string& baseFont);

// One 612 × 792 page whose link k, 40 × 40 points with its bottom-left corner at (10 + 50·k, 100),
// holds a URI action with uris[k].
bool WriteUriLinksPdf(const std::string& path, const std::vector<std::string>& uris);

// Two pages that both draw one form XObject, which draws a red 10 × 10 image at
// kSharedImageMatrix (a b c d e f).
constexpr double kSharedImageMatrix[6] = {100, 0, 0, 80, 50, 60};
bool WriteSharedImagePdf(const std::string& path);

// Two pages; page 0 holds links, each 40 × 40 points with its bottom-left corner at
// (10 + 50·k, 100): k = 0 to page 1 at /XYZ 30 300, 1 a URI "https://example.org/a b",
// 2 both a /Dest to page 1 (/Fit) and a URI action, 3 a Launch action, 4 a named destination
// "Second" (page 1, /FitH 250).
bool WriteLinkKindsPdf(const std::string& path);

}  // namespace Zarvel::Test::Fixtures

namespace Zarvel::Test::Fixtures {

// The page-editing document: page 0 (612 × 792) holds the text lines kEditingLines in the text
// fixtures' font, size and colour, line j starting at (kTextLeft, kTextTop - j × kTextLeading);
// a kEditingImageWidth × kEditingImageHeight picture, its top half kEditingImageTopRgb and its
// bottom half kEditingImageBottomRgb, placed by kEditingImageMatrix; and a highlight annotation
// in kEditingHighlightRgb over the second line (kEditingHighlightBox: left, bottom, right, top).
// Page 1 is portrait with one text line, page 2 landscape (792 × 612) with one text line.
inline const char* const kEditingLines[] = {"Folvane edits this line", "The second line of text",
                                            "A third line to select"};
constexpr int kEditingImageWidth = 160;
constexpr int kEditingImageHeight = 120;
constexpr unsigned kEditingImageTopRgb = 0x3366cc;
constexpr unsigned kEditingImageBottomRgb = 0xff9933;
constexpr double kEditingImageMatrix[6] = {200, 0, 0, 150, 340, 420};
constexpr unsigned kEditingHighlightRgb = 0xffee00;
constexpr double kEditingHighlightBox[4] = {70, 652, 330, 684};
bool WriteEditingPdf(const std::string& path);

}  // namespace Zarvel::Test::Fixtures

namespace Zarvel::Test::Fixtures {

// The page-view document: kPageViewPages pages of 612 × 792 points, page kPageViewLandscapePage
// landscape (792 × 612). Every page i shows its index as the colour PageNumberRgb(i) in a
// kPageViewCodeSize square at its centre (ReadPageNumber reads it) and three text lines
// "Page <i + 1> line <j + 1>" in the text fixtures' font, size and colour, line j starting at
// (kTextLeft, top - j × kTextLeading) with top kTextTop, or kPageViewLandscapeTop on the
// landscape page. Page 0 also holds the editing document's picture placed by
// kPageViewImageMatrix, its highlight (kEditingHighlightBox, over the second line), a link to
// page kPageViewLinkTarget (/Fit) at kPageViewLinkBox, framed in blue around the text line
// kPageViewLinkLabel, and an empty text field kPageViewFieldName at kPageViewFieldBox (boxes:
// left, bottom, right, top).
constexpr int kPageViewPages = 10;
constexpr int kPageViewLandscapePage = 5;
constexpr double kPageViewLandscapeTop = 520;
constexpr double kPageViewCodeSize = 120;
constexpr double kPageViewImageMatrix[6] = {200, 0, 0, 150, 340, 120};
constexpr int kPageViewLinkTarget = 7;
constexpr double kPageViewLinkBox[4] = {72, 480, 272, 520};
inline const char* const kPageViewLinkLabel = "Go to page 8";
inline const char* const kPageViewFieldName = "comment";
constexpr double kPageViewFieldBox[4] = {72, 540, 300, 570};
bool WritePageViewPdf(const std::string& path);

}  // namespace Zarvel::Test::Fixtures
