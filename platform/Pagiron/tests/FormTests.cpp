/*
 * Drives form filling through the document controller the way a page view would, with clicks, keys
 * and characters, and checks the outcome from several sides. Values are read back from a saved
 * copy, change reports are counted in the recording informer, and appearances are judged by the
 * dark or blue pixels of rendered pages. Programs of poppler and qpdf serve as independent readers
 * of the saved files. Most tests start from one form document with the same field on both its
 * pages, opened anew for each test. A click focuses a field and starts an editing session, which a
 * commit, an undo, a real save or another edit ends.
 */
#include "EngineTestSupport.h"

#include <TestSupport/PdfFixtures.h>
#include <TestSupport/ProducedPdfs.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Zarvel::PDF::Testing {
namespace {

namespace Fx = Zarvel::Test::Fixtures;

// The point is in PDF page coordinates, with y growing upwards. An unknown name gives (0, 0), so a
// misspelt one shows up as a failed focus or type check and not as an error here.
QPointF Centre(const std::string& name) {
    for (const auto& w : Fx::FormPageWidgets())
        if (name == w.name)
            return {(w.left + w.right) / 2, (w.bottom + w.top) / 2};
    return {};
}

// Just inside the right edge, where the caret goes after the last character.
QPointF RightEnd(const std::string& name) {
    for (const auto& w : Fx::FormPageWidgets())
        if (name == w.name)
            return {w.right - 2, (w.bottom + w.top) / 2};
    return {};
}

// One key as the page view sends it: key-down, the character when it sends one, key-up.
struct Stroke {
    // A virtual key code as Windows numbers them: 0x25 is Left, and a letter has the code of its
    // capital.
    int key;
    // Zero when the key sends no character, and then Send leaves the character call out.
    char16_t character;
    int modifiers;
};

// 'a' becomes key 'A' with character 'a' and no modifier, 'Z' becomes key 'Z' with Shift. Anything
// else uses its own code as the key, so '.' is sent as 0x2E, the same code as Delete; one typing
// case depends on that clash.
Stroke Typed(char c) {
    const int key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    return {key, static_cast<char16_t>(c), c >= 'A' && c <= 'Z' ? Shift : 0};
}
// Backspace, Enter, Escape and Tab carry a control character besides their key code, as a keyboard
// sends them. The arrows, Delete, Home and End are keys alone.
const Stroke kBackspace{0x08, 8, 0}, kLeft{0x25, 0, 0}, kRight{0x27, 0, 0}, kDelete{0x2E, 0, 0}, kHome{0x24, 0, 0},
    kShiftEnd{0x23, 0, Shift}, kEnter{0x0D, 13, 0}, kEscape{0x1B, 27, 0}, kTab{0x09, 9, 0}, kUp{0x26, 0, 0},
    kDown{0x28, 0, 0};


// What a program of poppler or qpdf printed; empty with a note when it is missing or failed.
std::string RunTool(const char* program, const QStringList& arguments, int* exitCode = nullptr) {
    // Looked up on the PATH. When nothing is found, exitCode stays as it was, which is why callers
    // start it at -1 and not at 0.
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (path.isEmpty()) {
        ADD_FAILURE() << program << " is not installed (tools/packages.txt lists it)";
        return {};
    }
    QProcess process;
    process.start(path, arguments);
    // Up to a minute. The wait comes before the exit code and the output are read, as neither is
    // complete until the program has ended.
    if (!process.waitForFinished(60000))
        ADD_FAILURE() << program << " did not finish";
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput().toStdString();
}


// The first page as poppler draws it at 72 dpi, through a PNG at stem.
QImage DrawnByPoppler(const std::string& pdf, const std::string& stem, int dpi = 72) {
    // With -singlefile pdftoppm adds no page number to the name, so the picture is exactly
    // stem.png.
    RunTool("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", QString::fromStdString(pdf),
                         QString::fromStdString(stem)});
    // Null when no picture was written, so callers check isNull before they read pixels.
    return QImage(QString::fromStdString(stem + ".png"));
}

// Whether a list box option's line at (x, y) of a 792 pt high page has the band of a chosen one.
bool Band(const QImage& image, double x, double y) {
    // Image rows count from the top and PDF points from the bottom, hence 792 - y. The image must
    // have one pixel per point, as at 72 dpi or when rendered at 612 x 792.
    const QRgb pixel = image.pixel(static_cast<int>(x), static_cast<int>(792 - y));
    // White and grey have equal red and blue, so only a bluish background passes; the margin of 20
    // leaves out slight colour fringes.
    return qBlue(pixel) > qRed(pixel) + 20;
}

// Length counts the data alone, without the line break before endstream.
std::string FormStream(const std::string& data) {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream";
}

// Dark pixels of a page image inside a rectangle in points of a 792 pt high page.
int Ink(const QImage& image, double scale, double left, double bottom, double right, double top) {
    // Scale is pixels per point: 1 for a 612 x 792 image, 2 for one at 144 dpi. The top edge gives
    // the first row because y is flipped. The rectangle must lie inside the image, as pixels are
    // read without a bounds check.
    int dark = 0;
    for (int y = static_cast<int>((792 - top) * scale); y < static_cast<int>((792 - bottom) * scale); ++y)
        for (int x = static_cast<int>(left * scale); x < static_cast<int>(right * scale); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// Holds one open form document with its controller and an informer attached to its view. Type and
// Send go to this document unless given another controller, so tests with a second document pass
// theirs.
class FormTest : public EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Fx::WriteFormPdf(Path("form.pdf")));
        Reopen();
    }
    // The informer belongs to this class and is destroyed before the registry in the base class,
    // so the view must drop its pointer first.
    void TearDown() override { registry->GetView(id)->RemoveChangeInformer(&informer); }

    // A fresh copy of the form document, the informer moved over to it.
    void Reopen() {
        // The id is -1 until the first document is open, so the call from SetUp has nothing to
        // close.
        if (id >= 0) {
            registry->GetView(id)->RemoveChangeInformer(&informer);
            registry->Close(id);
        }
        // Cleared after the old document is closed and before the new one opens, so counts start
        // from zero for the new copy.
        informer.events.clear();
        id = OpenOk(Path("form.pdf"));
        controller = registry->GetController(id);
        registry->GetView(id)->AddChangeInformer(&informer);
    }

    std::shared_ptr<IPageView> Page(int index) { return registry->GetView(id)->GetPage(index); }

    // Without a second argument the strokes go to the fixture's controller. The local name hides
    // the member on purpose of that choice, so the loop is the same for both.
    void Send(const std::vector<Stroke>& strokes, std::shared_ptr<IDocumentController> to = nullptr) {
        IDocumentController* controller = to ? to.get() : this->controller.get();
        for (const Stroke& s : strokes) {
            // The order matters: a key such as Delete acts on key-down, before the character that
            // may follow it.
            controller->FormFieldKey(s.key, s.modifiers, true);
            if (s.character)
                controller->FormFieldChar(s.character, s.modifiers);
            controller->FormFieldKey(s.key, s.modifiers, false);
        }
    }
    void Type(const std::string& text, std::shared_ptr<IDocumentController> to = nullptr) {
        for (char c : text)
            Send({Typed(c)}, to);
    }

    // The field's value as a saved copy holds it.
    std::string Value(const std::string& field) {
        // SaveCopy leaves the editing session open, unlike SaveAs, so a test can look at the value
        // between two strokes and go on typing.
        const std::string copy = Path("copy.pdf");
        EXPECT_TRUE(controller->SaveCopy(copy));
        return Fx::ReadFieldValue(copy, field);
    }

    // Reports are posted inside the calls, so delivering the posted events brings them all.
    int Count(const std::string& event) {
        // Matches whole lines, so "content 1" does not count "content 10". The count runs from the
        // last time the events were cleared.
        QCoreApplication::sendPostedEvents();
        return static_cast<int>(std::count(informer.events.begin(), informer.events.end(), event));
    }

    long long id = -1;
    std::shared_ptr<IDocumentController> controller;
    RecordingInformer informer;
};

