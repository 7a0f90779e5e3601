// Text edits on documents of real producers, saved and read back by readers that are not ours:
// every line an edit did not touch reads as before, the touched line as typed, the file checks
// clean and keeps its fonts.
#include "EngineTestSupport.h"
#include "TextRunSupport.h"

#include <Pagiron/Core/TextModel.h>

#include <FontsProvider/SystemFonts.h>

#include <TestSupport/ProducedPdfs.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <set>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;

// Runs a tool to its end, waiting at most two minutes, and returns its standard output read as
// UTF-8. The exit code goes to status when the caller passes one, and a crash is reported there as
// -1, so it cannot be mistaken for a clean exit of 0.
QString Run(const QString& program, const QStringList& arguments, int* status = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// ---- What the producers are given ----------------------------------------------------------

const char kLibreOffice[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'"/></office:font-face-decls>
<office:automatic-styles>
<style:style style:name="H" style:family="paragraph"><style:text-properties style:font-name="DejaVu Sans" fo:font-size="20pt" fo:font-weight="bold"/></style:style>
<style:style style:name="B" style:family="paragraph"><style:text-properties style:font-name="DejaVu Sans" fo:font-size="14pt"/></style:style>
<style:style style:name="T" style:family="paragraph"><style:paragraph-properties fo:line-height="70%"/><style:text-properties style:font-name="DejaVu Sans" fo:font-size="14pt"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p text:style-name="H">Heading One</text:p>
<text:p text:style-name="B">Café naïve façade über Straße.</text:p>
<text:p text:style-name="B">Ελληνικά: Καλημέρα κόσμε.</text:p>
<text:p text:style-name="B">Русский текст: Привет мир.</text:p>
<text:p text:style-name="T">Second page follows here as plain text for checking.</text:p>
<text:p text:style-name="H">Heading Two</text:p>
<text:p text:style-name="B">One more line at the end.</text:p>
</office:text></office:body></office:document>
)";

const char kManPage[] = R"(.TH DEMO 1 "2024" "demo" "Demo Manual"
.SH NAME
demo \- a small page for checking edits
.SH SYNOPSIS
.B demo
[options] [command_string | file]
.SH DESCRIPTION
Demo is Copyright (C) by the makers of this page.
.SH OPTIONS
.TP
.B \-c
Commands are read from the first argument.
)";

// \pdfoutput=1 makes the engine write PDF rather than DVI, and \nopagenumbers keeps a page number
// from showing up as one more line of text. Each sentence is its own unindented paragraph, short
// enough for the five inch width, so it reads back as one line.
const char kTex[] = R"(\pdfoutput=1
\nopagenumbers
\hsize=5in
\noindent First line of the plain TeX page.\par
\noindent Second line with different words.\par
\noindent Third line, the last one.\par
\bye
)";

// The third line is set in another family than the first two, so the rows that edit "Cairo line
// one" and then "Third line" cross from one font to another within the page.
const char kSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200">
<text x="20" y="40" font-family="DejaVu Sans" font-size="16">Cairo line one here.</text>
<text x="20" y="80" font-family="DejaVu Sans" font-size="16">Second cairo line.</text>
<text x="20" y="120" font-family="Liberation Serif" font-size="16">Third line in serif.</text>
</svg>
)";

// The producer's PDF of this test's page.
std::string Produced(Producer producer) {
    // No default case, so a compiler that warns about unhandled enum values can point here when a
    // producer is added.
    switch (producer) {
    case Producer::LibreOffice: return ProducedPdf(producer, {kLibreOffice});
    case Producer::Groff: return ProducedPdf(producer, {kManPage});
    case Producer::PdfTeX: return ProducedPdf(producer, {kTex});
    case Producer::Cairo: return ProducedPdf(producer, {kSvg});
    }
    // An empty string makes the test skip its row instead of failing it.
    return {};
}

// ---- What other readers see ----------------------------------------------------------------

