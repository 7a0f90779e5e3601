// Writes the content view of a document tab (toolbars, thumbnails, pages, side bars) over the
// real engine to a PNG, for review:
//   xvfb-run -a -s "-screen 0 1280x900x24" build/bin/FoliandraContentViewSnapshot
//       --scenario original|rotate|text|search|fsp|narrow|picker [--pdf FILE] [--width W] OUT.png
// Prefix QT_SCALE_FACTOR=2 for the @2x look. The eight review shots, into OUT/:
//   shot() { xvfb-run -a -s "-screen 0 1280x900x24" build/bin/FoliandraContentViewSnapshot "$@"; }
//   n=0; for s in original rotate text search fsp narrow picker; do
//       n=$((n + 1)); shot --scenario $s OUT/0$n-$s.png 2>OUT/0$n-$s.log; done
//   QT_SCALE_FACTOR=2 shot --scenario original OUT/08-original-2x.png 2>OUT/08-original-2x.log
// Without --pdf it writes and opens the page-view fixture. The states are reached the way a user
// gets there, by clicks and keys; see kScenarios. QML warnings are printed and fail the run.
#include "DocumentHarness.h"
#include "TextTransformItemImpl.h"

#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/View/PageItem.h>
#include <Foliandra/View/PageListItem.h>
#include <Foliandra/View/TextTransformItem.h>
#include <AppUtils/CommandLine.h>
#include <TestSupport/ReviewProgram.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using Zarvel::PDF::QML::Testing::DocumentHarness;
namespace QML = Zarvel::PDF::QML;

constexpr int kTimeoutMs = 20000;
// Object kinds of the pages model's hit tests.
constexpr int kImageObject = 1;
constexpr int kTextObject = 3;

bool Fail(const char* what) {
    std::fprintf(stderr, "snapshot: %s\n", what);
    return false;
}

// Every item under the root, delegates included (they are no QObject children).
template <typename Item>
QList<Item*> ItemsUnder(QQuickItem* root) {
    QList<Item*> found;
    if (auto* match = qobject_cast<Item*>(root))
        found << match;
    for (QQuickItem* child : root->childItems())
        found << ItemsUnder<Item>(child);
    return found;
}

// The shown tab and the steps of the scenarios over it.
struct Session {
    explicit Session(DocumentHarness& harness) : tab(harness), window(harness.window()) {}

    QPoint Centre(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    bool Click(const char* name, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QQuickItem* item = tab.Find(name);
        if (item == nullptr || !item->isVisible())
            return Fail(name);
        QTest::mouseClick(window, Qt::LeftButton, modifiers, Centre(item));
        DocumentHarness::Settle();
        return true;
    }
    bool ClickAt(const QPoint& at) {
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        DocumentHarness::Settle();
        return true;
    }
    QQuickItem* Pages() const { return tab.Find("pagesView"); }
    QQuickItem* CurrentPage() const {
        return DocumentHarness::Call(Pages(), "getCurrentPageItemInstance").value<QQuickItem*>();
    }
    // The first point of the current page, scanning rows from the top, where the test holds;
    // in scene coordinates.
    std::optional<QPoint> OnPage(const std::function<bool(int row, int x, int y)>& test) const {
        QQuickItem* page = CurrentPage();
        if (page == nullptr)
            return std::nullopt;
        const int row = page->property("delegateIndex").toInt();
        for (int y = 4; y < page->height(); y += 4)
            for (int x = 4; x < page->width(); x += 4)
                if (test(row, x, y))
                    return page->mapToScene(QPointF(x, y)).toPoint();
        return std::nullopt;
    }
    bool Inside(int row, int x, int y, int kind) const { return tab.model()->isInsideObject(row, x, y, kind); }
    // Scrolls the pages so that this scene point lies in the middle of the view; the point
    // after the scroll.
    QPoint Reveal(const QPoint& at) {
        const double middle = Pages()->mapToScene(QPointF(0, Pages()->height() / 2)).y();
        return at - QPoint(0, qRound(ScrollBy(at.y() - middle)));
    }
    // Scrolls the pages down (up when negative); how far they went.
    double ScrollBy(double dy) {
        auto* list = DocumentHarness::Call(Pages(), "getFlickable").value<QQuickItem*>();
        const double before = list->property("contentY").toDouble();
        list->setProperty("contentY", before + dy);
        DocumentHarness::Settle();
        return list->property("contentY").toDouble() - before;
    }
    // Shows the first page that holds an object of that kind.
    bool GoToPageWith(int kind) {
        const int count = Pages()->property("pagesCount").toInt();
        for (int row = 0; row < count; ++row) {
            DocumentHarness::Call(Pages(), "gotoPage", {row});
            DocumentHarness::Settle();
            if (OnPage([&](int r, int x, int y) { return Inside(r, x, y, kind); }))
                return true;
        }
        return Fail("no page holds the object");
    }
    bool WaitFor(const std::function<bool()>& condition, const char* what) {
        return QTest::qWaitFor(condition, kTimeoutMs) || Fail(what);
    }
    // Waits until the page items and thumbnails that exist show their images.
    bool WaitForImages() {
        const bool arrived = WaitFor(
            [this] {
                const auto pages = ItemsUnder<QML::PageItem>(tab.qml.root());
                const auto previews = ItemsUnder<QML::PageListItem>(tab.qml.root());
                for (QML::PageItem* item : pages) {
                    auto page = item->page().value<QPointer<Zarvel::PDF::UI::Page>>();
                    if (!page || !page->IsImageValid())
                        return false;
                }
                for (QML::PageListItem* item : previews)
                    if (!item->haveValidImage())
                        return false;
                return !pages.isEmpty() || !previews.isEmpty();
            },
            "images did not arrive");
        DocumentHarness::Settle();
        return arrived;
    }
    void Type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        DocumentHarness::Settle();
    }
    bool Resize(int width) {
        window->resize(width, window->height());
        tab.qml.root()->setWidth(width);
        QMetaObject::invokeMethod(tab.standIn("applicationWindow"), "sizeChanged");
        DocumentHarness::Settle();
        return true;
    }
    bool Save(const QString& file) {
        // The text cursor blinks with every repaint: show it in this frame.
        for (auto* text : ItemsUnder<QML::TextTransformItem>(tab.qml.root())) {
            QML::ImplOf(*text).cursorPhase = true;
            text->update();
        }
        DocumentHarness::Settle();
        const QImage image = window->grabWindow();
        if (image.isNull())
            return Fail("the window gave no image");
        return image.save(file) || Fail("cannot write the PNG");
    }