// The type comes from the point alone, without any focus. Text fields answer 6 whether plain,
// multiline or password; read-only and signature fields answer 0, and a point outside every widget
// answers -1.
TEST_F(FormTest, FieldTypesAtWidgetCentres) {
    const struct {
        const char* widget;
        int type;
    } cases[] = {{"name", 6},  {"notes", 6}, {"secret", 6}, {"agree", 2}, {"choice.a", 3}, {"color", 4},
                 {"size", 5},  {"go", 1},    {"fixed", 0},  {"sig", 0},   {"amount", 6}};
    auto page = Page(0);
    for (const auto& c : cases)
        EXPECT_EQ(page->GetFormFieldType(Centre(c.widget)), c.type) << c.widget;
    EXPECT_EQ(page->GetFormFieldType(QPointF(580, 20)), -1);
    // Page 1 repeats "name" at the same place but has no "notes", so the answer must depend on the
    // page asked.
    EXPECT_EQ(Page(1)->GetFormFieldType(Centre("name")), 6);
    EXPECT_EQ(Page(1)->GetFormFieldType(Centre("notes")), -1);
}

// Focusing works as a click. A text field only takes the focus, while a check box or radio button
// also changes its value at once and reports it.
TEST_F(FormTest, FocusByFieldKind) {
    EXPECT_TRUE(controller->FocusFormField(0, Centre("name")));
    EXPECT_EQ(controller->GetFocusedFormFieldPage(), std::optional<int>(0));
    EXPECT_EQ(Count("form"), 0) << "focus alone changes nothing";

    // A field that cannot be focused still ends the session before it: "name" had the focus, and
    // now no page has.
    EXPECT_FALSE(controller->FocusFormField(0, Centre("go")));
    EXPECT_EQ(controller->GetFocusedFormFieldPage(), std::nullopt);
    EXPECT_FALSE(controller->FocusFormField(0, Centre("fixed")));
    EXPECT_FALSE(controller->FocusFormField(0, Centre("sig")));
    EXPECT_FALSE(controller->FocusFormField(0, QPointF(580, 20)));

    EXPECT_TRUE(controller->FocusFormField(0, Centre("agree")));
    // The one report is from the check box turning on; focusing "name" and the refused fields
    // added none.
    EXPECT_EQ(Count("form"), 1);
    EXPECT_EQ(Value("agree"), "Yes");

    EXPECT_TRUE(controller->FocusFormField(0, Centre("choice.a")));
    EXPECT_EQ(Value("choice"), "a");
    EXPECT_TRUE(controller->FocusFormField(0, Centre("choice.b")));
    EXPECT_EQ(Value("choice"), "b");
    EXPECT_TRUE(controller->FocusFormField(0, Centre("choice.b")));
    EXPECT_EQ(Value("choice"), "b") << "a radio button that may not turn off stays on";

    EXPECT_TRUE(controller->FocusFormField(1, Centre("name")));
    EXPECT_EQ(controller->GetFocusedFormFieldPage(), std::optional<int>(1));
    // A page index past the end is refused, and it clears the focus that page 1 had.
    EXPECT_FALSE(controller->FocusFormField(7, Centre("name")));
    EXPECT_EQ(controller->GetFocusedFormFieldPage(), std::nullopt);
}