std::vector<std::string> Lines(const std::string& pdf) {
    std::vector<std::string> lines;
    // The "-" sends pdftotext's result to standard output. Trimming removes indents and also the
    // form feed that starts a new page, since it counts as white space; otherwise the first line
    // of a second page would differ from the same line on a first page. Blank lines are dropped,
    // so vertical spacing does not matter to the comparison, but the order of the lines does.
    for (const QString& line : Run("pdftotext", {QString::fromStdString(pdf), "-"}).split('\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed != "\f")
            lines.push_back(trimmed.toStdString());
    }
    return lines;
}

// One row of the pdffonts table. Rows sort by name and then type; the two flags take no part in
// the order.
struct FontRow {
    std::string name, type;
    bool embedded = false, subset = false;
    bool operator<(const FontRow& o) const { return std::tie(name, type) < std::tie(o.name, o.type); }
};

std::vector<FontRow> Fonts(const std::string& pdf) {
    std::vector<FontRow> rows;
    const QStringList lines = Run("pdffonts", {QString::fromStdString(pdf)}).split('\n');
    // Names may hold spaces: the name is the column before the header's "type".
    const int nameWidth = lines.isEmpty() ? -1 : lines[0].indexOf(" type");
    // The first two lines are the header and its dashes, so the fonts start at index 2. A line
    // with fewer than seven cells, such as the empty one after the last line break, is skipped,
    // which also keeps the counting from the end below within the list.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(' ', Qt::SkipEmptyParts);
        if (cells.size() < 7 || nameWidth <= 0)
            continue;
        // name, type (one or two words), encoding, emb, sub, uni, object, generation
        FontRow row;
        row.name = lines[i].left(nameWidth).trimmed().toStdString();
        // Just the first word of the type is kept, so "CID TrueType" becomes "CID" and "Type 1"
        // becomes "Type".
        row.type = lines[i].mid(nameWidth).split(' ', Qt::SkipEmptyParts).value(0).toStdString();
        // Counted from the end because a type of two words shifts the cells counted from the
        // front. With the last five cells "yes yes no 12 0", size - 5 is the embedded flag, size -
        // 4 the subset flag and size - 3 the Unicode one, followed by object and generation.
        row.embedded = cells[cells.size() - 5] == "yes";
        row.subset = cells[cells.size() - 4] == "yes";
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Passes on exit code 0 alone. qpdf also ends with a nonzero code when it finds mere warnings, so
// a file that could be read but needed repair fails here as well. The report is filled in either
// case, for the failure message.
bool QpdfChecks(const std::string& pdf, std::string* report) {
    int status = -1;
    *report = Run("qpdf", {"--check", QString::fromStdString(pdf)}, &status).toStdString();
    return status == 0;
}

// ---- The roads -----------------------------------------------------------------------------

class Editor {
public:
    // Works on the first page of the open document. The page is fetched through the view member,
    // so the view has to be initialised before it.
    Editor(Core::DocumentRegistry& registry, long long id)
        : view(registry.GetView(id)), controller(registry.GetController(id)),
          undo(registry.GetUndoRedoController(id)), page(view->GetPage(0)) {}

    // The box of the line of the page's text that holds the words.
    std::optional<Box> LineBox(const std::string& words) {
        // The provider is asked for afresh on each call, so after an edit the search runs on the
        // page's text of that moment and not on a copy taken when the editor was built.
        auto text = page->GetTextProvider();
        const int count = text->GetSymbolCount();
        // The end index is inclusive, so a page without symbols is handled apart; count - 1 would
        // be -1 there.
        const std::wstring all = count ? text->GetText(0, count - 1) : std::wstring();
        const std::wstring wanted = QString::fromStdString(words).toStdWString();
        const size_t at = all.find(wanted);
        if (at == std::wstring::npos)
            return std::nullopt;
        // The box starts inside out, so the first symbol sets all four sides and later ones can
        // only widen it. Top takes the maximum and bottom the minimum because y grows upwards on
        // the page. The result spans the wanted words, not the rest of their line.
        Box box{INFINITY, -INFINITY, -INFINITY, INFINITY};
        // Uses a position in the string as a symbol index, which relies on the text holding one
        // wide character per symbol. The first match on the page wins, so the words in a row must
        // not occur earlier in another line.
        for (size_t i = at; i < at + wanted.size(); ++i) {
            const Box b = text->GetSymbol(static_cast<int>(i)).box;
            box.left = std::min(box.left, b.left);
            box.right = std::max(box.right, b.right);
            box.top = std::max(box.top, b.top);
            box.bottom = std::min(box.bottom, b.bottom);
        }
        return box;
    }

    // What a click on the line does: reads the run under the point and takes it off the page.
    // share: where across the line's height, from its bottom.
    std::shared_ptr<Core::TextModel> Click(const std::string& words, double share = 0.5) {
        // On success the undo block opened here stays open, and the caller must end it by passing
        // the model to Leave. On each path that returns null no block is left open: either none
        // was begun yet or it is closed before returning.
        const auto box = LineBox(words);
        if (!box)
            return nullptr;
        // The point is in the middle of the words across, and share of the way up. For a box from
        // y 100 to 110, share 0.5 gives 105 and share 0.8 gives 108.
        const QPointF point((box->left + box->right) / 2, box->bottom + share * (box->top - box->bottom));
        const TextIds ids = page->GetTextIdsAt(point);
        auto model = std::dynamic_pointer_cast<Core::TextModel>(page->GetTextModel(ids));
        if (!model || model->GetGlyphCount() == 0)
            return nullptr;
        // The bounds are read while the run is still on the page, since the removal below needs
        // them to tell what to take off.
        const auto [bounds, source] = page->GetTextBounds(ids);
        // Begun before the removal, so that taking the run off and writing it back in Leave form
        // one undo step. Begun later, a single Undo would bring back just part of the edit.
        undo->BeginBlock();
        if (!controller->RemoveTextObject(0, *model, bounds, source)) {
            undo->EndBlock(true);
            return nullptr;
        }
        return model;
    }

    // Typing at the end, in the font of the last glyph, as the text editor does; or before the
    // glyph at `at`, in its font.
    static void Type(Core::TextModel& model, const std::wstring& typed, size_t at = std::wstring::npos) {
        // The default npos is larger than any count, so it means the end. The model must hold at
        // least one glyph, because the font is copied from a neighbour; Click returns null for an
        // empty model.
        const bool atEnd = at >= model.GetGlyphCount();
        const IGlyphModel* beside = model.GetGlyphModel(atEnd ? model.GetGlyphCount() - 1 : at);
        size_t next = atEnd ? model.GetGlyphCount() : at;
        // Typing "Ωx" at 2 puts the letters at 2 and 3 and moves the old glyph 2 to 4. Font,
        // style, size and colour are copied, but no position is set here.
        for (wchar_t c : typed) {
            Core::GlyphModel glyph;
            glyph.SetFontFamily(beside->GetFontFamily());
            glyph.SetFontStyle(beside->GetFontStyle());
            glyph.SetFontSize(beside->GetFontSize());
            glyph.SetColor(beside->GetColor());
            glyph.SetCharacter(c);
            model.AddGlyph(next, std::move(glyph));
            // The neighbour is fetched again after the insert, so no pointer into the model is
            // kept across a change to it. From the second letter on, the source is the letter just
            // typed, which carries the same font.
            beside = model.GetGlyphModel(next++);
        }
    }

    // A new run as the Text tool makes it, in its own undo step.
    bool Add(const std::wstring& chars, const std::string& family, double size, double x, double y) {
        const Core::TextModel model = LaidOutRun(chars, family, size, x, y);
        // Nothing is taken off the page on this road, so the block that Leave ends has to be
        // opened here instead of in Click.
        undo->BeginBlock();
        return Leave(model);
    }

    // Leaving the line writes the run back and ends the edit's undo step.
    bool Leave(const Core::TextModel& model) {
        // Zero from AddText counts as failure. The block is ended before the result is returned,
        // so a failed write does not leave it open for the next edit.
        const bool written = controller->AddText(0, model) != 0;
        undo->EndBlock(true);
        return written;
    }

    // Members are initialised in the order they are declared, whatever the constructor's list
    // says. The view must stay above the page, which is obtained from it.
    std::shared_ptr<IDocumentView> view;
    std::shared_ptr<IDocumentController> controller;
    std::shared_ptr<IUndoRedoController> undo;
    std::shared_ptr<IPageView> page;
};

// The line field is a search key and can be a part of the line, while expect replaces the whole
// line and must be spelled out in full. On the Text tool road the typed letters go before the key
// instead of at the end. Roads that type nothing leave typed and expect empty.
struct Edit {
    std::string line;     // words of the line the road edits
    std::wstring typed;   // appended to it
    std::string expect;   // the line as pdftotext then reads it
};

// The first three roads must not bring a new font into the file; the others set newFont in the
// test and may add one. A new road needs a case in the test's switch, which has no default:
// without it the file would be saved unedited.
enum class Road {
    ClickAndLeave,  // a click on a line and a click away, nothing typed
    ClickHighAndLeave,  // the same, high in the line, where the box of the line above reaches
    EditAndLeave,   // letters the line's font has
    EditNewLetters, // letters it lacks
    EditUndoEditAnother,  // the same letters again once the first edit is undone
    EditUndoRedoEditAnother,
    EditUndoSaveRedo,  // a save between the undo and the redo
    EditTwoLines,   // letters the page lacks in one line, then those and others in another
    EditTwoLinesUndo,  // the same, the second edit undone
    AddText,        // the Text tool's new run, in an added font, on a free place of the page
    TextToolOnALine,  // the Text tool pressed high on a line's words: typed in there, before them
};

// The name becomes part of the test's name, so it must be unique among the rows and hold no spaces
// or punctuation. Roads that edit one line leave second empty.
struct Row {
    const char* name;
    Producer producer;
    Road road;
    Edit first;
    Edit second;  // EditUndo…EditAnother: the same letters, so the same subset font again;
                  // EditTwoLines: more letters of the same added face
};

class TextRoundTripTest : public EngineTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        // The test body builds its Editor on this registry, so it has to exist before the body
        // runs. The factory handed in is the source of faces for letters the page's own fonts
        // lack.
        registry = std::make_unique<Core::DocumentRegistry>(std::make_shared<Fonts::LazySystemFontProviderFactory>());
    }
};

