/*
 * Tests the tab strip on real widgets: tab widths, inserting, replacing and removing pages,
 * dragging, right clicks, the new-tab button, tooltips, the context menu and the shortening of
 * long names. The strip tests build a Strip and mostly fill it with labels as pages. The mouse
 * tests show the widget and wait until it is exposed, because they aim at tab positions, then send
 * events to the bar and watch the signals of the TabWidget around it. The context menu and name
 * tests need no Strip and use their class directly.
 */
#include <Foliandra/Utils/ShortcutProvider.h>
#include <Foliandra/View/TabBar.h>
#include <Foliandra/View/TabContextMenu.h>
#include <Foliandra/View/TabWidget.h>
#include <Foliandra/View/TabsController.h>
#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace Zarvel::PDF;
using UI::TabBar;
using UI::TabWidget;

namespace {

struct Strip {
    // The controller pointer is null, so the widget is tested here without any TabsController
    // behind it.
    Strip() : widget(QPointer<UI::TabsController>(), std::make_shared<Util::ShortcutProvider>()) {}

    // Looks the bar up by object name among the widget's children, so that name has to stay as it
    // is for these tests.
    TabBar* bar() { return widget.findChild<TabBar*>("m_tabBar"); }
    QWidget* AddPage(const QString& title) {
        auto* page = new QLabel(title);
        // An index equal to count() appends the page; it is the highest position that Insert
        // takes.
        widget.Insert(UI::TabData(page, title, nullptr, widget.count()));
        return page;
    }

