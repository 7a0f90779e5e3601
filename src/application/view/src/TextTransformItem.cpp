/*
 * Edits the text of a page object in place. A line editor holds the string, cursor and selection:
 * key presses are passed to it, and its textChanged signal drives the model, fonts, positions and
 * geometry in Impl, while paint draws glyphs, selection and cursor from that state. The running
 * blink timer also marks the item as being edited. Changes of the text object lead to a new
 * layout, and the item deletes itself when that object is destroyed.
 */
#include <Foliandra/View/TextTransformItem.h>

#include "PaintedItemSupport.h"
#include "TextTransformItemImpl.h"

#include <Foliandra/BusinessLogic/CoordinatesTransformer.h>
#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/QML/QmlRegistration.h>
#include <Foliandra/View/ItemObjectNames.h>

#include <Pagiron/ITextModel.h>

#include <glog/logging.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlProperty>
#include <QSignalBlocker>

#include <stdexcept>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<TextTransformItem>("TextTransformItem"), "com.zarvel.qmlitems")

namespace {
const QColor selectionColor("#a8cdf1");

// Redo of the typing: the platform's key, and Ctrl+Shift+Z and Ctrl+Y on every desktop.
bool IsRedoKey(const QKeyEvent& key) {
    const int combination = key.key() | static_cast<int>(key.modifiers() & ~Qt::KeypadModifier);
    return key.matches(QKeySequence::Redo) || combination == (Qt::CTRL | Qt::Key_Y) ||
           combination == (Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
}
}  // namespace

TextLineWrapper::~TextLineWrapper() = default;

void TextLineWrapper::keyPressEvent(QKeyEvent* event) {
    // Undo and redo take back the typing in the editor; the document's own undo waits until
    // the editing ends.
    if (IsRedoKey(*event)) {
        redo();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TextTransformItem::TextTransformItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    throw std::logic_error("Wrong class usage, do not use this TextTransformItem ctor!");
}

TextTransformItem::TextTransformItem(TextPageObject* textObject, QPointer<UI::Page> page, QQuickItem* parent)
    : QQuickPaintedItem(parent), impl_(std::make_unique<Impl>(this, textObject, std::move(page))) {
    RenderIntoFramebuffer(*this, "Zarvel::PDF::QML::TextTransformItem::TextTransformItem");
    setObjectName(QString::fromLatin1(ObjectNames::kTextTransform));
    setAcceptedMouseButtons(Qt::AllButtons);

    QLineEdit* editor = &impl_->lineEditor;

    connect(textObject, &PageObject::objectChanged, this, &TextTransformItem::Refresh);
    connect(textObject, &QObject::destroyed, this, &QObject::deleteLater);
    // A tick only asks for a repaint; paint itself flips the cursor phase.
    connect(&impl_->blinkTimer, &QTimer::timeout, this, [this] { update(); });
    // ApplyTextToModel takes these saved values for the state before the next edit.
    connect(editor, &QLineEdit::cursorPositionChanged, this, [this](int, int position) {
        impl_->savedCursorPosition = position;
        impl_->savedSelectionStart = impl_->lineEditor.selectionStart();
        impl_->savedSelectionLength = impl_->lineEditor.selectionLength();
    });
    connect(editor, &QLineEdit::selectionChanged, this, [this] {
        impl_->savedSelectionStart = impl_->lineEditor.selectionStart();
        impl_->savedSelectionLength = impl_->lineEditor.selectionLength();
    });

    const QString text = textObject->GetText();
    // The text is set before textChanged is connected, so loading it isn't taken for an edit. The
    // cursor signal is already connected, so the saved cursor follows to the end of the text.
    editor->setText(text);
    impl_->textLayout.setText(text);
    connect(editor, &QLineEdit::textChanged, this, &TextTransformItem::OnTextChanged);
    Refresh();
}

// Defaulted here, where Impl is a complete type, as unique_ptr needs in order to delete it.
TextTransformItem::~TextTransformItem() = default;

TextTransformItem::Impl& ImplOf(TextTransformItem& item) {
    return *item.impl_;
}

int TextTransformItem::id() const {
    return impl_->textObject && impl_->page ? impl_->textObject->GetIndex() : -1;
}

QColor TextTransformItem::fontColor() const {
    return impl_->textObject && impl_->page ? impl_->textObject->GetFontColor() : QColor();
}

void TextTransformItem::setFontColor(const QColor& color) {
    if (impl_->textObject && impl_->page) {
        impl_->textObject->SetFontColor(color);
    }
    Refresh();
}

// The blink timer stands for the edit mode: setCursorPosition starts it and deselected stops it.
bool TextTransformItem::isFocused() const {
    return impl_->blinkTimer.isActive();
}

void TextTransformItem::OnTextChanged(const QString& text) {
    if (!impl_->textObject || !impl_->page) {
        return;
    }
    impl_->textLayout.setText(text);
    // A refusal can come after glyphs were removed: typing over the selected "bc" of "abcd"
    // without a font leaves the model at "ad", so the editor takes that text and the cursor is
    // limited to its length.
    if (!impl_->ApplyTextToModel(ToCodeUnits(text))) {
        // No font for new glyphs: the editor goes back to what the model spells.
        const QString modelText = FromCodeUnits(impl_->ModelText());
        const int cursor = std::min(impl_->lineEditor.cursorPosition(), modelText.size());
        {
            // Blocking the signals keeps setText from entering this method again. It also silences
            // the cursor and selection signals, so the saved values are set by hand below.
            const QSignalBlocker blocker(&impl_->lineEditor);
            impl_->lineEditor.setText(modelText);
            impl_->lineEditor.setCursorPosition(cursor);
        }
        impl_->textLayout.setText(modelText);
        impl_->savedCursorPosition = impl_->lineEditor.cursorPosition();
        impl_->savedSelectionStart = -1;
        impl_->savedSelectionLength = 0;
    }
    // Each glyph needs its entry in fonts before the positions are calculated, or they would stay
    // empty.
    impl_->SyncFontsWithModel();
    impl_->ReloadModel();
    impl_->CalculateGlyphPositions();
    impl_->UpdateGeometry();
}

// An applied or removed object keeps its last layout. ReloadModel comes first because the fonts
// are matched against the model it fetches.
void TextTransformItem::Refresh() {
    if (!impl_->textObject || !impl_->page) {
        return;
    }
    const auto state = impl_->textObject->GetState();
    if (state == PageObject::State::Applied || state == PageObject::State::Removed) {
        return;
    }
    impl_->ReloadModel();
    impl_->SyncFontsWithModel();
    impl_->CalculateGlyphPositions();
    impl_->UpdateGeometry();
    // Focus is taken back only while editing, so a change to an object that isn't being edited
    // doesn't draw the focus here.
    if (impl_->blinkTimer.isActive()) {
        setFocus(true);
        forceActiveFocus(Qt::MouseFocusReason);
    }
    update();
}

void TextTransformItem::paint(QPainter* painter) {
    if (!isVisible() || !impl_->textObject || !impl_->page) {
        return;
    }
    const auto& positions = impl_->glyphPositions;
    const int positionCount = positions.size();
    // Glyph positions count upwards from the bottom edge, so the origin moves there for selection
    // and glyphs and back again for the cursor.
    painter->translate(0, height());

    const int start = impl_->lineEditor.selectionStart();
    const int end = impl_->lineEditor.selectionEnd();
    const int glyphCount = static_cast<int>(impl_->textModel->GetGlyphCount());
    if (start >= 0 && start < glyphCount && start < positionCount && end != start) {
        const double x1 = positions[start].x();
        // A selection up to the end of the text stops at penX. With height 30 the rectangle below
        // runs from y -4 up to -26, leaving 4 free at both edges.
        const double x2 = end < positionCount ? positions[end].x() : impl_->penX;
        painter->fillRect(QRectF(static_cast<int>(x1), -4, x2 - x1, -(height() - 8)), selectionColor);
    }
    for (int i = 0; i < glyphCount; ++i) {
        impl_->DrawGlyph(painter, static_cast<size_t>(i));
    }
    painter->translate(0, -height());

    if (!impl_->blinkTimer.isActive()) {
        return;
    }
    // Each paint during editing flips the phase, so the cursor shows in every second one. Setting
    // cursorPhase to true beforehand makes it show in the next paint.
    const bool show = impl_->cursorPhase;
    impl_->cursorPhase = !impl_->cursorPhase;
    if (show) {
        const int cursor = impl_->lineEditor.cursorPosition();
        const double x = positionCount == 0       ? impl_->paddingLeft
                         : cursor < positionCount ? positions[cursor].x()
                                                  : impl_->penX;
        painter->fillRect(QRectF(x, 4, impl_->cursorWidth, impl_->cursorHeight), Qt::black);
    }
}

namespace {

// Keys the line editor acts on: typing, cursor movement, selection, deletion, the clipboard and
// the undo and redo of the typing. The window's other commands (Ctrl+S, Ctrl+P …) stay its own.
bool IsEditingKey(const QKeyEvent& key) {
    if (IsRedoKey(key))
        return true;
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Undo, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll,
        QKeySequence::Delete, QKeySequence::Backspace, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord, QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine, QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord, QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine, QKeySequence::Deselect};
    for (const QKeySequence::StandardKey standard : editing)
        if (key.matches(standard))
            return true;
    // Plain and shifted keys: text, Home, End, the arrows; Escape and Tab leave the editor.
    const bool commandModifier = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Ctrl+S fails here and stays a window command, while Shift+A or a plain arrow key passes.
    return !commandModifier && key.key() != Qt::Key_Escape && key.key() != Qt::Key_Tab &&
           key.key() != Qt::Key_Backtab;
}

}  // namespace

// Qt sends ShortcutOverride before it looks for shortcuts. Accepting it makes the key arrive as a
// normal key press, so Ctrl+Z undoes typing here instead of firing a window shortcut.
bool TextTransformItem::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && IsEditingKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QQuickPaintedItem::event(event);
}