// The original's lines, with the edited ones replaced by what they now read.
std::vector<std::string> Expected(std::vector<std::string> lines, const std::vector<Edit>& edits) {
    // Each edit replaces the first line that holds its words: "Straße" turns the whole French and
    // German line into the one ending in " Ωx". If no line holds them the list stays as it was,
    // and the comparison in the test then shows the difference.
    for (const Edit& e : edits) {
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.find(e.line) != std::string::npos; });
        if (it != lines.end())
            *it = e.expect;
    }
    return lines;
}

TEST_P(TextRoundTripTest, SavedFileHoldsTheOriginalAndTheEdit) {
    const Row& row = GetParam();
    const std::string original = Produced(row.producer);
    if (original.empty())
        GTEST_SKIP() << NameOf(row.producer) << " is not installed";
    const std::vector<std::string> before = Lines(original);
    const std::vector<FontRow> fontsBefore = Fonts(original);
    // Guards against a hollow pass: if pdftotext gave nothing for the original, two empty lists
    // could compare equal.
    ASSERT_FALSE(before.empty());

    const std::string saved = Path("saved.pdf");
    const long long id = OpenOk(original);
    Editor editor(*registry, id);
    // Holds the edits that should be visible in the saved file. Where nothing is pushed, the text
    // must read exactly as in the original.
    std::vector<Edit> edits;
    bool newFont = false;
    switch (row.road) {
    case Road::ClickAndLeave:
    case Road::ClickHighAndLeave: {
        // At 0.8 of the height the point may also lie in the box of the line above, notably on the
        // LibreOffice page, whose "Second page" paragraph has a line height of 70%. The check
        // below makes sure that the run picked is the one aimed at.
        auto model = editor.Click(row.first.line, row.road == Road::ClickHighAndLeave ? 0.8 : 0.5);
        ASSERT_TRUE(model) << "no run at " << row.first.line;
        EXPECT_NE(QString::fromStdWString(model->GetSrcText()).toStdString().find(row.first.line), std::string::npos)
            << "the click read another line: " << QString::fromStdWString(model->GetSrcText()).toStdString();
        // The model goes back unchanged, so this covers taking a run off the page and writing it
        // again without an edit.
        ASSERT_TRUE(editor.Leave(*model));
        break;
    }
    case Road::EditAndLeave:
    case Road::EditNewLetters: {
        auto model = editor.Click(row.first.line);
        ASSERT_TRUE(model) << "no run at " << row.first.line;
        Editor::Type(*model, row.first.typed);
        ASSERT_TRUE(editor.Leave(*model));
        edits.push_back(row.first);
        // Both roads run the same steps and differ in what is allowed: letters the line's font has
        // must not add a font to the file.
        newFont = row.road == Road::EditNewLetters;
        break;
    }
    case Road::EditUndoEditAnother:
    case Road::EditUndoRedoEditAnother: {
        auto model = editor.Click(row.first.line);
        ASSERT_TRUE(model);
        Editor::Type(*model, row.first.typed);
        ASSERT_TRUE(editor.Leave(*model));
        // Takes back removal and writing together, as both lie in the block from Click to Leave.
        // Without a redo the first edit is not pushed to edits, so its line must read as it did
        // before.
        editor.undo->Undo();
        if (row.road == Road::EditUndoRedoEditAnother) {
            editor.undo->Redo();
            // On the redo road the document is saved once before the second edit, so that edit and
            // the final save work on a document already written out.
            ASSERT_TRUE(editor.controller->SaveAs(Path("between.pdf")));
            edits.push_back(row.first);
        }
        auto another = editor.Click(row.second.line);
        ASSERT_TRUE(another) << "no run at " << row.second.line;
        Editor::Type(*another, row.second.typed);
        ASSERT_TRUE(editor.Leave(*another));
        edits.push_back(row.second);
        newFont = true;
        break;
    }
    case Road::EditTwoLines:
    case Road::EditTwoLinesUndo:
        // The second click reads the page as the first edit left it, with the added font already
        // there. Its letters " ΩΨ" share Ω with the first " Ωx" and bring Ψ as a new one, so the
        // added face has to grow rather than be added twice.
        for (const Edit& e : {row.first, row.second}) {
            auto model = editor.Click(e.line);
            ASSERT_TRUE(model) << "no run at " << e.line;
            Editor::Type(*model, e.typed);
            ASSERT_TRUE(editor.Leave(*model));
            edits.push_back(e);
        }
        if (row.road == Road::EditTwoLinesUndo) {
            // Undone, the second edit takes its widened font back: the first line still reads as typed.
            editor.undo->Undo();
            // The second line must now read as in the original, which is why the rows of this road
            // leave its expect empty.
            edits.pop_back();
        }
        newFont = true;
        break;
    case Road::EditUndoSaveRedo: {
        auto model = editor.Click(row.first.line);
        ASSERT_TRUE(model);
        Editor::Type(*model, row.first.typed);
        ASSERT_TRUE(editor.Leave(*model));
        editor.undo->Undo();
        ASSERT_TRUE(editor.controller->SaveAs(Path("between.pdf")));
        // The file saved in the undone state must show no trace of the edit. The redo that follows
        // then has to bring back the text and its font although a save came in between.
        EXPECT_EQ(Lines(Path("between.pdf")), before);
        editor.undo->Redo();
        edits.push_back(row.first);
        newFont = true;
        break;
    }
    case Road::AddText:
        // No line is clicked and nothing goes into edits; the new line is looked for separately
        // after the save.
        ASSERT_TRUE(editor.Add(row.first.typed, "DejaVu Sans", 10, 20, 20));
        newFont = true;
        break;
    case Road::TextToolOnALine: {
        auto model = editor.Click(row.first.line, 0.8);
        ASSERT_TRUE(model) << "no run at " << row.first.line;
        const std::wstring read = model->GetSrcText();
        // The run can begin before the wanted words, so their place is searched in the model's own
        // text. In a run that starts with "Second page follows", the word "follows" is at 12, and
        // the letters go in front of that glyph.
        const size_t at = read.find(QString::fromStdString(row.first.line).toStdWString());
        ASSERT_NE(at, std::wstring::npos) << "the press read another line: " << QString::fromStdWString(read).toStdString();
        Editor::Type(*model, row.first.typed, at);
        ASSERT_TRUE(editor.Leave(*model));
        edits.push_back(row.first);
        newFont = true;
        break;
    }
    }
    ASSERT_TRUE(editor.controller->SaveAs(saved));

    std::string report;
    EXPECT_TRUE(QpdfChecks(saved, &report)) << report;
    std::vector<std::string> after = Lines(saved);
    if (row.road == Road::AddText) {
        // The added line once, wherever the reader orders it, and the page's own lines as they were.
        const auto added = std::find(after.begin(), after.end(), row.first.expect);
        ASSERT_NE(added, after.end()) << "the added text is not read";
        // Takes out one occurrence. Had the text been written twice, the second would remain and
        // fail the comparison below.
        after.erase(added);
    }
    EXPECT_EQ(after, Expected(before, edits));
    // The fonts of the page stay; one added for letters the page's fonts lack is a subset.
    const std::vector<FontRow> fontsAfter = Fonts(saved);
    // Names are compared with their subset tag, so an original font written back under another tag
    // would count as gone.
    for (const FontRow& f : fontsBefore)
        EXPECT_TRUE(std::any_of(fontsAfter.begin(), fontsAfter.end(), [&](const FontRow& a) { return a.name == f.name; }))
            << f.name << " is gone";
    // A face added once serves every later edit of the page.
    std::set<std::string> addedFaces;
    for (const FontRow& f : fontsAfter) {
        // Fonts the original already had are passed over; what remains was added by the edits.
        if (std::any_of(fontsBefore.begin(), fontsBefore.end(), [&](const FontRow& b) { return b.name == f.name; }))
            continue;
        EXPECT_TRUE(newFont) << f.name << " was added";
        EXPECT_TRUE(f.embedded && f.subset) << f.name << " is embedded whole";
        // Compares faces without the subset tag: for "ABCDEF+DejaVuSans" the plus is at 6 and the
        // name is taken from 7. Without a plus, npos + 1 wraps to 0 and the whole name is used.
        // The insert reports false for a face seen before, so two subsets of one face fail.
        EXPECT_TRUE(addedFaces.insert(f.name.substr(f.name.find('+') + 1)).second) << f.name << " is added again";
    }
    // Limits growth to less than 40000 bytes over the original, which leaves room for a small
    // subset and the rewritten runs.
    EXPECT_LT(QFileInfo(QString::fromStdString(saved)).size(), QFileInfo(QString::fromStdString(original)).size() + 40000);
}