    TabWidget widget;
};

// A move with the left button held; QTest::mouseMove carries no buttons.
void Drag(QWidget* widget, QPoint to) {
    // A move changes no button, so the button argument is NoButton, while the held left button
    // goes into the set of pressed ones. The global position is derived from the local one so that
    // the two agree.
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// One bar layout with the expected tab widths from left to right. widths needs an entry for each
// of the tabs, as the test indexes it by tab.
struct SizeCase {
    int tabs, barWidth, frameWidth;
    std::vector<int> widths;
};

class TabSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(TabSizes, ShrinkEvenlyWhenTheTabsDoNotFit) {
    const SizeCase c = GetParam();
    Strip strip;
    TabBar* bar = strip.bar();
    for (int i = 0; i < c.tabs; ++i)
        strip.AddPage(QString::number(i));
    // A fixed frame width makes the room for tabs predictable: the bar width less this frame.
    bar->findChild<QFrame*>("m_addButtonFrame")->setFixedWidth(c.frameWidth);
    bar->resize(c.barWidth, 28);
    for (int i = 0; i < c.tabs; ++i) {
        EXPECT_EQ(bar->tabSizeHint(i), QSize(c.widths[i], 28)) << "tab " << i;
    }
}

// The first two rows fit at the full 164 pixels, the second exactly: 3 * 164 + 30 = 522. In the
// third, 600 - 30 = 570 gives four tabs 142 with 2 left over, and the last two tabs take a pixel
// more. In the fourth, 600 - 28 = 572 gives five tabs 114, again with 2 left over for the last
// two.
INSTANTIATE_TEST_SUITE_P(Table, TabSizes,
                         testing::Values(SizeCase{3, 800, 30, {164, 164, 164}},
                                         SizeCase{3, 3 * 164 + 30, 30, {164, 164, 164}},
                                         SizeCase{4, 600, 30, {142, 142, 143, 143}},
                                         SizeCase{5, 600, 28, {114, 114, 114, 115, 115}}));

TEST(TabWidget, InsertsOnlyAtValidPositionsAndLogsTheOthersVerbosely) {
    Strip strip;
    QWidget* first = strip.AddPage("a");
    EXPECT_EQ(strip.widget.count(), 1);
    EXPECT_EQ(strip.widget.currentWidget(), first);
    auto* last = new QLabel("b");
    strip.widget.Insert(UI::TabData(last, "b", nullptr, 1));
    EXPECT_EQ(strip.widget.currentIndex(), 1);
    auto* front = new QLabel("c");
    strip.widget.Insert(UI::TabData(front, "c", nullptr, 0));
    EXPECT_EQ(strip.widget.widget(0), front);
    EXPECT_EQ(strip.widget.currentIndex(), 0);

    Zarvel::Test::LogCapture log;
    QLabel stray("stray");
    // The capture spans both rounds and its count adds up, so the quiet level 9 comes first and
    // must give 0. At 10 the two bad positions, -1 and one past the end, give 2.
    for (int verbosity : {9, 10}) {
        Zarvel::Test::ScopedVerbosity scope(verbosity);
        for (int index : {-1, strip.widget.count() + 1})
            strip.widget.Insert(UI::TabData(&stray, "x", nullptr, index));
        EXPECT_EQ(strip.widget.count(), 3);
        EXPECT_EQ(log.count(google::GLOG_INFO, "Zarvel::PDF::UI::TabWidget::Insert: Incorrect index for tab insertion!"),
                  verbosity >= 10 ? 2 : 0);
    }
}

TEST(TabWidget, ReplaceAnnouncesTheCurrentTabAgain) {
    Strip strip;
    strip.AddPage("a");
    strip.AddPage("b");
    QWidget* old = strip.AddPage("c");
    QSignalSpy current(&strip.widget, &QTabWidget::currentChanged);
    auto* page = new QLabel("new");
    // Index 2 is the current tab already, yet currentChanged must be heard, since the page behind
    // that index is another one.
    strip.widget.Replace(UI::TabData(page, "new", nullptr, 2));
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(current.last().at(0).toInt(), 2);
    EXPECT_EQ(strip.widget.currentWidget(), page);
    EXPECT_EQ(strip.widget.tabText(2), "new");
    EXPECT_EQ(strip.widget.count(), 3);
    // The replaced page is still alive after Replace, so the test deletes it.
    delete old;
}

TEST(TabWidget, RemovingTheCurrentTabSelectsTheLeftOne) {
    Strip strip;
    strip.AddPage("a");
    strip.AddPage("b");
    strip.AddPage("c");
    strip.widget.setCurrentIndex(1);
    // QTabBar would by default select the right neighbour, which would then have index 1; the
    // strip has to go to index 0 instead.
    strip.widget.removeTab(1);
    EXPECT_EQ(strip.widget.currentIndex(), 0);
}

TEST(TabBar, ReportsADragOutOnlyWhileMovable) {
    for (bool movable : {true, false}) {
        Strip strip;
        strip.AddPage("a");
        strip.AddPage("b");
        strip.widget.setMovable(movable);
        strip.widget.resize(600, 200);
        strip.widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip.widget));
        TabBar* bar = strip.bar();
        QSignalSpy left(&strip.widget, &TabWidget::TabHasLeft);
        const QPoint start = bar->tabRect(1).center();
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
        // The first step starts the drag inside the bar, the other two are above its top edge.
        // Although two positions lie outside, a movable strip must report the tab once.
        for (const QPoint to : {start + QPoint(5, 0), QPoint(start.x(), -1), QPoint(start.x(), -20)})
            Drag(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(start.x(), -20));
        if (movable) {
            ASSERT_EQ(left.count(), 1);
            EXPECT_EQ(left.first().at(0).toInt(), 1);
        } else {
            EXPECT_EQ(left.count(), 0);
        }
    }
}

TEST(TabBar, ReportsRightClicksOnTabsOnly) {
    Strip strip;
    for (const char* title : {"a", "b", "c"})
        strip.AddPage(title);
    strip.widget.resize(800, 200);
    strip.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip.widget));
    TabBar* bar = strip.bar();
    QSignalSpy requests(&strip.widget, &TabWidget::ContextMenuRequested);
    const QPoint onTab = bar->tabRect(2).center();
    QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, onTab);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.first().at(0).toInt(), 2);
    EXPECT_EQ(requests.first().at(1).toPoint(), bar->mapToGlobal(onTab));
    // Two pixels from the bar's right edge lie beyond the three tabs, so the count must stay at 1.
    QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, QPoint(bar->width() - 2, bar->height() / 2));
    EXPECT_EQ(requests.count(), 1);
}