// Each row starts with "abc" and the caret at its end, sends its strokes, and compares both the
// saved value and the number of change reports.
TEST_F(FormTest, TypingInATextField) {
    // The field holds ten characters: after "abc" seven digits fit and the eighth is dropped,
    // giving seven changes. In the row of shared codes '.' counts twice, once for the Delete and
    // once for the character, and the six others once each, which makes 8. Escape counts as a
    // change of its own because it puts "abc" back, so q, r and Escape make 3.
    const struct {
        const char* what;
        std::vector<Stroke> strokes;
        std::string value;
        // Counts "form" reports, not strokes: caret moves and refused characters make none, and
        // replacing a selection makes one.
        int changes;
    } cases[] = {
        {"letter", {Typed('x')}, "abcx", 1},
        {"backspace", {kBackspace}, "ab", 1},
        {"left, left, delete", {kLeft, kLeft, kDelete}, "ac", 1},
        {"home, shift+end, Z", {kHome, kShiftEnd, Typed('Z')}, "Z", 1},
        {"right at the end", {kRight, kLeft, kRight}, "abc", 0},
        {"max length", {Typed('1'), Typed('2'), Typed('3'), Typed('4'), Typed('5'), Typed('6'), Typed('7'), Typed('8')},
         "abc1234567", 7},
        {"keys that share codes with characters",
         {kLeft, Typed('.'), Typed('#'), Typed('$'), Typed('%'), Typed('&'), Typed('\''), Typed('(')},
         "ab.#$%&'(c", 8},  // the Delete of '.' writes, then is taken back
        {"control character and lone surrogate", {{0x5A, 0x1A, Ctrl}, {0, 0xD800, 0}}, "abc", 0},
        {"escape puts the text back", {Typed('q'), Typed('r'), kEscape}, "abc", 3},
        {"enter ends the editing", {Typed('q'), kEnter, Typed('r')}, "abcq", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row needs the untouched value and an empty report list, so none can lean on the
        // one before.
        Reopen();
        ASSERT_TRUE(controller->FocusFormField(0, RightEnd("name")));
        Send(c.strokes);
        EXPECT_EQ(Count("form"), c.changes);
        EXPECT_EQ(Value("name"), c.value);
    }
}

// Clipboard text is passed in and out by the caller, so the test needs no system clipboard.
TEST_F(FormTest, SelectAllCutPasteAndReports) {
    ASSERT_TRUE(controller->FocusFormField(0, RightEnd("name")));
    // Character 1 is what Ctrl+A sends, and it selects the whole text. Selecting is no change, so
    // no report follows.
    EXPECT_TRUE(controller->FormFieldChar(1, Ctrl));
    EXPECT_EQ(Page(0)->GetFormFieldSelectedText(), L"abc");
    EXPECT_EQ(Page(1)->GetFormFieldSelectedText(), L"") << "the field has the focus on page 0";
    EXPECT_EQ(Count("form"), 0);
    controller->FormFieldCut();
    EXPECT_EQ(Count("form"), 1);
    EXPECT_EQ(Count("content 1"), 1) << "page 1 shows the same field";
    // In a single-line field the line break turns into a space and the control character is
    // dropped, leaving "a b".
    controller->FormFieldPaste(L"a\nb\x01");
    EXPECT_EQ(Value("name"), "a b");
    // Three of ten characters are taken, so only the first seven of the pasted digits fit.
    controller->FormFieldPaste(L"0123456789");
    EXPECT_EQ(Value("name"), "a b0123456");
    // One for the cut and one for each paste, however many characters they move.
    EXPECT_EQ(Count("form"), 3);
}

// The order on page 0 begins name, notes, secret, agree. Typing after each move shows where the
// focus landed.
TEST_F(FormTest, TabMovesThroughFillableFields) {
    ASSERT_TRUE(controller->FocusFormField(0, RightEnd("name")));
    Send({kTab});
    Type("n");
    // The space turns the check box on, as a click would.
    Send({kTab, kTab, Typed(' ')});  // past "secret" to the check box
    EXPECT_EQ(Value("notes"), "n");
    EXPECT_EQ(Value("agree"), "Yes");
    // Two steps back from "agree" pass "secret" and reach "notes". The caret lands after the text
    // there, so "z" follows "n".
    Send({{0x09, 9, Shift}, {0x09, 9, Shift}});
    Type("z");
    EXPECT_EQ(Value("notes"), "nz");
    controller->CommitFormField();
    // Backwards from the first field wraps round to "amount", skipping read-only and signature.
    ASSERT_TRUE(controller->FocusFormField(0, RightEnd("name")));
    Send({{0x09, 9, Shift}});
    Type("5");
    EXPECT_EQ(Value("amount"), "5") << "the keystroke script never runs";
}

// Goes through the fields where the same keys mean something else: Enter and the arrows in a
// multiline text, selection in a password, and the arrows and letters in lists of options.
TEST_F(FormTest, MultilinePasswordAndChoices) {
    ASSERT_TRUE(controller->FocusFormField(0, Centre("notes")));
    Type("ab");
    Send({kEnter});
    Type("cd");
    // From the end of "cd" the caret goes up to the end of "ab", so X makes "abX". Down then
    // returns to the end of the second line and Y makes "cdY".
    Send({kUp});
    Type("X");
    Send({kDown});
    Type("Y");
    EXPECT_EQ(Value("notes"), "abX\ncdY");

    ASSERT_TRUE(controller->FocusFormField(0, Centre("secret")));
    // Select all works without the Ctrl modifier too, as the character alone decides.
    EXPECT_TRUE(controller->FormFieldChar(1, 0));
    // The selection is there, since the cut below empties the field, but a password's text is not
    // handed out.
    EXPECT_EQ(Page(0)->GetFormFieldSelectedText(), L"");
    controller->FormFieldCut();
    EXPECT_EQ(Value("secret"), "");

    ASSERT_TRUE(controller->FocusFormField(0, Centre("color")));
    QCoreApplication::sendPostedEvents();
    // The fields edited above have reported changes too; only those of the combo box are to be
    // counted below.
    informer.events.clear();
    Send({kDown});
    EXPECT_EQ(Value("color"), "Blue");
    // A letter chooses the option that begins with it.
    Send({Typed('r')});
    EXPECT_EQ(Value("color"), "Red");
    // From Red the first two go to Green and Blue, and the third stays on the last option. With
    // the Down and the letter before, that makes the four reports.
    Send({kDown, kDown, kDown});
    EXPECT_EQ(Value("color"), "Blue");
    EXPECT_EQ(Count("form"), 4) << "the last Down changed nothing";

    // The last step up must come from "Large" to end on "Medium".
    ASSERT_TRUE(controller->FocusFormField(0, Centre("size")));
    Send({kDown, kDown, kUp});
    EXPECT_EQ(Value("size"), "Medium");
}

// A click on a list box chooses the option under it; its appearance shows the chosen option,
// in the file as other readers draw it too. A combo box lists its options for the view to show.
TEST_F(FormTest, ChoiceFieldsByPointer) {
    // Taken by position in the fixture's widget list, so the index must follow any change of order
    // there.
    const auto& size = Fx::FormPageWidgets()[7];
    const double lineHeight = 12 * 1.116;  // Helvetica 12 as MuPDF lays out the options
    const auto optionCentre = [&](int option) {
        // The options begin 2 points below the top edge. Option 2 is aimed at 2 + 2.75 * 13.392,
        // about 38.8 points below it, which is inside the third line.
        return QPointF(size.left + 40, size.top - 2 - (option + 0.75) * lineHeight);
    };
    // Neither an option index nor the -1 that stands for none, so a call that leaves it alone
    // would show.
    int chosen = -2;
    ASSERT_TRUE(controller->FocusFormField(0, optionCentre(2)));
    EXPECT_EQ(Value("size"), "Large") << "the first click, on a list not drawn by MuPDF yet";
    const std::vector<std::wstring> options = controller->GetFormFieldOptions(&chosen);
    EXPECT_EQ(options, (std::vector<std::wstring>{L"Small", L"Medium", L"Large"}));
    EXPECT_EQ(chosen, 2);
    ASSERT_TRUE(controller->FocusFormField(0, optionCentre(1)));
    EXPECT_EQ(Value("size"), "Medium");
    // The click still focuses the list but hits no option, so the choice stays as it was.
    EXPECT_TRUE(controller->FocusFormField(0, QPointF(size.left + 40, size.bottom + 2)));
    EXPECT_EQ(Value("size"), "Medium") << "below the last option";

    ASSERT_TRUE(controller->FocusFormField(0, Centre("color")));
    EXPECT_EQ(controller->GetFormFieldOptions(&chosen), (std::vector<std::wstring>{L"Red", L"Green", L"Blue"}));
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(controller->ChooseFormFieldOption(2));
    // Three options have the indexes 0 to 2. The refused call leaves the choice at Blue.
    EXPECT_FALSE(controller->ChooseFormFieldOption(3));
    EXPECT_EQ(Value("color"), "Blue");
    ASSERT_TRUE(controller->FocusFormField(0, RightEnd("name")));
    // A text field has no options: the list comes back empty, chosen is set to -1 and choosing is
    // refused.
    EXPECT_TRUE(controller->GetFormFieldOptions(&chosen).empty());
    EXPECT_EQ(chosen, -1);
    EXPECT_FALSE(controller->ChooseFormFieldOption(0));
    controller->CommitFormField();

    // The chosen option's band, drawn by poppler from the saved file and by the engine after
    // reopening; the other lines stay white.
    const std::string saved = Path("chosen.pdf");
    ASSERT_TRUE(controller->SaveAs(saved));
    const QImage poppler = DrawnByPoppler(saved, Path("poppler"));
    ASSERT_FALSE(poppler.isNull());
    const long long reopened = OpenOk(saved);
    // One pixel per point, the same size as poppler's picture, so Band can read both images at the
    // same places.
    const QImage ours = registry->GetView(reopened)->GetPage(0)->RenderImage(QSizeF(612, 792));
    for (const QImage* image : {&poppler, &ours}) {
        // Sampled near the right edge, clear of the option's letters, because the band spans the
        // width of the list.
        const auto band = [&](int option) { return Band(*image, size.right - 10, optionCentre(option).y()); };
        EXPECT_FALSE(band(0));
        EXPECT_TRUE(band(1));
        EXPECT_FALSE(band(2));
    }
    registry->Close(reopened);
}

// A list box that takes several choices: Ctrl+click adds or removes an option, Shift+click
// chooses the options from the last one clicked, a plain click chooses one alone. Several are
// saved as an array /V with their indexes in /I, and the appearance shows each, in poppler too.
TEST_F(FormTest, AListBoxThatTakesSeveralChoicesTakesThemByPointer) {
    const std::string path = Path("multi.pdf");
    // The strings are objects 1 to 5 in order, and the references between them rely on it. The
    // field flag 2097152 is bit 22, which PDF defines as MultiSelect; without it a second choice
    // would replace the first.
    ASSERT_TRUE(Fx::WriteBytes(path, Fx::RawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 12 Tf 0 g) "
        "/DR << /Font << /Helv 5 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Ch /Ff 2097152 /T (fruit) "
        "/DA (0 0 0 rg /Helv 12 Tf) /Opt [(Apple) (Banana) (Cherry) (Date)] /V (Apple) /Rect [50 600 250 700] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    })));
    const double top = 700, left = 50, right = 250;
    const double lineHeight = 12 * 1.116;  // Helvetica 12 as MuPDF lays out the options
    const auto option = [&](int i) { return QPointF(left + 40, top - 2 - (i + 0.75) * lineHeight); };
    // The value as the file holds it: the chosen exports, then their indexes.
    const auto saved = [&](const std::shared_ptr<IDocumentController>& edit, const std::string& file) {
        // A copy is written so that the session stays open between the clicks, and with it the
        // memory of the option clicked last.
        EXPECT_TRUE(edit->SaveCopy(file));
        std::string held;
        EXPECT_TRUE(Fx::WithPdf(file, [&](fz_context* ctx, pdf_document* doc) {
            pdf_obj* field = pdf_array_get(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields"), 0);
            pdf_obj* value = pdf_dict_get(ctx, field, PDF_NAME(V));
            // A single choice is stored as a string and several as an array. MuPDF gives length 0
            // for anything that is not an array, so the loops add nothing for a single choice or
            // an absent /I.
            if (pdf_is_string(ctx, value))
                held = pdf_to_text_string(ctx, value);
            for (int i = 0; i < pdf_array_len(ctx, value); ++i)
                held += std::string(i ? " " : "") + pdf_array_get_text_string(ctx, value, i);
            pdf_obj* indexes = pdf_dict_get(ctx, field, PDF_NAME(I));
            for (int i = 0; i < pdf_array_len(ctx, indexes); ++i)
                held += (i ? " " : " / ") + std::to_string(pdf_array_get_int(ctx, indexes, i));
        }));
        return held;
    };
    const long long multi = OpenOk(path);
    auto edit = registry->GetController(multi);
    // The clicks build on each other, starting from Apple. Ctrl on 1 adds Banana; Shift on 3 takes
    // 1 to 3 from that click and drops Apple; Ctrl on 2 removes Cherry; a plain click on 0 leaves
    // Apple alone, with no indexes saved; Ctrl on 2 adds Cherry.
    const struct {
        int option;
        KeyModifiers modifiers;
        const char* held;
    } clicks[] = {
        {1, Ctrl, "Apple Banana / 0 1"},
        {3, Shift, "Banana Cherry Date / 1 2 3"},
        {2, Ctrl, "Banana Date / 1 3"},
        {0, 0, "Apple"},
        {2, Ctrl, "Apple Cherry / 0 2"},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.held);
        ASSERT_TRUE(edit->FocusFormField(0, option(click.option), click.modifiers));
        EXPECT_EQ(saved(edit, Path("copy.pdf")), click.held);
    }
    edit->CommitFormField();
    const std::string chosen = Path("chosen.pdf");
    ASSERT_TRUE(edit->SaveAs(chosen));
    registry->Close(multi);

    int exit = -1;
    // The exit code starts at -1 so that a program that never ran cannot pass for a clean check.
    RunTool("qpdf", {"--check", QString::fromStdString(chosen)}, &exit);
    EXPECT_EQ(exit, 0);
    const QImage poppler = DrawnByPoppler(chosen, Path("poppler"));
    ASSERT_FALSE(poppler.isNull());
    const long long reopened = OpenOk(chosen);
    const QImage ours = registry->GetView(reopened)->GetPage(0)->RenderImage(QSizeF(612, 792));
    for (const QImage* image : {&poppler, &ours}) {
        const auto band = [&](int i) { return Band(*image, right - 10, option(i).y()); };
        // Apple and Cherry are chosen and lie apart, so each must have its own band with a white
        // line between them.
        EXPECT_TRUE(band(0));
        EXPECT_FALSE(band(1));
        EXPECT_TRUE(band(2));
        EXPECT_FALSE(band(3));
    }
    // Reopened, the list goes on from the choices the file holds.
    auto again = registry->GetController(reopened);
    // Banana joins last but is saved between the others: the value follows the order of the
    // options, not of the clicks.
    ASSERT_TRUE(again->FocusFormField(0, option(1), Ctrl));
    EXPECT_EQ(saved(again, Path("again.pdf")), "Apple Banana Cherry / 0 1 2");
    registry->Close(reopened);
}

// Forms as real producers write them, each filled on every road (a text field typed in, a
// check box clicked, a combo and a list chosen from), saved and read back by other readers.
TEST_F(FormTest, FormsOfRealProducersAreFilledOnEveryRoad) {
    using Controller = std::shared_ptr<IDocumentController>;
    // A name the form does not have gives a point off the page, so the focus fails there and no
    // other field is hit by chance.
    const auto at = [](const std::map<std::string, QRectF>& boxes, const std::string& name) {
        const auto found = boxes.find(name);
        return found == boxes.end() ? QPointF(-1, -1) : found->second.center();
    };
    const struct {
        const char* field;
        // Focuses the field and, for the combo box and the list, chooses by index. The text for
        // "city" is typed afterwards by the loop, as Type belongs to the fixture.
        std::function<bool(const Controller&, const std::map<std::string, QRectF>&)> fill;
        std::string value;  // as the saved file holds it; empty: any but "Off"
    } roads[] = {
        {"city",
         [&](const Controller& c, const std::map<std::string, QRectF>& boxes) {
             return c->FocusFormField(0, at(boxes, "city"));
         },
         "Paris"},
        {"agree",
         [&](const Controller& c, const std::map<std::string, QRectF>& boxes) {
             return c->FocusFormField(0, at(boxes, "agree"));
         },
         ""},
        {"country",
         [&](const Controller& c, const std::map<std::string, QRectF>& boxes) {
             return c->FocusFormField(0, at(boxes, "country")) && c->ChooseFormFieldOption(1);
         },
         "France"},
        {"size",
         [&](const Controller& c, const std::map<std::string, QRectF>& boxes) {
             return c->FocusFormField(0, at(boxes, "size")) && c->ChooseFormFieldOption(2);
         },
         "Large"},
    };
    // Counts the producers that were really tested, since the loop skips those without a form and
    // would otherwise pass with none.
    int filled = 0;
    for (const Fx::Producer producer : Fx::kProducers) {
        const std::string made = Fx::ProducedForm(producer);
        if (made.empty())
            continue;  // a producer this fixture makes no form with
        SCOPED_TRACE(Fx::NameOf(producer));
        ++filled;
        // The widgets' boxes in PDF user space, by field name.
        std::map<std::string, QRectF> boxes;
        // The boxes are read with MuPDF itself, so the places to click do not depend on the engine
        // being tested.
        ASSERT_TRUE(Fx::WithPdf(made, [&](fz_context* ctx, pdf_document* doc) {
            pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Annots));
            for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
                pdf_obj* widget = pdf_array_get(ctx, annots, i);
                const fz_rect r = pdf_dict_get_rect(ctx, widget, PDF_NAME(Rect));
                boxes[pdf_dict_get_text_string(ctx, widget, PDF_NAME(T))] =
                    QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)).normalized();
            }
        }));
        // One box for each road. Fields that shared a name would fall together in the map and fail
        // here.
        ASSERT_EQ(boxes.size(), 4u);
        for (const auto& road : roads) {
            SCOPED_TRACE(road.field);
            const std::string source = Path("produced.pdf");
            // QFile::copy does not overwrite, so the file of the last road has to go first. Each
            // road starts from an unfilled copy.
            QFile::remove(QString::fromStdString(source));
            ASSERT_TRUE(QFile::copy(QString::fromStdString(made), QString::fromStdString(source)));
            const long long form = OpenOk(source);
            const Controller edit = registry->GetController(form);
            ASSERT_TRUE(road.fill(edit, boxes));
            if (std::string(road.field) == "city")
                Type("Paris", edit);
            edit->CommitFormField();
            const std::string saved = Path("filled.pdf");
            ASSERT_TRUE(edit->SaveAs(saved));
            registry->Close(form);

            const std::string value = Fx::ReadFieldValue(saved, road.field);
            // The name of a check box's "on" state differs between producers, so any value but
            // "Off" counts as checked.
            if (road.value.empty()) {
                EXPECT_TRUE(!value.empty() && value != "Off") << value;
            } else {
                EXPECT_EQ(value, road.value);
            }
            // Filling one field must leave the other three with the values the producer gave them.
            for (const auto& [other, box] : boxes) {
                if (other != road.field) {
                    EXPECT_EQ(Fx::ReadFieldValue(saved, other), Fx::ReadFieldValue(made, other)) << other;
                }
            }
            int exit = -1;
            const std::string check = RunTool("qpdf", {"--check", QString::fromStdString(saved)}, &exit);
            EXPECT_EQ(exit, 0) << check;
            // Every word of the page reads as before; poppler reads the field's new value instead
            // of the one it showed, and a check box's mark.
            const std::string shown = Fx::ReadFieldValue(made, road.field);
            // Drops the field's old and new values and anything without a word character, such as
            // a check mark. What remains must be the same words in the same order.
            const auto words = [&](const std::string& file) {
                std::vector<std::string> kept;
                for (const QString& word : QString::fromStdString(RunTool("pdftotext", {QString::fromStdString(file), "-"}))
                                               .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                    if (word.toStdString() != road.value && word.toStdString() != shown &&
                        word.contains(QRegularExpression("\\w")))
                        kept.push_back(word.toStdString());
                return kept;
            };
            EXPECT_EQ(words(saved), words(made));
            // Poppler draws the new value: the field's box looks otherwise than before (at twice
            // the size, so that a small check box has pixels enough).
            const QImage after = DrawnByPoppler(saved, Path("after"), 144),
                         before = DrawnByPoppler(made, Path("before"), 144);
            ASSERT_FALSE(after.isNull() || before.isNull());
            // At 144 dpi a point is two pixels. The box keeps PDF's upward y, so its bottom() is
            // the larger y and, taken from the image height, gives the first row.
            const QRectF box(boxes.at(road.field).topLeft() * 2, boxes.at(road.field).bottomRight() * 2);
            int changed = 0;
            // Two pixels are left out on each side, so that a redrawn border does not count as the
            // value being drawn.
            for (int y = static_cast<int>(after.height() - box.bottom()) + 2; y < after.height() - box.top() - 2; ++y)
                for (int x = static_cast<int>(box.left()) + 2; x < box.right() - 2; ++x)
                    changed += x >= 0 && y >= 0 && x < after.width() && y < after.height() &&
                               std::abs(qGray(after.pixel(x, y)) - qGray(before.pixel(x, y))) > 40;
            EXPECT_GT(changed, 10);
        }
    }
    EXPECT_GE(filled, 3) << "pdfTeX, groff and LibreOffice make forms here";
}

