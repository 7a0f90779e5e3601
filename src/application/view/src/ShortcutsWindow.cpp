/*
 * Builds a fixed-size, application-modal dialog that lists keyboard shortcuts in titled sections.
 * A static table supplies the rows, and Impl's constructor turns each into a pair of labels inside
 * a scroll area. No label gets its text there: a function that makes the text is stored for it in
 * a map, and Retranslate runs them all. The window therefore calls Retranslate once after
 * building, and again whenever the language changes.
 */
#include <Foliandra/View/ShortcutsWindow.h>

#include <Foliandra/Utils/ShortcutProvider.h>
#include <QtUtils/Widgets.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <vector>

namespace Zarvel::PDF::UI {

namespace {

using Key = Util::KeyName;

// A row's key: one key, two keys shown as "first/second", or the full-screen key of the provider.
struct KeyText {
    std::vector<Key> keys;
    // When set, KeyTextOf asks the provider and ignores keys, which may then be empty.
    bool fromProvider = false;
};

// label and combination are object names of the two QLabels, while text is the untranslated source
// string. The pointers are kept and copied into the text functions, so they must point at string
// literals or other storage that outlives the window.
struct Row {
    const char* label;
    const char* text;
    const char* combination;
    KeyText key;
};

// As in Row, title and frame are object names, and only titleText is shown, after translation.
struct Section {
    const char* title;
    const char* titleText;
    const char* frame;
    std::vector<Row> rows;
};

const KeyText kFullScreen{{}, true};

// Built on the first call and shared by later windows. QT_TRANSLATE_NOOP only marks a string for
// extraction and leaves it as it is, so the table stays valid when the language changes. The order
// here is the order on screen, and StretchOf picks rows by their position: a section added before
// the last one, or a row moved within it, needs a matching change there.
const std::vector<Section>& Sections() {
    static const std::vector<Section> sections = {
        {"fileShortcutsTitleLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Work with files"), "fileShortcutsFrame",
         {
             {"createNewFileLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Create new file"), "createNewFileCombination", {{QKeySequence::New}}},
             {"openFileLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Open file"), "openFileCombination", {{QKeySequence::Open}}},
             {"saveFileLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Save"), "saveFileCombination", {{QKeySequence::Save}}},
             {"saveAsNewFileLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Save As"), "saveAsNewFileCombination", {{"Ctrl+Shift+S"}}},
             {"printLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Print"), "printCombination", {{QKeySequence::Print}}},
             {"searchLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Search"), "searchCombination", {{"Ctrl+F"}}},
             {"onlineReferenceLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Online-reference"), "onlineReferenceCombination", {{"F1"}}},
         }},
        {"textShortcutsTitleLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Work with text"), "textShortcutsFrame",
         {
             {"editLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Edit"), "editCombination", {{"Ctrl+E"}}},
             {"copyLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Copy"), "copyCombination", {{QKeySequence::Copy}}},
             {"cutLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Cut"), "cutCombination", {{QKeySequence::Cut}}},
             {"pasteLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Paste"), "pasteCombination", {{QKeySequence::Paste}}},
             {"undoLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Undo"), "undoCombination", {{QKeySequence::Undo}}},
             {"redoLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Redo"), "redoCombination", {{QKeySequence::Redo}}},
             {"deleteLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Delete"), "deleteCombination", {{QKeySequence::Delete}}},
             {"selectAllLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Select all"), "selectAllCombination", {{QKeySequence::SelectAll}}},
         }},
        {"tabsShortcutsTitleLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Work with tabs"), "tabsShortcutsFrame",
         {
             {"newTabLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "New tab"), "newTabCombination", {{"Ctrl+T"}}},
             {"closeTabLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Close tab"), "closeTabCombination", {{"Ctrl+W"}}},
             {"closeAllTabsLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Close all tabs"), "closeAllTabsCombination", {{"Ctrl+Shift+W"}}},
             {"transitionNextTabLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Next tab"), "transitionNextTabCombination", {{"Ctrl+Tab"}}},
             {"transitionPreviousTabLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Previous tab"), "transitionPreviousTabCombination", {{"Ctrl+Shift+Tab"}}},
         }},
        {"zoomViewShortcutsTitleLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Zoom/view"), "zoomViewShortcutsFrame",
         {
             {"zoomInLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Zoom in"), "zoomInCombination", {{QKeySequence::ZoomIn}}},
             {"zoomOutLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Zoom out"), "zoomOutCombination", {{QKeySequence::ZoomOut}}},
             {"fullscreenLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Fullscreen"), "fullscreenCombination", kFullScreen},
             {"stretchByWidthLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Stretch by width"), "stretchByWidthCombination", {{"Ctrl+1"}}},
             {"stretchByHeightLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Stretch by height"), "stretchByHeightCombination", {{"Ctrl+2"}}},
         }},
        {"pagesNavigationTitleLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Navigate by pages"), "pagesNavigationFrame",
         {
             {"pageBeginLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Go to the begin of document"), "pageBeginCombination", {{"Home"}}},
             {"pageEndLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Go to the end of document"), "pageEndCombination", {{"End"}}},
             {"pageUpLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Go to page begin"), "pageUpCombination", {{"Page Up", "Up"}}},
             {"pageDownLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Go to page end"), "pageDownCombination", {{"Page Down", "Down"}}},
             {"nextOrPrevPageLabel", QT_TRANSLATE_NOOP("ShortcutsWindow", "Next/previous page"), "nextOrPrevPageCombination", {{"Left", "Right"}}},
         }},
    };
    return sections;
}

// NativeText follows the platform's notation, so a Ctrl+F sequence is shown with the Command
// symbol on macOS.
QString NativeText(const Key& key) {
    return Util::MakeKeySequence(key).toString(QKeySequence::NativeText);
}