TEST(TabBar, NewTabButtonShowsItsKeyAndRequestsATab) {
    Strip strip;
    auto* button = strip.bar()->findChild<QToolButton*>("m_addButton");
    ASSERT_NE(button, nullptr);
    // The key is compared in its native spelling, because that text differs between platforms.
    EXPECT_EQ(button->toolTip(),
              "New tab (" + QKeySequence("Ctrl+T").toString(QKeySequence::NativeText) + ")");
    QSignalSpy requests(&strip.widget, &TabWidget::AddTabRequested);
    button->click();
    EXPECT_EQ(requests.count(), 1);
}

TEST(TabBar, TabTooltipShowsTheTitleAsPlainText) {
    Strip strip;
    strip.AddPage("<b>a</b>.pdf");
    // Qt shows a tooltip that looks like markup as rich text, so a title with tags has to be
    // escaped to appear letter by letter.
    EXPECT_EQ(strip.bar()->tabToolTip(0), Qt::convertFromPlainText("<b>a</b>.pdf"));
}

TEST(TabContextMenu, OptionsEnableItsItems) {
    struct Case {
        unsigned options;
        bool open, close;
    };
    // The options are bits: 2 enables the three closing items, and 3 adds the bit of the first
    // item, which opens the file in a new window.
    for (const Case c : {Case{0, false, false}, Case{2, false, true}, Case{3, true, true}}) {
        UI::TabContextMenu menu(c.options);
        const QList<QAction*> actions = menu.actions();
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0]->objectName(), "openFileIntoNewWindow");
        EXPECT_EQ(actions[0]->isEnabled(), c.open) << c.options;
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(actions[i]->isEnabled(), c.close) << c.options << " " << i;
        EXPECT_EQ(actions[3]->text(), "Close other tabs");
    }
}

}  // namespace

// A name too long for its tab is shortened once, in the middle, with one "…" between letters:
// its start, the end of its stem and its extension stay; in a tab too narrow for that, letters
// of both ends. Wherever a letter fits, the name fits its tab.
TEST(TabNames, ShortenedOnceInTheMiddle) {
    const QFont font("Verdana", 9);
    const QFontMetrics metrics(font);
    // Widths are counted in letters of the same metrics that ElidedName gets, so the cases do not
    // depend on the pixel sizes of the font in use.
    const auto charsWide = [&](int n) { return metrics.horizontalAdvance(QString(n, 'n')); };
    const struct {
        QString name;
        int width;
        QString start, end;  // what the shown name starts and ends with
    } cases[] = {
        {"document.pdf", charsWide(10), "doc", "t.pdf"},
        {"document.pdf", charsWide(30), "document.pdf", "document.pdf"},
        {"Quarterly report 2026.pdf", charsWide(12), "Qua", "6.pdf"},
        {"merge-result(merged).pdf", charsWide(10), "mer", ").pdf"},
        {"a.b.c.d.e.f.g.h.i.j.k.pdf", charsWide(9), "a", ".pdf"},
        {"no extension at all here", charsWide(8), "no", "e"},
        // Too narrow to keep the extension (a dozen tabs): it is shortened with the rest.
        {"tab_document_number_1.pdf", metrics.horizontalAdvance("tab\u20261.pdf") - 1, "tab", "pdf"},
        {"tab_document_number_1.pdf", charsWide(4), "t", "f"},
        {"document.pdf", 1, "d", "f"},  // no room at all: the least it shows
    };
    for (const auto& c : cases) {
        const QString shown = TabBar::ElidedName(c.name, metrics, c.width);
        SCOPED_TRACE(testing::Message() << c.name.toStdString() << " in " << c.width << ": " << shown.toStdString());
        EXPECT_TRUE(shown.startsWith(c.start));
        EXPECT_TRUE(shown.endsWith(c.end));
        // A name shown whole has no "…", so the checks below do not apply to it.
        if (shown == c.name)
            continue;
        EXPECT_EQ(shown.count(QChar(0x2026)), 1);
        EXPECT_FALSE(shown.contains("..")) << "no run of dots";
        const int at = shown.indexOf(QChar(0x2026));
        EXPECT_TRUE(at > 0 && shown.at(at - 1) != '.' && shown.at(at + 1) != '.');
        // The case of width 1 has no room for even the shortest form, so fitting is not asked of
        // it.
        if (c.width > 1) {
            EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
        }
    }
}