// Letters the appearance's standard font has no glyphs for in other readers (Greek here) come
// with the font program that draws them; the value stays as typed.
TEST_F(FormTest, SavedTextShowsEveryLetterInOtherReaders) {
    // The field's ink as poppler draws it from a saved copy, with the value given.
    const auto& name = Fx::FormPageWidgets()[0];
    // Select all comes before the paste, so each call replaces the earlier value. The commit ends
    // the session before the copy is written.
    const auto inkOf = [&](const std::wstring& value, const std::string& file) {
        EXPECT_TRUE(controller->FocusFormField(0, RightEnd("name")));
        EXPECT_TRUE(controller->FormFieldChar(1, Ctrl));
        controller->FormFieldPaste(value);
        controller->CommitFormField();
        EXPECT_TRUE(controller->SaveCopy(Path(file + ".pdf")));
        RunTool("pdftoppm", {"-r", "144", "-png", "-singlefile", "-f", "1", "-l", "1",
                             QString::fromStdString(Path(file + ".pdf")), QString::fromStdString(Path(file))});
        const QImage image(QString::fromStdString(Path(file + ".png")));
        EXPECT_FALSE(image.isNull());
        // Scale 2 matches the 144 dpi given to pdftoppm.
        return image.isNull() ? 0 : Ink(image, 2, name.left, name.bottom, name.right, name.top);
    };
    // The same text with a space where the Omega goes, so that the letter accounts for the added
    // ink. A reader that left the glyph out would give about the same count.
    const int without = inkOf(L"J\u00f6rg  mega", "space");
    EXPECT_GT(inkOf(L"J\u00f6rg \u03a9mega", "omega"), without + 40) << "the Omega is drawn";
    const std::string saved = Path("greek.pdf");
    ASSERT_TRUE(controller->SaveAs(saved));
    EXPECT_EQ(Fx::ReadFieldValue(saved, "name"), "J\u00f6rg \u03a9mega");
    const std::string text = RunTool("pdftotext", {QString::fromStdString(saved), "-"});
    EXPECT_NE(text.find("J\u00f6rg \u03a9mega"), std::string::npos) << text;
    // Every font that draws the Greek letter is embedded.
    const std::string fonts = RunTool("pdffonts", {QString::fromStdString(saved)});
    size_t custom = 0;
    // Looks at each font that pdffonts lists with the encoding "Custom". The 21 characters
    // compared are that column with its padding and the "yes" of the embedded column after it.
    for (size_t at = fonts.find("Custom"); at != std::string::npos; at = fonts.find("Custom", at + 1)) {
        ++custom;
        EXPECT_EQ(fonts.compare(at, 21, "Custom           yes "), 0) << fonts;
    }
    // The loop checks nothing when no such font is listed, so at least one is asked for.
    EXPECT_GE(custom, 1u) << fonts;
    int exit = -1;
    RunTool("qpdf", {"--check", QString::fromStdString(saved)}, &exit);
    EXPECT_EQ(exit, 0);
}