void TextTransformItem::keyPressEvent(QKeyEvent* event) {
    impl_->cursorPhase = true;
    // The base class comes first, so the editor has the last word on whether the event is
    // accepted.
    QQuickPaintedItem::keyPressEvent(event);
    impl_->lineEditor.keyPressEvent(event);
    update();
}

void TextTransformItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        showContextMenu();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    impl_->lineEditor.deselect();
    // The timer is started by a double click, so a press within its interval is a triple click and
    // selects everything. Otherwise the press sets the cursor and the anchor from which a drag
    // selects.
    if (!impl_->doubleClickTimer.isActive()) {
        setCursorPosition(event->localPos().toPoint());
        impl_->anchor = impl_->lineEditor.cursorPosition();
    } else {
        impl_->lineEditor.selectAll();
        update();
    }
}

void TextTransformItem::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::LeftButton) {
        return;
    }
    const int position = impl_->HitTest(event->localPos().toPoint());
    if (position == impl_->lineEditor.cursorPosition()) {
        return;
    }
    // A drag to the left gives a negative length: anchor 5 and position 2 select from 2 to 5 with
    // the cursor at 2.
    impl_->lineEditor.setSelection(impl_->anchor, position - impl_->anchor);
    update();
}

void TextTransformItem::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    QLineEdit& editor = impl_->lineEditor;
    editor.setCursorPosition(impl_->HitTest(event->localPos().toPoint()));
    const QString text = editor.text();
    const int cursor = editor.cursorPosition();
    // Looking back from cursor + 1 finds a word that starts right at the cursor: in "one two" with
    // the cursor at 4 the search from 5 gives 4, while from 4 it would give 0. At the end of the
    // text there is no further position to start from.
    const int start = impl_->textLayout.previousCursorPosition(cursor < text.size() ? cursor + 1 : cursor,
                                                                QTextLayout::SkipWords);
    int end = impl_->textLayout.nextCursorPosition(start, QTextLayout::SkipWords);
    // The next word starts behind the spaces: for "one" in "one two" end is 4, and the loop brings
    // it back to 3. It doesn't go below the cursor.
    while (end > editor.cursorPosition() && text.at(end - 1).isSpace()) {
        --end;
    }
    editor.setSelection(start, end - start);
    impl_->doubleClickTimer.start(QApplication::doubleClickInterval());
    update();
}

