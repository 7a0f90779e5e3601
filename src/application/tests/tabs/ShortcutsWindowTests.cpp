/*
 * Checks the shortcuts window: which widgets it holds, which key text its rows show, how it
 * retranslates and how its rows line up. The tests find widgets by object name, so those names are
 * part of what is pinned. Expected key texts are built through QKeySequence or ShortcutProvider,
 * which lets them follow the platform's spelling. The alignment test pairs action labels with key
 * labels by name and compares their positions in the shown window.
 */
#include "TestHelpers.h"

#include <Foliandra/Utils/ShortcutProvider.h>
#include <Foliandra/View/ShortcutsWindow.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>

using Zarvel::PDF::UI::ShortcutsWindow;

namespace {

QString Native(const char* key) {
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

// A label that is not found yields a marker text with its name, so the comparison fails readably
// instead of dereferencing null.
QString TextOf(QWidget& window, const char* name) {
    auto* label = window.findChild<QLabel*>(name);
    return label ? label->text() : QString("<missing %1>").arg(name);
}

TEST(ShortcutsWindow, HasEveryWidgetAndOnlyTheListedRows) {
    ShortcutsWindow window;
    EXPECT_NE(window.findChild<QScrollArea*>("scrollArea"), nullptr);
    EXPECT_NE(window.findChild<QWidget*>("scrollAreaContent"), nullptr);
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    // The count fits the retranslation test: 35 translated labels (5 titles, 30 actions) and the
    // 30 key texts left over make 65.
    EXPECT_EQ(labels.size(), 65);
    for (const char* name : {"fileShortcutsFrame", "textShortcutsFrame", "tabsShortcutsFrame", "zoomViewShortcutsFrame",
                             "pagesNavigationFrame"})
        EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name;
    for (QLabel* label : labels) {
        EXPECT_FALSE(label->objectName().isEmpty());
        // This key and the next belong to the ids "metadata" and "reloadStyleSheet", which the
        // provider knows but the window must not list.
        EXPECT_NE(label->text(), Native("Ctrl+D")) << label->objectName().toStdString();
        EXPECT_NE(label->text(), Native("Ctrl+Alt+R")) << label->objectName().toStdString();
    }
    EXPECT_EQ(window.findChild<QScrollArea*>("scrollArea")->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window.findChild<QScrollArea*>("scrollArea")->geometry(), window.rect());
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(window.layout(), nullptr);
}

TEST(ShortcutsWindow, RowsShowTheirKeys) {
    ShortcutsWindow window;
    Zarvel::PDF::Util::ShortcutProvider provider;
    EXPECT_EQ(TextOf(window, "newTabLabel"), "New tab");
    EXPECT_EQ(TextOf(window, "newTabCombination"), Native("Ctrl+T"));
    EXPECT_EQ(TextOf(window, "onlineReferenceCombination"), Native("F1"));
    EXPECT_EQ(TextOf(window, "pageUpLabel"), "Go to page begin");
    // One row covers two ids here, pageUp1 and pageUp2, with their keys joined by a slash.
    EXPECT_EQ(TextOf(window, "pageUpCombination"), Native("PgUp") + "/" + Native("Up"));
    EXPECT_EQ(TextOf(window, "pageDownCombination"), Native("PgDown") + "/" + Native("Down"));
    EXPECT_EQ(TextOf(window, "nextOrPrevPageCombination"), Native("Left") + "/" + Native("Right"));
    EXPECT_EQ(TextOf(window, "fullscreenCombination"), provider.GetShortcutMainNativeText("fullscreen"));
    EXPECT_EQ(TextOf(window, "copyCombination"), QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
}

TEST(ShortcutsWindow, RetranslatesTitleAndLabels) {
    ShortcutsWindow window;
    Zarvel::Test::MarkingTranslator translator({"ShortcutsWindow"});
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the new texts can be read without running the event loop.
    QCoreApplication::sendEvent(&window, &change);
    EXPECT_EQ(window.windowTitle(), "<Shortcuts>");
    int translated = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().startsWith('<'))
            ++translated;
    }
    EXPECT_EQ(translated, 35);  // 5 titles and 30 action labels; key texts stay
    EXPECT_EQ(TextOf(window, "pagesNavigationTitleLabel"), "<Navigate by pages>");
}

// In the program's style every row's label stands level with its key and in the column of the
// other labels, and every key ends at one right edge: rules of other windows' widgets of the same
// name stay out.
TEST(ShortcutsWindow, LabelsStandLevelWithTheirKeysInOneColumn) {
    Zarvel::Test::ProductStyle style;
    ShortcutsWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Where the text is drawn: a style sheet's margins lie inside the widget.
    const auto at = [&](const QString& name) {
        QWidget* widget = window.findChild<QWidget*>(name);
        // A missing widget gives a default QRect, which is invalid and so is caught by the check
        // on the first row.
        return widget ? widget->contentsRect().translated(widget->mapTo(&window, QPoint())) : QRect();
    };
    const QRect first = at("createNewFileLabel");
    ASSERT_TRUE(first.isValid());
    // Where a key's text ends: its label may be wider than the text.
    const auto keyEnd = [&](QLabel* key) {
        const QRect rect = at(key->objectName());
        // Both branches give the last pixel column of the text. With left 100 and a text 40 wide
        // the second gives 139, since QRect::right() also names the last column inside.
        return key->alignment() & Qt::AlignRight ? rect.right()
                                                 : rect.left() + key->fontMetrics().horizontalAdvance(key->text()) - 1;
    };
    const int right = keyEnd(window.findChild<QLabel*>("createNewFileCombination"));
    int rows = 0;
    for (QLabel* label : window.findChildren<QLabel*>(QRegularExpression("Label$"))) {
        // A title such as pagesNavigationTitleLabel has no partner ending in Combination, so the
        // lookup below skips it.
        const QString key = QString(label->objectName()).replace("Label", "Combination");
        if (!window.findChild<QLabel*>(key))
            continue;
        ++rows;
        EXPECT_EQ(at(label->objectName()).top(), at(key).top()) << label->objectName().toStdString();
        EXPECT_EQ(at(label->objectName()).left(), first.left()) << label->objectName().toStdString();
        EXPECT_EQ(keyEnd(window.findChild<QLabel*>(key)), right) << key.toStdString();
        // Level text: both labels place it alike within their heights.
        EXPECT_EQ(window.findChild<QLabel*>(key)->alignment() & Qt::AlignVertical_Mask,
                  label->alignment() & Qt::AlignVertical_Mask) << key.toStdString();
    }
    // Without this the test would pass on no rows at all, for instance after a change of the
    // naming scheme.
    EXPECT_GT(rows, 20);
}

}  // namespace