    DocumentHarness& tab;
    QQuickWindow* window;
};

// Fit width, then the next page and back up by a third of the view: the break between pages 1
// and 2 shows, and page 2 is current.
bool FitWidth(Session& s) {
    if (!s.Click("fitToWidthButtonToolbar") ||
        !s.WaitFor([&] { return s.tab.State("zoomMode").toInt() == 1; }, "the fit to width") ||
        !s.Click("nextPageButtonToolbar"))
        return false;
    s.ScrollBy(-s.Pages()->height() / 3);
    return true;
}

// Edit mode and a click a little inside the first object of that kind; its control, once there.
QQuickItem* SelectInEditMode(Session& s, int kind) {
    if (!s.Click("editButtonToolbar") ||
        !s.WaitFor([&] { return s.tab.State("editMode").toInt() == 0; }, "edit mode") || !s.GoToPageWith(kind))
        return nullptr;
    const auto object = s.OnPage([&](int row, int x, int y) { return s.Inside(row, x, y, kind); });
    if (!object || !s.ClickAt(s.Reveal(*object + QPoint(8, 6))) ||
        !s.WaitFor([&] { return s.Pages()->property("selectedPageObject").value<QObject*>() != nullptr; },
                   "the object's control"))
        return nullptr;
    return s.Pages()->property("selectedPageObject").value<QQuickItem*>();
}

// Edit mode, the picture selected and its rotate handle dragged to 30 degrees, still held.
bool Rotate(Session& s) {
    QQuickItem* control = SelectInEditMode(s, kImageObject);
    if (control == nullptr)
        return false;
    QQuickItem* handle = control->findChild<QQuickItem*>("rotateHandler");
    if (handle == nullptr)
        return Fail("rotateHandler");
    QQuickItem* image = control->parentItem();
    const QPointF centre = image->mapToScene(QPointF(image->width() / 2, image->height() / 2));
    const QPoint start = s.Centre(handle);
    const double radius = std::hypot(start.x() - centre.x(), start.y() - centre.y());
    QTest::mousePress(s.window, Qt::LeftButton, {}, start);
    for (int degrees = 5; degrees <= 30; degrees += 5) {
        const double radians = degrees * M_PI / 180;
        QTest::mouseMove(s.window, (centre + QPointF(std::sin(radians), -std::cos(radians)) * radius).toPoint());
    }
    DocumentHarness::Settle();
    return true;
}

// A text block opened for typing, with a few characters typed at its end.
bool EditText(Session& s) {
    QQuickItem* control = SelectInEditMode(s, kTextObject);
    if (control == nullptr)
        return false;
    // A second click on the selected block starts typing at the point.
    const QPoint end = control->mapToScene(QPointF(control->width() - 4, control->height() / 2)).toPoint();
    s.ClickAt(end);
    if (!s.WaitFor([&] { return control->property("inputEnabled").toBool(); }, "typing in the text block"))
        return false;
    QTest::keyClick(s.window, Qt::Key_End);
    s.Type(" and more");
    return true;
}

bool Search(Session& s) {
    if (!s.Click("searchButtonToolbar"))
        return false;
    QQuickItem* input = s.tab.Find("searchInput");
    if (!s.WaitFor([&] { return input->hasActiveFocus(); }, "focus in the search field"))
        return false;
    s.Type("line");
    QTest::keyClick(s.window, Qt::Key_Return);
    return s.WaitFor([&] { return s.tab.model()->getSearchResultsCount() > 0; }, "search hits");
}