// Typed text mostly starts with a space so that the reader sees a word of its own after the line;
// on the Text tool road it has none and joins the next word, as in "Ωxfollows". The keys must
// match the page sources above, and expect must match what pdftotext prints. Not every producer
// runs every road.
const Row kRows[] = {
    {"LibreOfficeClickAndLeave", Producer::LibreOffice, Road::ClickAndLeave, {"Привет", L"", ""}, {}},
    {"LibreOfficeClickHighAndLeave", Producer::LibreOffice, Road::ClickHighAndLeave, {"Second page", L"", ""}, {}},
    {"LibreOfficeEditAndLeave", Producer::LibreOffice, Road::EditAndLeave,
     {"Привет", L" мир", "Русский текст: Привет мир. мир"}, {}},
    {"LibreOfficeEditNewLetters", Producer::LibreOffice, Road::EditNewLetters,
     {"Straße", L" Ωx", "Café naïve façade über Straße. Ωx"}, {}},
    {"LibreOfficeEditUndoRedoEditAnother", Producer::LibreOffice, Road::EditUndoRedoEditAnother,
     {"Heading One", L" Ωx", "Heading One Ωx"}, {"One more line", L" Ωx", "One more line at the end. Ωx"}},
    {"LibreOfficeEditUndoEditAnother", Producer::LibreOffice, Road::EditUndoEditAnother,
     {"Heading One", L" Ωx", "Heading One Ωx"}, {"One more line", L" Ωx", "One more line at the end. Ωx"}},
    {"LibreOfficeEditUndoSaveRedo", Producer::LibreOffice, Road::EditUndoSaveRedo,
     {"Heading One", L" Ωx", "Heading One Ωx"}, {}},
    {"GroffClickAndLeave", Producer::Groff, Road::ClickAndLeave, {"command_string", L"", ""}, {}},
    {"GroffClickHighAndLeave", Producer::Groff, Road::ClickHighAndLeave, {"Copyright", L"", ""}, {}},
    {"GroffEditAndLeave", Producer::Groff, Road::EditAndLeave,
     {"Copyright", L" page", "Demo is Copyright (C) by the makers of this page. page"}, {}},
    {"GroffEditNewLetters", Producer::Groff, Road::EditNewLetters,
     {"Copyright", L" Ωx", "Demo is Copyright (C) by the makers of this page. Ωx"}, {}},
    {"GroffEditUndoRedoEditAnother", Producer::Groff, Road::EditUndoRedoEditAnother,
     {"Copyright", L" Ωx", "Demo is Copyright (C) by the makers of this page. Ωx"},
     {"Commands are", L" Ωx", "Commands are read from the first argument. Ωx"}},
    {"GroffEditUndoEditAnother", Producer::Groff, Road::EditUndoEditAnother,
     {"Copyright", L" Ωx", "Demo is Copyright (C) by the makers of this page. Ωx"},
     {"Commands are", L" Ωx", "Commands are read from the first argument. Ωx"}},
    {"GroffEditUndoSaveRedo", Producer::Groff, Road::EditUndoSaveRedo,
     {"Copyright", L" Ωx", "Demo is Copyright (C) by the makers of this page. Ωx"}, {}},
    {"PdfTexClickAndLeave", Producer::PdfTeX, Road::ClickAndLeave, {"different", L"", ""}, {}},
    {"PdfTexClickHighAndLeave", Producer::PdfTeX, Road::ClickHighAndLeave, {"Third line", L"", ""}, {}},
    {"PdfTexEditAndLeave", Producer::PdfTeX, Road::EditAndLeave,
     {"different", L" line", "Second line with different words. line"}, {}},
    {"PdfTexEditNewLetters", Producer::PdfTeX, Road::EditNewLetters,
     {"different", L" Ωx", "Second line with different words. Ωx"}, {}},
    {"PdfTexEditUndoRedoEditAnother", Producer::PdfTeX, Road::EditUndoRedoEditAnother,
     {"First line", L" Ωx", "First line of the plain TeX page. Ωx"},
     {"Third line", L" Ωx", "Third line, the last one. Ωx"}},
    {"PdfTexEditUndoEditAnother", Producer::PdfTeX, Road::EditUndoEditAnother,
     {"First line", L" Ωx", "First line of the plain TeX page. Ωx"},
     {"Third line", L" Ωx", "Third line, the last one. Ωx"}},
    {"CairoClickAndLeave", Producer::Cairo, Road::ClickAndLeave, {"Second cairo", L"", ""}, {}},
    {"CairoClickHighAndLeave", Producer::Cairo, Road::ClickHighAndLeave, {"Third line", L"", ""}, {}},
    {"CairoEditAndLeave", Producer::Cairo, Road::EditAndLeave,
     {"Second cairo", L" line", "Second cairo line. line"}, {}},
    {"CairoEditNewLetters", Producer::Cairo, Road::EditNewLetters,
     {"Second cairo", L" Ωx", "Second cairo line. Ωx"}, {}},
    {"CairoEditUndoRedoEditAnother", Producer::Cairo, Road::EditUndoRedoEditAnother,
     {"Cairo line one", L" Ωx", "Cairo line one here. Ωx"}, {"Third line", L" Ωx", "Third line in serif. Ωx"}},
    {"CairoEditUndoEditAnother", Producer::Cairo, Road::EditUndoEditAnother,
     {"Cairo line one", L" Ωx", "Cairo line one here. Ωx"}, {"Third line", L" Ωx", "Third line in serif. Ωx"}},
    {"LibreOfficeEditTwoLines", Producer::LibreOffice, Road::EditTwoLines,
     {"Straße", L" Ωx", "Café naïve façade über Straße. Ωx"}, {"One more line", L" ΩΨ", "One more line at the end. ΩΨ"}},
    {"GroffEditTwoLines", Producer::Groff, Road::EditTwoLines,
     {"Copyright", L" Ωx", "Demo is Copyright (C) by the makers of this page. Ωx"},
     {"Commands are", L" ΩΨ", "Commands are read from the first argument. ΩΨ"}},
    {"PdfTexEditTwoLines", Producer::PdfTeX, Road::EditTwoLines,
     {"First line", L" Ωx", "First line of the plain TeX page. Ωx"},
     {"Third line", L" ΩΨ", "Third line, the last one. ΩΨ"}},
    {"CairoEditTwoLines", Producer::Cairo, Road::EditTwoLines,
     {"Cairo line one", L" Ωx", "Cairo line one here. Ωx"}, {"Second cairo", L" ΩΨ", "Second cairo line. ΩΨ"}},
    {"LibreOfficeEditTwoLinesUndo", Producer::LibreOffice, Road::EditTwoLinesUndo,
     {"Straße", L" Ωx", "Café naïve façade über Straße. Ωx"}, {"One more line", L" ΩΨ", ""}},
    {"GroffEditTwoLinesUndo", Producer::Groff, Road::EditTwoLinesUndo,
     {"Copyright", L" Ωx", "Demo is Copyright (C) by the makers of this page. Ωx"}, {"Commands are", L" ΩΨ", ""}},
    {"LibreOfficeAddText", Producer::LibreOffice, Road::AddText, {"", L"Added by hand Ωx", "Added by hand Ωx"}, {}},
    {"GroffAddText", Producer::Groff, Road::AddText, {"", L"Added by hand Ωx", "Added by hand Ωx"}, {}},
    {"PdfTexAddText", Producer::PdfTeX, Road::AddText, {"", L"Added by hand Ωx", "Added by hand Ωx"}, {}},
    {"CairoAddText", Producer::Cairo, Road::AddText, {"", L"Added by hand Ωx", "Added by hand Ωx"}, {}},
    {"LibreOfficeTextToolOnALine", Producer::LibreOffice, Road::TextToolOnALine,
     {"follows", L"Ωx", "Second page Ωxfollows here as plain text for checking."}, {}},
    {"GroffTextToolOnALine", Producer::Groff, Road::TextToolOnALine,
     {"Copyright", L"Ωx", "Demo is ΩxCopyright (C) by the makers of this page."}, {}},
    {"PdfTexTextToolOnALine", Producer::PdfTeX, Road::TextToolOnALine,
     {"different", L"Ωx", "Second line with Ωxdifferent words."}, {}},
    {"CairoTextToolOnALine", Producer::Cairo, Road::TextToolOnALine,
     {"cairo", L"Ωx", "Second Ωxcairo line."}, {}},
};

// Names the tests by their row instead of by index, so a failure tells producer and road at once,
// and inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Producers, TextRoundTripTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Zarvel::PDF::Testing