// Enters the edit mode if it isn't on yet; isFocusedChanged goes out only on that change.
void TextTransformItem::setCursorPosition(QPoint point) {
    setFocus(true);
    forceActiveFocus(Qt::MouseFocusReason);
    impl_->lineEditor.setCursorPosition(impl_->HitTest(point));
    if (!impl_->blinkTimer.isActive()) {
        impl_->cursorPhase = true;
        impl_->blinkTimer.start();
        emit isFocusedChanged();
    }
    update();
}

// Moves only the keyboard focus; the blink timer, and so isFocused(), stays as it was.
void TextTransformItem::setActiveInput(bool active) {
    setFocus(active);
    if (active) {
        forceActiveFocus(Qt::MouseFocusReason);
    }
}

void TextTransformItem::clicked(QPoint point) {
    setCursorPosition(point);
    setFocus(true);
    forceActiveFocus(Qt::MouseFocusReason);
}

void TextTransformItem::deselected() {
    setFocus(false);
    impl_->cursorPhase = false;
    // Read before the timer stops, since the timer is what records the edit mode; isFocusedChanged
    // is then sent only if editing really ended.
    const bool wasEditing = impl_->blinkTimer.isActive();
    impl_->blinkTimer.stop();
    impl_->doubleClickTimer.stop();
    impl_->lineEditor.deselect();
    if (impl_->textObject && impl_->textObject->GetText().isEmpty()) {
        impl_->textObject->Remove();
        setVisible(false);
        VLOG(30) << "Remove text object";
        update();
    }
    update();
    if (wasEditing) {
        emit isFocusedChanged();
    }
}

