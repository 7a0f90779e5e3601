#pragma once

// The MuPDF sequences of the form editor, in the style of MuPdf.h: every MuPDF error is caught
// and answered with a status. No field action or script is ever run.

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct fz_context;
struct pdf_document;
struct pdf_graft_map;
struct pdf_obj;

namespace Zarvel::PDF::Core::Mu {

// Field kinds as the engine's callers number them.
enum FieldKind : int {
    NoField = -1,
    UnknownField = 0,
    PushButton = 1,
    CheckBox = 2,
    RadioButton = 3,
    ComboBox = 4,
    ListBox = 5,
    TextField = 6,
};

struct Widget {
    int object = 0;  // the widget annotation
    int field = 0;   // the field that holds its value
    int kind = UnknownField;  // read-only, signature and malformed fields are UnknownField
    bool hidden = false;
    double left = 0, bottom = 0, right = 0, top = 0;  // PDF user space
    bool multiline = false;  // text fields
    bool password = false;
    bool editable = false;   // a combo box that takes typed text
    bool multiSelect = false;  // a list box that takes several choices
    int maxLen = 0;          // 0 for none
};

// The widgets of a page in widget order.
bool PageWidgets(fz_context* ctx, pdf_document* doc, int pageIndex, std::vector<Widget>* out);

struct FieldState {
    std::string value;                   // UTF-8; empty while a list box holds several choices
    std::vector<std::string> chosen;     // the export values a choice field holds
    std::vector<std::string> options;    // shown texts of a choice field
    std::vector<std::string> exports;    // their export values
    std::vector<int> pages;              // page objects that show a widget of the field or group
};
bool ReadField(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, FieldState* out);

// Changes, each one journal operation that also renews the appearances on those pages.
bool SetFieldText(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, const std::string& utf8,
                  const std::vector<int>& pages);
bool ToggleWidget(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, const std::vector<int>& pages);
// The choices of a list box, as export values in option order: one is kept as a string, several
// as an array with their option indexes in /I, none removes the value.
bool SetFieldChoices(fz_context* ctx, pdf_document* doc, int pageIndex, int widget,
                     const std::vector<std::string>& exports, const std::vector<int>& pages);

// Makes star appearances for password fields that have none, which MuPDF would otherwise draw
// in clear, and, in a form that asks the viewer to draw its fields (/NeedAppearances), the
// appearances of its text and choice fields from their values. Called before the journal starts.
void PrepareAppearances(fz_context* ctx, pdf_document* doc);

// The option of a list box widget under a point in PDF user space, as its appearance shows
// the options; -1 for none.
int ListOptionAt(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, double x, double y);

// A text widget laid out as its appearance shows it. Line coordinates are in layout space;
// toPage maps them to the page's drawing space, whose bounds are pageBounds (x0 y0 x1 y1);
// fromUser maps PDF user space to the drawing space.
struct TextLayout {
    struct Line {
        double x = 0, y = 0, height = 0;  // start and baseline
        std::vector<size_t> offsets;      // UTF-8 offsets in the value of its characters
        std::vector<double> xs;           // their left edges
        double end = 0;                   // right edge of the last character
    };
    std::vector<Line> lines;
    double toPage[6] = {1, 0, 0, 1, 0, 0};
    double fromUser[6] = {1, 0, 0, 1, 0, 0};
    double pageBounds[4] = {0, 0, 1, 1};
};
bool LayoutText(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, TextLayout* out);

// Carries the fields of imported pages into the target's form. A top-level field whose name
// the target already has gets a suffix, so the copies are filled apart. Called inside a
// MuPDF try block of the import; its calls may throw.
class FieldImport {
public:
    // pages: source page object → its copy in the target.
    FieldImport(fz_context* ctx, pdf_document* target, const std::unordered_map<int, pdf_obj*>& pages);
    void Begin(pdf_graft_map* map);
    // The target's copy of a source widget of that new page, a new reference; null when it is
    // not carried over.
    pdf_obj* CopyWidget(pdf_obj* widget, pdf_obj* newPage);
    // Lists the new top-level fields in the target's /AcroForm.
    void Finish(pdf_document* source);

private:
    pdf_obj* CopyField(pdf_obj* node, pdf_obj* parent, int depth);
    std::string UniqueName(const std::string& name);

    fz_context* const ctx;
    pdf_document* const target;
    pdf_graft_map* map = nullptr;
    int wantedWidget = 0;
    pdf_obj* wantedPage = nullptr;
    const std::unordered_map<int, pdf_obj*>& pages;
    std::set<std::string> names;                  // top-level names in the target
    std::unordered_map<int, pdf_obj*> copies;     // source field or widget → copy (borrowed)
    std::vector<pdf_obj*> tops;                   // new top-level fields (owned)
};

}  // namespace Zarvel::PDF::Core::Mu
