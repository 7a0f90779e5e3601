/*
 * These tests drive a text editing item on a page through synthetic clicks, drags, key presses and
 * paints. Each test calls Make, which lays out a short text in a font of fixed metrics, so that
 * pixel positions and cursor positions can be worked out by hand. Input goes straight to the item,
 * and the results are read from the text object, the item's inner line editor or a painted image.
 * The page, the object and the item depend on each other's lifetimes, so their creation and
 * destruction order matters throughout, and two tests take the page away on purpose.
 */
#include "TextTransformItemImpl.h"
#include "ViewTestSupport.h"

#include <Foliandra/View/ItemObjectNames.h>
#include <Foliandra/View/TextTransformItem.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::PDF::QML;

// "ab cd" in the fixed font: glyphs start at 5, 15, 25, 35, 45; pen x 54.
class TextItemTest : public ::testing::Test {
protected:
    // The old item goes first: an item deletes itself once its text object dies, so replacing the
    // page while the unique_ptr still held the item would delete it twice. Without onPage the
    // object is kept by loose and so outlives the page.
    void Make(const std::wstring& text = L"ab cd", Rotation rotation = Rotation0, bool onPage = true) {
        item.reset();
        page = MakePage(600, 800, rotation);
        object = new TextPageObject(fonts, MakeTextModel(text, 100, 700), nullptr);
        if (onPage) {
            page->AddPageObject(object.data());
        } else {
            loose.reset(object);
        }
        item = std::make_unique<TextTransformItem>(object, QPointer<UI::Page>(page.get()), scene.parent.get());
    }
    QLineEdit& Editor() { return ImplOf(*item).lineEditor; }
    // Delivers the event synchronously at height 5, inside the single line of text, so only x
    // matters. A new event counts as accepted, so false means a handler ignored it.
    bool Send(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(x, 5), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(item.get(), &event);
        return event.isAccepted();
    }
    // The text argument is what gets typed, so a key that should insert a character needs both its
    // code and its text.
    bool Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(item.get(), &event);
        return event.isAccepted();
    }
    // The cursor behind the last glyph, at pen x, where no glyph draws.
    bool CursorShown(const QImage& image) { return image.pixelColor(54, 8) == QColor(Qt::black); }
    QObject* Menu() {
        for (QObject* child : item->findChildren<QObject*>()) {
            if (child->metaObject()->indexOfProperty("popupCount") >= 0) {
                return child;
            }
        }
        return nullptr;
    }

    // The members are destroyed in reverse order: the item goes before the object and the page it
    // points to, and the scene that parents it goes last.
    QmlParent scene;
    std::shared_ptr<FixedFontProvider> fonts = std::make_shared<FixedFontProvider>();
    std::unique_ptr<UI::Page> page;
    // Not an owner: the page or loose is. It turns null when the object dies.
    QPointer<TextPageObject> object;
    std::unique_ptr<TextPageObject> loose;
    std::unique_ptr<TextTransformItem> item;
};