bool Fsp(Session& s) {
    QSignalSpy modeChanged(s.tab.Object("contentView"), SIGNAL(viewModeChanged()));
    if (!s.Click("fspButton") || !(modeChanged.wait(kTimeoutMs) || Fail("the FSP grid")))
        return false;
    return s.Click("previewItem1") && s.Click("previewItem3", Qt::ControlModifier) &&
           s.Click("previewItem4", Qt::ControlModifier);
}

// Back from the grid to the thumbnails, then narrowed until the toolbar collapses.
bool Narrow(Session& s) {
    QSignalSpy modeChanged(s.tab.Object("contentView"), SIGNAL(viewModeChanged()));
    QQuickItem* undo = s.tab.Find("undoButtonToolbar");
    return Fsp(s) && s.Click("backButtonToolbar") && (modeChanged.wait(kTimeoutMs) || Fail("back from FSP")) &&
           s.Resize(820) && s.WaitFor([&] { return !undo->isVisible(); }, "the narrow toolbar");
}

// Annotation mode with the highlight selected and the colour picker of its side bar open.
bool Picker(Session& s) {
    if (!s.Click("annotationMode") || !s.WaitFor([&] { return s.tab.State("annotationMode").toInt() == 0; },
                                                 "annotation mode"))
        return false;
    const auto highlight = s.OnPage([&](int row, int x, int y) {
        return s.tab.model()->checkIfInsideAnnotationAndGetType(row, x, y) != 0;
    });
    if (!highlight || !s.ClickAt(s.Reveal(*highlight + QPoint(6, 6))))
        return false;
    if (!s.WaitFor([&] { return s.tab.Object("contentView")->property("sideBarState").toInt() == 3; },
                   "the highlight side bar"))
        return false;
    QQuickItem* table = s.tab.Find("highlightColorTable");
    QQuickItem* button = table ? table->findChild<QQuickItem*>("colorPickerButton") : nullptr;
    if (button == nullptr)
        return Fail("colorPickerButton");
    s.ClickAt(s.Centre(button));
    QQuickItem* loader = table->findChild<QQuickItem*>("colorPickerLoader");
    return s.WaitFor(
        [&] {
            auto* picker = loader->property("item").value<QObject*>();
            return picker != nullptr && picker->property("opened").toBool();
        },
        "the colour picker");
}

const std::pair<const char*, bool (*)(Session&)> kScenarios[] = {
    {"original", FitWidth}, {"rotate", Rotate}, {"text", EditText},  {"search", Search},
    {"fsp", Fsp},           {"narrow", Narrow}, {"picker", Picker},
};

const char kUsage[] =
    "Usage: FoliandraContentViewSnapshot [--scenario NAME] [--pdf FILE] [--width W] [--height H] OUT.png\n"
    "Draws the content view of a document tab in a review state and writes it to OUT.png.\n"
    "\n"
    "  --scenario NAME  original (the default), rotate, text, search, fsp, narrow or picker\n"
    "  --pdf FILE       the document to show; the page-view fixture when none is given\n"
    "  --width W        the window's width in pixels, 1160 unless given\n"
    "  --height H       the window's height in pixels, 780 unless given\n"
    "  -h, --help       show this help and exit\n";

int Run(const Zarvel::App::CommandLine& commandLine) {
    const QString scenario = commandLine.value("--scenario", "original");
    bool (*steps)(Session&) = nullptr;
    for (const auto& [name, function] : kScenarios)
        if (scenario == name)
            steps = function;
    if (steps == nullptr) {
        Fail("unknown scenario");
        return 2;
    }
    DocumentHarness tab;
    QString path = commandLine.value("--pdf");
    if (path.isEmpty())
        path = tab.PageViewPdf("pageview.pdf");
    const QSize size(commandLine.value("--width", "1160").toInt(), commandLine.value("--height", "780").toInt());
    if (tab.ShowContentView(path, size) == nullptr)
        return 1;
    Session session(tab);
    if (!session.WaitFor([&] { return session.Pages()->property("pagesCount").toInt() > 0; }, "pages") ||
        !session.WaitForImages() || !steps(session) || !session.WaitForImages() ||
        !session.Save(commandLine.operands.first()))
        return 1;
    const QStringList warnings = tab.qml.messages.unexpected();
    std::fprintf(stderr, "snapshot: %lld QML warnings\n", static_cast<long long>(warnings.size()));
    return warnings.isEmpty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the sandbox is made: "--help" and a wrong command line leave nothing behind.
    const Zarvel::App::CommandLine commandLine =
        Zarvel::App::ParseCommandLine(argc, argv, {"--scenario=", "--pdf=", "--width=", "--height="});
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "FoliandraContentViewSnapshot", kUsage, 1, 1);
        exitCode >= 0)
        return exitCode;
    Zarvel::Test::EnterReviewProgram(argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = Run(commandLine);
    }
    // The harness reports its own failures through gtest's assertions.
    if (Zarvel::Test::ReviewFailed())
        result = 1;
    Zarvel::Test::LeaveReviewProgram();
    return result;
}