// A form that asks the viewer to draw its fields, as LibreOffice writes one: each widget has
// an empty appearance and the values are only in /V.
TEST_F(FormTest, FieldsTheFileAsksToDrawShowTheirValues) {
    // An empty marked-content section, which paints nothing. Ink in the fields can therefore only
    // come from the engine drawing the values itself.
    const std::string blank = "/Tx BMC\nEMC";
    const std::string path = Path("needs.pdf");
    // The objects are numbered 1 to 8 in this order. The value of "city" is a UTF-16 string with
    // its byte order mark, and the flag 131072 is bit 18, which makes the choice field a combo
    // box.
    ASSERT_TRUE(Fx::WriteBytes(path, Fx::RawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /NeedAppearances true "
        "/DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Tx /T (city) /DA (0 0 0 rg /Helv 12 Tf) "
        "/V <feff005a00fc0072006900630068> /Rect [50 700 250 720] /AP << /N 6 0 R >> >>",
        "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /FT /Ch /Ff 131072 /T (country) /DA (0 0 0 rg /Helv 12 Tf) "
        "/Opt [(Germany) (France)] /V (France) /Rect [50 650 250 670] /AP << /N 7 0 R >> >>",
        FormStream(blank),
        FormStream(blank),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    })));
    const long long needs = OpenOk(path);
    auto page = registry->GetView(needs)->GetPage(0);
    const QImage image = page->RenderImage(QSizeF(612, 792));
    EXPECT_GT(Ink(image, 1, 50, 700, 250, 720), 40) << "Z\u00fcrich";
    EXPECT_GT(Ink(image, 1, 50, 650, 250, 670), 40) << "France";

    // Being edited, the field shows what is typed.
    auto edit = registry->GetController(needs);
    // Two points inside the right edge of the box, so the caret stands after the last letter and
    // "x" is appended.
    ASSERT_TRUE(edit->FocusFormField(0, QPointF(248, 710)));
    Type("x", edit);
    edit->CommitFormField();
    const QImage typed = page->RenderImage(QSizeF(612, 792));
    // Compared with the ink before typing: the old letters must still be there with the new one
    // added.
    EXPECT_GT(Ink(typed, 1, 50, 700, 250, 720), Ink(image, 1, 50, 700, 250, 720));
    const std::string saved = Path("drawn.pdf");
    ASSERT_TRUE(edit->SaveAs(saved));
    EXPECT_EQ(Fx::ReadFieldValue(saved, "city"), "Z\u00fcrichx");
    const std::string text = RunTool("pdftotext", {QString::fromStdString(saved), "-"});
    // This field was never touched, yet its value must be in the page text of the saved file,
    // where poppler finds it.
    EXPECT_NE(text.find("France"), std::string::npos) << text;
    registry->Close(needs);
}