TEST(TextItemCtor, ThrowsWithoutItsParts) {
    // Returns the text of the logic_error, or a marker that matches no expected message, so a
    // constructor that does not throw fails with a readable difference.
    const auto message = [](auto make) {
        try {
            make();
        } catch (const std::logic_error& error) {
            return std::string(error.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([] { TextTransformItem item; }), "Wrong class usage, do not use this TextTransformItem ctor!");
    auto fonts = std::make_shared<FixedFontProvider>();
    TextPageObject text(fonts, MakeTextModel(L"a", 0, 0), nullptr);
    auto page = MakePage(100, 100);
    EXPECT_EQ(message([&] { TextTransformItem item(&text, QPointer<UI::Page>(), nullptr); }),
              "Zarvel::PDF::QML::TextTransformItem::Impl::Impl: Empty transform ptr!");
    EXPECT_EQ(message([&] { TextTransformItem item(nullptr, QPointer<UI::Page>(page.get()), nullptr); }),
              "Zarvel::PDF::QML::TextTransformItem::Impl::Impl: Empty text object!");
}

// While editing, undo and redo take back the typing and the text object follows.
TEST_F(TextItemTest, UndoAndRedoTakeBackTheTyping) {
    Make();
    EXPECT_EQ(item->objectName(), ObjectNames::kTextTransform);
    EXPECT_EQ(item->id(), 0);
    // x 60 lies behind the last pen position, 54, so the cursor lands at 5 and the typed x is
    // appended.
    item->clicked(QPoint(60, 5));
    Key(Qt::Key_X, Qt::NoModifier, "x");
    ASSERT_EQ(object->GetText(), "ab cdx");
    EXPECT_TRUE(Key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(object->GetText(), "ab cd");
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
    } redos[] = {{"Ctrl+Shift+Z", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z},
                 {"Ctrl+Y", Qt::ControlModifier, Qt::Key_Y}};
    for (const auto& redo : redos) {
        SCOPED_TRACE(redo.name);
        EXPECT_TRUE(Key(redo.key, redo.modifiers));
        EXPECT_EQ(object->GetText(), "ab cdx");
        // Undoes the redo again, so that the next shortcut also starts from "ab cd" with one step
        // to redo.
        Key(Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_TRUE(Key(Qt::Key_Left)) << "the editor's own keys are taken";
}

TEST_F(TextItemTest, CursorBlinksWithEveryPaintAndAKeyShowsIt) {
    Make();
    // The cell of "b" runs from pen x 14 to 24, so 16 gives position 1, in front of it.
    item->clicked(QPoint(16, 5));
    EXPECT_EQ(Editor().cursorPosition(), 1) << "the click placed the cursor";
    item->clicked(QPoint(60, 5));
    EXPECT_EQ(Editor().cursorPosition(), 5);
    EXPECT_TRUE(CursorShown(Paint(*item)));
    // The paint before left the cursor due to be hidden. Shift types nothing and moves nothing, so
    // only the key press itself can bring it back.
    Key(Qt::Key_Shift);
    EXPECT_TRUE(CursorShown(Paint(*item))) << "the key showed it again";
    EXPECT_FALSE(CursorShown(Paint(*item)));
    EXPECT_TRUE(CursorShown(Paint(*item)));
}

TEST_F(TextItemTest, ClicksAndDrags) {
    Make();
    // A press gives the position before the character whose cell it hits, not the nearest gap: 10
    // is closer to 14 than to 4, yet the cursor goes to 0.
    Send(QEvent::MouseButtonPress, 10, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Editor().cursorPosition(), 0);
    Send(QEvent::MouseButtonDblClick, 10, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Editor().selectedText(), "ab") << "the word without its trailing space";
    Send(QEvent::MouseButtonPress, 10, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Editor().selectedText(), "ab cd") << "a third press selects everything";

    // While this timer runs, a press counts as the third of a triple click. Stopping it makes the
    // next press an ordinary one without waiting.
    ImplOf(*item).doubleClickTimer.stop();
    Send(QEvent::MouseButtonPress, 30, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(Editor().hasSelectedText());
    // Qt reports no button for a move and lists the held ones separately. The press at 30 fell in
    // the cell from 24 to 34, position 2, and 8 falls in the first cell, so positions 0 to 2 are
    // selected.
    Send(QEvent::MouseMove, 8, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Editor().selectedText(), "ab") << "backwards from the press";
    EXPECT_EQ(Editor().cursorPosition(), 0);
    Send(QEvent::MouseMove, 6, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Editor().selectedText(), "ab") << "the same character position changes nothing";

    // The selection spans x 4 to 24. The first glyph covers 5 to 10 and the second starts at 15,
    // so 13 shows bare selection, 8 shows glyph, and 28 lies in the unselected space.
    const QImage image = Paint(*item);
    EXPECT_EQ(image.pixelColor(13, 9), QColor("#a8cdf1")) << "the selection between the glyphs";
    EXPECT_EQ(image.pixelColor(8, 9), QColor(Qt::black)) << "the glyph over it";
    EXPECT_EQ(qAlpha(image.pixel(28, 9)), 0) << "past the selection, under the space";
}

TEST_F(TextItemTest, RightPressOpensTheMenuWithoutMovingTheCursor) {
    Make();
    EXPECT_EQ(Menu(), nullptr) << "made at the first right press";
    // The clipboard is shared by the whole process, so text left by another test would make
    // canPaste true.
    QApplication::clipboard()->clear();
    item->clicked(QPoint(16, 5));
    // A left press at 50 would move the cursor to 4, so the 1 checked below shows that the right
    // press left it alone.
    EXPECT_TRUE(Send(QEvent::MouseButtonPress, 50, Qt::RightButton, Qt::RightButton));
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Editor().cursorPosition(), 1);
    EXPECT_EQ(Menu()->property("popupCount").toInt(), 1);
    EXPECT_FALSE(Menu()->property("selectionTextAvailable").toBool());
    EXPECT_FALSE(Menu()->property("canPaste").toBool());

    Editor().setSelection(0, 2);
    QApplication::clipboard()->setText("Z");
    item->showContextMenu();
    EXPECT_TRUE(Menu()->property("selectionTextAvailable").toBool());
    EXPECT_TRUE(Menu()->property("canPaste").toBool());
    // Raises the menu's signal by name. Cutting must replace the "Z" on the clipboard with "ab",
    // otherwise the paste below would give "Z cd".
    QMetaObject::invokeMethod(Menu(), "cutRequested");
    EXPECT_EQ(object->GetText(), " cd");
    QMetaObject::invokeMethod(Menu(), "pasteRequested");
    EXPECT_EQ(object->GetText(), "ab cd") << "the cut text came back";
}

TEST_F(TextItemTest, DeselectedEndsEditingAndRemovesAnEmptiedObject) {
    Make();
    QSignalSpy focus(item.get(), &TextTransformItem::isFocusedChanged);
    item->clicked(QPoint(60, 5));
    EXPECT_TRUE(item->isFocused());
    item->deselected();
    EXPECT_FALSE(item->isFocused());
    // One change for the click that began editing and one for the end of it.
    EXPECT_EQ(focus.count(), 2);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(object->GetState(), PageObject::State::Changed);

    item->clicked(QPoint(60, 5));
    Editor().selectAll();
    Key(Qt::Key_Backspace);
    ASSERT_EQ(object->GetText(), "");
    item->deselected();
    EXPECT_EQ(object->GetState(), PageObject::State::Removed);
    EXPECT_FALSE(item->isVisible());
}

TEST_F(TextItemTest, MovesByTheInverseMappingButNeitherTurnsNorScales) {
    Make(L"ab cd", Rotation90);
    const QMatrix before = object->MapByPageMatrix();
    const TransformMatrix model = object->GetEngineTextModel()->GetTransform();
    // The linear inverse has no translation part, as fits a distance rather than a point.
    const QPointF expected = page->GetTransformer().GetLinearInverseMatrix().map(QPointF(10, 4));
    item->translateObj(10, 4);
    const TransformMatrix moved = object->GetEngineTextModel()->GetTransform();
    EXPECT_NEAR(moved.dx - model.dx, expected.x(), 1e-9);
    EXPECT_NEAR(moved.dy - model.dy, expected.y(), 1e-9);
    EXPECT_NE(expected.x(), 10) << "the rotated mapping differs from the plain one";

    const QMatrix afterMove = object->MapByPageMatrix();
    item->rotateObj(30);
    item->scaleObj(2, 3);
    EXPECT_EQ(object->MapByPageMatrix(), afterMove);
    EXPECT_NE(before, afterMove);
}

TEST_F(TextItemTest, FontColourOfAnAppliedObjectIsStoredWithoutRelayout) {
    Make();
    object->ApplyToPage();
    // Moves the first glyph to a place no layout would choose. A relayout would put it back to 0,
    // so 55 surviving shows there was none.
    object->SetGlyphPosition(0, 55, 0);
    item->setFontColor(Qt::red);
    EXPECT_EQ(item->fontColor(), QColor(Qt::red));
    EXPECT_EQ(object->GetEngineTextModel()->GetGlyphModel(0)->GetTransform().dx, 55) << "no relayout";

    Make();
    item->setFontColor(Qt::green);
    EXPECT_EQ(object->GetEngineTextModel()->GetGlyphModel(0)->GetTransform().dx, 0) << "relayout while editable";
    EXPECT_EQ(object->GetEngineTextModel()->GetGlyphModel(1)->GetColor().green, 255);
}

TEST_F(TextItemTest, SetFontLaysTheTextOutAgain) {
    // The provider knows just Fixed and Arial by default and gives a null font for other names.
    fonts->fonts.insert({"Other", "Regular"});
    Make();
    item->setFont("Other", "Regular", 24);
    EXPECT_EQ(object->GetEngineTextModel()->GetGlyphModel(0)->GetFontFamily(), "Other");
    EXPECT_EQ(ImplOf(*item).fonts.at(0)->GetFamilyName(), "Other");
}

TEST_F(TextItemTest, WithThePageGoneEveryMemberIsHarmless) {
    // Kept off the page, so the text object survives the page and the item is left with an object
    // but no page.
    Make(L"ab cd", Rotation0, false);
    item->clicked(QPoint(20, 5));
    const TransformMatrix before = object->GetEngineTextModel()->GetTransform();
    page.reset();
    emit object->objectChanged();  // Refresh
    Paint(*item, {60, 20});
    item->translateObj(10, 10);
    item->setFont("Fixed", "Regular", 30);
    item->setFontColor(Qt::red);
    Key(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(object->GetEngineTextModel()->GetTransform().dx, before.dx);
    EXPECT_EQ(object->GetEngineTextModel()->GetGlyphModel(0)->GetFontSize(), 12);
    EXPECT_EQ(item->id(), -1);
    EXPECT_FALSE(item->fontColor().isValid());
}

TEST_F(TextItemTest, ObjectDestroyedDeletesTheItemLater) {
    Make();
    // The unique_ptr gives up the item, which is about to delete itself, and the guarded pointer
    // notices when that happens.
    QPointer<TextTransformItem> guarded = item.release();
    page.reset();
    // The deletion is only posted when the object dies with its page. No event loop runs here, so
    // it has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guarded.isNull());
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