// The context must equal the one in the table's QT_TRANSLATE_NOOP marks. A string with no
// translation comes back unchanged.
QString Translate(const char* text) {
    return QCoreApplication::translate("ShortcutsWindow", text);
}

// The parent owns the result, so callers keep plain pointers and never delete them.
template <typename T>
T* Named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

// Stretch factors of the last section: row layouts 1; its rows' labels as listed.
struct Stretch {
    int row, label, key;
};

// Indices count from 0, so sections 0 to 3 get no stretch and section 4 is the page navigation.
// Its row 1 returns {1, 100, 9}: the label takes about 100 of every 109 parts of the width and the
// key the other 9. Rows from 2 on split it evenly.
Stretch StretchOf(std::size_t section, std::size_t row) {
    if (section < 4)
        return {0, 0, 0};
    if (row == 0)
        return {1, 0, 0};
    if (row == 1)
        return {1, 100, 9};
    return {1, 1, 1};
}

}  // namespace

class ShortcutsWindow::Impl {
public:
    explicit Impl(QDialog* window) : window(window), shortcutProvider(window) {
        scrollArea = Named<QScrollArea>(window, "scrollArea");
        // The scroll area's parentage is only a start: setWidget below moves the frame into the
        // viewport and keeps ownership with the scroll area.
        content = Named<Zarvel::Util::MFrame>(scrollArea, "scrollAreaContent");
        auto* contentLayout = new QVBoxLayout(content);
        const auto& sections = Sections();
        for (std::size_t s = 0; s < sections.size(); ++s) {
            const Section& section = sections[s];
            auto* title = Named<QLabel>(content, section.title);
            auto* frame = Named<Zarvel::Util::MFrame>(content, section.frame);
            // Stores how to make the text rather than the text itself, so that a later Retranslate
            // looks it up in the new language.
            texts[title] = [text = section.titleText] { return Translate(text); };
            auto* frameLayout = new QVBoxLayout(frame);
            for (std::size_t r = 0; r < section.rows.size(); ++r) {
                const Row& row = section.rows[r];
                const Stretch stretch = StretchOf(s, r);
                auto* label = Named<QLabel>(frame, row.label);
                auto* combination = Named<QLabel>(frame, row.combination);
                // Keys end at the right edge also where the last rows' stretch widens their label.
                combination->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                texts[label] = [text = row.text] { return Translate(text); };
                // Captures this, so the Impl must stay at one address for as long as the map is
                // used; it is held on the heap and not moved.
                texts[combination] = [this, key = row.key] { return KeyTextOf(key); };
                auto* rowLayout = new QHBoxLayout;
                rowLayout->addWidget(label, stretch.label, Qt::AlignTop);
                // With both labels at stretch 0 this spacer takes the spare width and pushes the
                // key to the right edge. Where the labels have factors of their own, they share
                // the width instead.
                rowLayout->addStretch(0);
                rowLayout->addWidget(combination, stretch.key, Qt::AlignTop);
                frameLayout->addLayout(rowLayout, stretch.row);
            }
            contentLayout->addWidget(title, 0, Qt::AlignTop);
            contentLayout->addWidget(frame, 0, Qt::AlignTop);
        }
        contentLayout->addStretch(0);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Comes after the layout is in place: a layout given to the content after setWidget would
        // leave it invisible.
        scrollArea->setWidget(content);
    }

    // Several keys are joined by a slash, so "Left" and "Right" read "Left/Right" where the
    // platform spells them out; a single key gets no slash.
    QString KeyTextOf(const KeyText& key) const {
        if (key.fromProvider)
            return shortcutProvider.GetShortcutMainNativeText("fullscreen");
        QStringList parts;
        for (const Key& part : key.keys)
            parts.append(NativeText(part));
        return parts.join('/');
    }

    // Safe to repeat, as each run replaces the title and every label's text. The sizes are renewed
    // afterwards because translated texts differ in length.
    void Retranslate() {
        window->setWindowTitle(Translate("Shortcuts"));
        for (const auto& [label, text] : texts)
            label->setText(text());
        // Finds the section frames only, since findChildren does not return the content itself.
        // They are sized before the content that holds them.
        for (auto* frame : content->findChildren<Zarvel::Util::MFrame*>())
            frame->adjustSize();
        // The scroll area is not set to resize its widget, so the content keeps its old size, and
        // the scroll range with it, unless it is adjusted here.
        content->adjustSize();
    }

    QDialog* window;
    QScrollArea* scrollArea;
    Zarvel::Util::MFrame* content;
    Util::ShortcutProvider shortcutProvider;
    // The labels belong to the dialog's widget tree. Impl goes before the QDialog base deletes
    // that tree, so no key outlives its label while the map is in use.
    std::map<QLabel*, std::function<QString()>> texts;
};

ShortcutsWindow::ShortcutsWindow(QWidget* parent) : QDialog(parent), d(std::make_unique<Impl>(this)) {
    // CustomizeWindowHint drops the default title bar buttons, and the close button is then asked
    // for by name.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kWidth, kHeight);
    // The scroll area is in no layout, so it is placed by hand. This must follow setFixedSize,
    // which gives rect() its final size; as the size never changes afterwards, once is enough.
    d->scrollArea->setGeometry(rect());
    d->Retranslate();
}

// Defaulted here because Impl is complete only in this file, and its deletion needs the full type.
ShortcutsWindow::~ShortcutsWindow() = default;

// Qt sends LanguageChange when a translator is installed or removed. The event still goes on to
// QDialog, whatever its type.
void ShortcutsWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        d->Retranslate();
    QDialog::changeEvent(event);
}

}  // namespace Zarvel::PDF::UI