// A document that forbids filling in its form shows its fields as read-only and takes no
// typing; the owner of the document, or one that allows filling in, may.
TEST_F(FormTest, FormsOfProtectedDocumentsTakeNoInput) {
    // The levels are those of qpdf's --modify option; "form" is the least of them here that lets
    // fields be filled.
    const struct {
        const char* modify;
        bool fillable;
    } cases[] = {{"none", false}, {"form", true}, {"annotate", true}, {"all", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modify);
        const std::string locked = Path(std::string("locked-") + c.modify + ".pdf");
        int exit = -1;
        // The arguments after --encrypt are the user password, the owner password and the key
        // length, and "--" ends them.
        RunTool("qpdf", {"--encrypt", "", "owner", "256", QString("--modify=") + c.modify, "--",
                     QString::fromStdString(Path("form.pdf")), QString::fromStdString(locked)},
            &exit);
        ASSERT_EQ(exit, 0);
        const long long doc = OpenOk(locked);
        auto page = registry->GetView(doc)->GetPage(0);
        auto fill = registry->GetController(doc);
        // A locked text field answers 0, like one that is read-only by itself, so a view needs no
        // separate case for it.
        EXPECT_EQ(page->GetFormFieldType(Centre("name")), c.fillable ? 6 : 0);
        EXPECT_EQ(page->GetFormFieldType(Centre("agree")), c.fillable ? 2 : 0);
        EXPECT_EQ(fill->FocusFormField(0, RightEnd("name")), c.fillable);
        // Sent even when the focus was refused: without a session the stroke has to go nowhere,
        // and the value stays "abc".
        Type("q", fill);
        EXPECT_EQ(fill->FocusFormField(0, Centre("agree")), c.fillable);
        fill->CommitFormField();
        const std::string copy = Path("locked-copy.pdf");
        ASSERT_TRUE(fill->SaveCopy(copy));
        registry->Close(doc);
        EXPECT_EQ(Fx::ReadFieldValue(copy, "name"), c.fillable ? "abcq" : "abc");
    }
}