void TextTransformItem::remove() {
    if (impl_->textObject) {
        impl_->textObject->Remove();
    }
    setVisible(false);
    VLOG(30) << "Remove text object";
    update();
}

void TextTransformItem::translateObj(double dX, double dY) {
    if (!impl_->textObject || !impl_->page) {
        return;
    }
    // A distance has to be mapped without translation: with a plain zoom of 2, (10, 4) in the view
    // is (5, 2) on the page.
    const QPointF delta = impl_->Transformer()->GetLinearInverseMatrix().map(QPointF(dX, dY));
    VLOG(30) << "Move text object horizontally by " << delta.x() << " and vertically by " << delta.y();
    impl_->textObject->Translate(delta.x(), delta.y());
    update();
}

void TextTransformItem::rotateObj(double alpha) {
    if (impl_->textObject) {
        VLOG(30) << "Rotate text object by " << alpha;
    }
}

void TextTransformItem::scaleObj(double sX, double sY) {
    if (impl_->textObject) {
        VLOG(30) << "Resize text object horizontally by " << sX << " and vertically by " << sY;
    }
}

void TextTransformItem::setFont(QString family, QString fontStyle, double pointSizeF) {
    if (!impl_->textObject || !impl_->page) {
        return;
    }
    impl_->textObject->SetFont(family, fontStyle, pointSizeF);
    // Done here too because Refresh returns early for an applied or removed object, which would
    // leave the fonts of the earlier choice in place.
    impl_->ReloadModel();
    impl_->SyncFontsWithModel();
    VLOG(30) << "Set font for text object to " << family.toStdString() << " " << fontStyle.toStdString() << " "
             << pointSizeF << " pt";
    Refresh();
}

void TextTransformItem::showContextMenu() {
    // Made at the first right click: entering the edit mode makes no menu per text block.
    if (!impl_->menu) {
        impl_->menu = CreateContextMenu(*this, "qrc:/components/TextInputContextMenu.qml");
        if (!impl_->menu) {
            return;
        }
        QLineEdit* editor = &impl_->lineEditor;
        // The menu comes from QML, so its signals are known only by name at run time, which calls
        // for the string form of connect.
        connect(impl_->menu, SIGNAL(copyRequested()), editor, SLOT(copy()));
        connect(impl_->menu, SIGNAL(cutRequested()), editor, SLOT(cut()));
        connect(impl_->menu, SIGNAL(pasteRequested()), editor, SLOT(paste()));
    }
    // Selection and clipboard may have changed since the last popup, so both flags are written
    // each time.
    QQmlProperty::write(impl_->menu, QStringLiteral("selectionTextAvailable"),
                        !impl_->lineEditor.selectedText().isEmpty());
    QQmlProperty::write(impl_->menu, QStringLiteral("canPaste"), !QApplication::clipboard()->text().isEmpty());
    QMetaObject::invokeMethod(impl_->menu, "popup");
}

}  // namespace Zarvel::PDF::QML