// All strokes between the focus and the end of the session form one undo step, not one step each.
TEST_F(FormTest, UndoTakesBackTheWholeSession) {
    auto undo = registry->GetUndoRedoController(id);
    ASSERT_TRUE(controller->FocusFormField(0, RightEnd("name")));
    Type("xyz");
    EXPECT_FALSE(undo->IsBlocked());
    QCoreApplication::sendPostedEvents();
    informer.events.clear();
    undo->Undo();  // ends the session first
    EXPECT_EQ(controller->GetFocusedFormFieldPage(), std::nullopt);
    EXPECT_EQ(Value("name"), "abc");
    // The value goes from "abcxyz" to "abc" in a single report, and page 1, which shows the same
    // field, is told once as well.
    EXPECT_EQ(Count("form"), 1);
    EXPECT_EQ(Count("content 1"), 1);
    // Three letters were typed and one Undo left nothing behind them.
    EXPECT_FALSE(undo->CanUndo());
    undo->Redo();
    EXPECT_EQ(Value("name"), "abcxyz");
}

// The column inside the widget with the most dark pixels, when it has a caret's height of them.
int DarkestColumn(const QImage& image, double scale, const Fx::FormWidget& w) {
    // Two pixels are left out on each side, so the widget's own border is not taken for a caret.
    const int y0 = static_cast<int>((Fx::kFormPageHeight - w.top) * scale) + 2;
    const int y1 = static_cast<int>((Fx::kFormPageHeight - w.bottom) * scale) - 2;
    int best = -1, bestCount = 0;
    for (int x = static_cast<int>(w.left * scale) + 2; x < static_cast<int>(w.right * scale) - 2; ++x) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            dark += qGray(image.pixel(x, y)) < 80;
        // Strictly greater, so of equally dark columns the leftmost wins.
        if (dark > bestCount) {
            bestCount = dark;
            best = x;
        }
    }
    // A column needs 10 points of dark pixels, 20 of them at scale 2. Anything shorter gives -1,
    // the answer for no caret.
    return bestCount >= static_cast<int>(10 * scale) ? best : -1;
}

TEST_F(FormTest, CaretIsDrawnOnScreenOnly) {
    // The field is empty, so before any typing there is no letter stem that could pass for a
    // caret.
    const auto& field = Fx::FormPageWidgets()[1];  // "notes", empty
    const double scale = 2;
    const QSizeF size(Fx::kFormPageWidth * scale, Fx::kFormPageHeight * scale);
    auto page = Page(0);
    EXPECT_EQ(DarkestColumn(page->RenderImage(size), scale, field), -1);
    ASSERT_TRUE(controller->FocusFormField(0, Centre("notes")));
    const int before = DarkestColumn(page->RenderImage(size), scale, field);
    EXPECT_GE(before, 0) << "a caret is drawn";
    Type("mm");
    const int after = DarkestColumn(page->RenderImage(size), scale, field);
    EXPECT_GT(after, before + 10);
    // The session is still open here: a print rendering leaves the caret out although the screen
    // shows it.
    EXPECT_EQ(DarkestColumn(page->RenderImage(size, ViewType::Print), scale, field), -1);
    controller->CommitFormField();
    EXPECT_EQ(DarkestColumn(page->RenderImage(size), scale, field), -1);

    // In a password field the caret follows the stars drawn, not the hidden text.
    ASSERT_TRUE(controller->FocusFormField(0, RightEnd("secret")));
    const double star = 0.389 * 12;  // Helvetica's '*' at 12 points
    // The field holds "pw", so two stars of 4.668 points stand 2 points inside the left edge and
    // the caret comes about 11.3 points from it. Following the hidden letters would put it
    // elsewhere.
    const double caret = Fx::FormPageWidgets()[2].left + 2 + 2 * star;
    EXPECT_NEAR(DarkestColumn(page->RenderImage(size), scale, Fx::FormPageWidgets()[2]), caret * scale, 3);
}

TEST_F(FormTest, SavedValuesReopenWithAppearances) {
    const std::string untouched = Path("untouched.pdf");
    ASSERT_TRUE(controller->SaveCopy(untouched));
    // No field was edited, and still the password's appearance has one star for each of its two
    // characters.
    EXPECT_NE(Fx::ReadAppearance(untouched, "secret").find("(**)"), std::string::npos);
    // Each new focus ends the session before it and keeps what was typed, so no commit is needed
    // between the fields.
    ASSERT_TRUE(controller->FocusFormField(0, RightEnd("name")));
    Type("d");
    ASSERT_TRUE(controller->FocusFormField(0, Centre("amount")));
    Type("12x");
    ASSERT_TRUE(controller->FocusFormField(0, Centre("secret")));
    Type("Q");
    ASSERT_TRUE(controller->FocusFormField(0, Centre("agree")));
    const std::string saved = Path("saved.pdf");
    ASSERT_TRUE(controller->SaveAs(saved));
    EXPECT_EQ(controller->GetFocusedFormFieldPage(), std::nullopt) << "saving ends the editing";
    EXPECT_EQ(Fx::ReadFieldValue(saved, "name"), "abcd");
    EXPECT_EQ(Fx::ReadFieldValue(saved, "amount"), "12x");
    EXPECT_EQ(Fx::ReadFieldValue(saved, "agree"), "Yes");
    EXPECT_EQ(Fx::ReadFieldValue(saved, "secret"), "pwQ");
    const std::string hidden = Fx::ReadAppearance(saved, "secret");
    EXPECT_EQ(hidden.find("pw"), std::string::npos) << "a password is drawn as stars";
    EXPECT_NE(hidden.find("(***)"), std::string::npos);
    // The appearance has to hold the new text as well as /V, since other readers draw the
    // appearance.
    EXPECT_NE(Fx::ReadAppearance(saved, "name").find("(abcd)"), std::string::npos);
    EXPECT_NE(Fx::ReadAppearance(saved, "amount").find("(12x)"), std::string::npos);

    // Drawn from the saved appearance: the longer value covers more of the field.
    auto inkIn = [&](const std::string& file) {
        const long long reopened = OpenOk(file);
        const QImage image = registry->GetView(reopened)->GetPage(0)->RenderImage(QSizeF(612, 792));
        const auto& w = Fx::FormPageWidgets()[0];
        int dark = 0;
        for (int y = static_cast<int>(792 - w.top); y < static_cast<int>(792 - w.bottom); ++y)
            for (int x = static_cast<int>(w.left); x < static_cast<int>(w.right); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        registry->Close(reopened);
        return dark;
    };
    EXPECT_GT(inkIn(saved), inkIn(Path("form.pdf")));
}

// The form has two pages, so the copies take pages 0 to 1 and 2 to 3. Both bring a field called
// "name", and fields of one name would share one value.
TEST_F(FormTest, ImportedFormsAreFilledApart) {
    const long long target = registry->Create();
    registry->ImportAllPages(id, target, 0);
    registry->ImportAllPages(id, target, 2);
    auto into = registry->GetController(target);
    ASSERT_TRUE(into->FocusFormField(0, RightEnd("name")));
    Type("1", into);
    ASSERT_TRUE(into->FocusFormField(2, RightEnd("name")));
    Type("2", into);
    into->CommitFormField();
    const std::string saved = Path("imported.pdf");
    ASSERT_TRUE(into->SaveAs(saved));
    const auto names = Fx::ListFieldNames(saved);
    ASSERT_EQ(std::count(names.begin(), names.end(), "name"), 1);
    // Finds the second copy's field by its beginning, as only the fact of a new name matters and
    // not its exact form.
    const auto renamed = std::find_if(names.begin(), names.end(),
                                      [](const std::string& n) { return n != "name" && n.rfind("name", 0) == 0; });
    ASSERT_NE(renamed, names.end());
    EXPECT_EQ(Fx::ReadFieldValue(saved, "name"), "abc1");
    EXPECT_EQ(Fx::ReadFieldValue(saved, *renamed), "abc2");
    // Eleven fields in each copy, the two radio buttons counting as the one field "choice".
    EXPECT_EQ(names.size(), 2 * 11u);
}

// Asks only that every call returns and that type and focus agree. What a broken field accepts is
// left open.
TEST_F(FormTest, MalformedFormsAnswerNeutrally) {
    ASSERT_TRUE(Fx::WriteMalformedFormPdf(Path("bad.pdf")));
    const long long bad = OpenOk(Path("bad.pdf"));
    auto page = registry->GetView(bad)->GetPage(0);
    auto c = registry->GetController(bad);
    for (const auto& w : Fx::MalformedFormWidgets()) {
        SCOPED_TRACE(w.name);
        const QPointF centre((w.left + w.right) / 2, (w.bottom + w.top) / 2);
        const int type = page->GetFormFieldType(centre);
        EXPECT_GE(type, -1);
        // Types -1 and 0 stand for no field and for one that cannot be filled, so neither may take
        // the focus.
        if (type <= 0) {
            EXPECT_FALSE(c->FocusFormField(0, centre));
        }
        // Focused again without looking at the answer, so that keys, characters and the commit
        // also run when there is no session.
        c->FocusFormField(0, centre);
        Send({Typed('a'), kDown, kBackspace}, c);
        c->FormFieldChar('b', 0);
        c->CommitFormField();
    }
    EXPECT_EQ(page->GetFormFieldType(QPointF(100, 710)), 0) << "a widget without a field";
    EXPECT_FALSE(page->RenderImage(QSizeF(306, 396)).isNull());
}

// The typed text is kept when another edit ends the session, and it becomes an undo step of its
// own before that edit's.
TEST_F(FormTest, OtherEditsEndTheEditing) {
    ASSERT_TRUE(controller->FocusFormField(1, RightEnd("name")));
    Type("q");
    controller->RotatePage(0, Rotation90);
    EXPECT_EQ(controller->GetFocusedFormFieldPage(), std::nullopt);
    ASSERT_TRUE(controller->FocusFormField(1, RightEnd("name")));
    // Deletes the very page that holds the focused field. "name" lives on through its widget on
    // page 0, so its value can still be read.
    controller->DeletePages({1});
    EXPECT_EQ(controller->GetFocusedFormFieldPage(), std::nullopt);
    EXPECT_FALSE(controller->FormFieldChar('x', 0));
    EXPECT_EQ(Value("name"), "abcq");
    auto undo = registry->GetUndoRedoController(id);
    // The steps are typing, rotation, deletion. The second focus had nothing typed in it and adds
    // none, so two undos reach the typed text and the third takes it back.
    undo->Undo();
    undo->Undo();
    EXPECT_EQ(Value("name"), "abcq") << "the rotation and the deletion were the two last steps";
    undo->Undo();
    EXPECT_EQ(Value("name"), "abc");
}

// The page and the controller are held beyond the close, as a view might, and must answer as if
// there were no field.
TEST_F(FormTest, ClosedDocumentsAnswerEmpty) {
    ASSERT_TRUE(controller->FocusFormField(0, RightEnd("name")));
    Type("q");
    auto page = Page(0);
    registry->Close(id);
    EXPECT_EQ(page->GetFormFieldType(Centre("name")), -1);
    EXPECT_EQ(controller->GetFocusedFormFieldPage(), std::nullopt);
    EXPECT_FALSE(controller->FormFieldChar('x', 0));
    EXPECT_FALSE(controller->FocusFormField(0, Centre("name")));
    // Reports posted before the close may still be waiting, so they are delivered here before the
    // thread flag is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(informer.wrongThread);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
