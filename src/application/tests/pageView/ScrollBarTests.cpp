#include "DocumentHarness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace Zarvel::PDF::QML::Testing {
namespace {

constexpr int kBarSize = 11;

// A scroll bar as the user sees it: the handle's drawn extent along the bar, in scene
// coordinates, found in a picture of the window.
struct Handle {
    int start = 0;
    int end = 0;
    QColor colour;
    int middle() const { return (start + end) / 2; }
    int length() const { return end - start; }
};

// 0.6 of the handle's colour over what lies beneath.
QColor Blend(const QColor& handle, const QColor& under) {
    const auto mix = [](int a, int b) { return int(std::lround(0.6 * a + 0.4 * b)); };
    return QColor(mix(handle.red(), under.red()), mix(handle.green(), under.green()), mix(handle.blue(), under.blue()));
}
bool Near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

class ScrollBarTest : public ::testing::Test {
protected:
    void Show(const QString& path, int zoom = 0) {
        ASSERT_NE(tab.ShowContentView(path), nullptr);
        pages = tab.Find("pagesView");
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->property("pagesCount").toInt() > 0; }, 3000));
        list = DocumentHarness::Call(pages, "getFlickable").value<QQuickItem*>();
        if (zoom > 0) {
            const double width = Page()->width();
            tab.Find("zoomItem")->setProperty("zoomValue", zoom);
            ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->width() != width; }, 3000));
        }
        DocumentHarness::Settle();
    }
    QQuickItem* Page() const { return DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>(); }
    double Y() const { return list->property("contentY").toDouble(); }
    double X() const { return list->property("contentX").toDouble(); }
    QRect Scene(QQuickItem* item) const {
        return QRectF(item->mapToScene({0, 0}), QSizeF(item->width(), item->height())).toRect();
    }
    // The offscreen window gives no window grab; its content item grabs itself.
    QImage Grab() const {
        const QSharedPointer<QQuickItemGrabResult> grab = tab.window()->contentItem()->grabToImage();
        if (!grab)
            return {};
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        EXPECT_TRUE(ready.wait(5000));
        return grab->image();
    }
    // The handle in the bar along the item's right (vertical) or bottom edge; none when no
    // handle is drawn there. The handle lies 2 px in from the bar's inner edge; the bar's
    // first pixel shows what is beneath it.
    std::optional<Handle> FindHandle(QQuickItem* item, bool vertical) const {
        const QImage image = Grab();
        const QRect area = Scene(item);
        const int across = vertical ? area.right() + 1 - kBarSize : area.bottom() + 1 - kBarSize;
        const int span = vertical ? area.height() : area.width();
        const int first = vertical ? area.top() : area.left();
        const auto pixel = [&](int along, int offset) {
            return vertical ? image.pixelColor(across + offset, along) : image.pixelColor(along, across + offset);
        };
        std::optional<Handle> found;
        for (int along = first; along < first + span; ++along) {
            const QColor under = pixel(along, 0);
            const QColor drawn = pixel(along, 6);
            if (Near(drawn, under, 6))
                continue;
            if (!found)
                found = Handle{along, along, drawn};
            found->end = along + 1;
        }
        if (found)
            found->colour = pixel(found->middle(), 6);
        return found;
    }
    QColor Under(QQuickItem* item, bool vertical, int along) const {
        const QImage image = Grab();
        const QRect area = Scene(item);
        return vertical ? image.pixelColor(area.right() + 1 - kBarSize, along)
                        : image.pixelColor(along, area.bottom() + 1 - kBarSize);
    }
    QPoint OnBar(QQuickItem* item, bool vertical, int along) const {
        const QRect area = Scene(item);
        return vertical ? QPoint(area.right() + 1 - kBarSize / 2, along) : QPoint(along, area.bottom() + 1 - kBarSize / 2);
    }
    void Wheel(const QPoint& at, const QPoint& delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QPoint& pixels = {}) {
        QWheelEvent event(at, tab.window()->mapToGlobal(at), pixels, delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(tab.window(), &event);
        DocumentHarness::Settle();
    }
    // Into the middle of the document and of the page's width, away from every bound.
    void ToTheMiddle() {
        DocumentHarness::Call(pages, "gotoPage", {4});
        DocumentHarness::Settle();
        list->setProperty("contentY", Y() + 100);
        const double originX = list->property("originX").toDouble();
        const double room = list->property("contentWidth").toDouble() - list->width();
        list->setProperty("contentX", originX + std::max(0.0, room / 2));
        DocumentHarness::Settle();
    }

    DocumentHarness tab;
    QQuickItem* pages = nullptr;
    QQuickItem* list = nullptr;
};

// A wheel notch moves the pages by 20 px the way it turns, sideways for a sideways wheel, and a
// touchpad by half its pixels. Shift does not turn the wheel sideways. Over a bar the wheel moves along that bar, a page a notch
// with Shift.
TEST_F(ScrollBarTest, TheWheelScrollsByItsStep) {
    Show(tab.TextPdf("text.pdf"), 250);
    const QPoint middle = pages->mapToScene({pages->width() / 2, pages->height() / 2}).toPoint();
    const QRect area = Scene(pages);
    const QPoint onVertical = OnBar(pages, true, area.center().y());
    const QPoint onHorizontal = OnBar(pages, false, area.center().x());
    const double page = list->height() - 2;  // the vertical bar's length: a pixel off each end
    struct Case {
        const char* what;
        QPoint at;
        QPoint delta;
        Qt::KeyboardModifiers modifiers;
        double dx, dy;
        QPoint pixels = {};  // a wheel without a pixel delta
    } cases[] = {
        {"a notch down", middle, {0, -120}, Qt::NoModifier, 0, 20},
        {"a notch up", middle, {0, 120}, Qt::NoModifier, 0, -20},
        {"three notches at once", middle, {0, -360}, Qt::NoModifier, 0, 60},
        {"Shift keeps the wheel vertical", middle, {0, -120}, Qt::ShiftModifier, 0, 20},
        {"a sideways wheel", middle, {-120, 0}, Qt::NoModifier, 20, 0},
        {"a sideways wheel back", middle, {120, 0}, Qt::NoModifier, -20, 0},
        {"a touchpad's pixels, halved", middle, {0, -120}, Qt::NoModifier, 0, 15, {0, -30}},
        {"a touchpad's pixels sideways", middle, {-120, 0}, Qt::NoModifier, 15, 0, {-30, 0}},
        {"over the vertical bar", onVertical, {0, -120}, Qt::NoModifier, 0, 20},
        {"Shift over the vertical bar", onVertical, {0, -120}, Qt::ShiftModifier, 0, page},
        {"over the horizontal bar", onHorizontal, {0, -120}, Qt::NoModifier, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToTheMiddle();
        const double x = X(), y = Y();
        const int zoom = tab.Find("zoomItem")->property("zoomValue").toInt();
        Wheel(c.at, c.delta, c.modifiers, c.pixels);
        EXPECT_NEAR(X() - x, c.dx, 0.5);
        EXPECT_NEAR(Y() - y, c.dy, 0.5);
        EXPECT_EQ(tab.Find("zoomItem")->property("zoomValue").toInt(), zoom) << "no zoom";
    }
}

// The bars show while the pages are larger than the view, and take their room from it.
struct ShownCase {
    const char* what;
    int pages, zoom;
    bool vertical, horizontal;
};
class ScrollBarShownTest : public ScrollBarTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ScrollBarShownTest, ABarShowsWhileThePagesAreLargerThanTheView) {
    const ShownCase& c = GetParam();
    Show(tab.TextPdf("text.pdf", c.pages), c.zoom);
    EXPECT_EQ(FindHandle(pages, true).has_value(), c.vertical);
    EXPECT_EQ(FindHandle(pages, false).has_value(), c.horizontal);
    EXPECT_EQ(list->width(), pages->width() - (c.vertical ? kBarSize : 0));
    EXPECT_EQ(list->height(), pages->height() - (c.horizontal ? kBarSize : 0));
}
INSTANTIATE_TEST_SUITE_P(Documents, ScrollBarShownTest,
                         ::testing::Values(ShownCase{"ten pages", 10, 0, true, false},
                                           ShownCase{"ten wide pages", 10, 250, true, true},
                                           ShownCase{"a small page", 1, 20, false, false}),
                         [](const auto& info) { return std::to_string(info.index); });

// The handle: its colour idle, under the mouse and pressed; dragged, the pages follow it; a
// press on the track beside it brings its middle to the press, and the drag goes on from there.
TEST_F(ScrollBarTest, TheHandleDragsAndThePressOnTheTrackJumps) {
    Show(tab.TextPdf("text.pdf"), 250);
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const auto position = [&] { return vertical ? Y() : X(); };
        ToTheMiddle();
        std::optional<Handle> handle = FindHandle(pages, vertical);
        ASSERT_TRUE(handle.has_value());
        const QColor under = Under(pages, vertical, handle->middle());
        EXPECT_TRUE(Near(handle->colour, Blend("#878888", under))) << handle->colour.name().toStdString();

        const QRect area = Scene(pages);
        // The bar keeps a pixel off each end, and the corner between the bars.
        const int track = (vertical ? area.height() : area.width()) - kBarSize - 2;
        const double range = vertical ? list->property("contentHeight").toDouble() - list->height()
                                      : list->property("contentWidth").toDouble() - list->width();
        const double perPixel = range / (track - handle->length() - 3);

        const QPoint grip = OnBar(pages, vertical, handle->middle());
        QTest::mouseMove(tab.window(), grip);
        DocumentHarness::Settle();
        EXPECT_TRUE(Near(FindHandle(pages, vertical)->colour, Blend("#717272", under))) << "hovered";
        QTest::mousePress(tab.window(), Qt::LeftButton, {}, grip);
        DocumentHarness::Settle();
        EXPECT_TRUE(Near(FindHandle(pages, vertical)->colour, Blend("#515252", under))) << "pressed";
        const double before = position();
        const QPoint step = vertical ? QPoint(0, 40) : QPoint(40, 0);
        QTest::mouseMove(tab.window(), grip + step / 2);
        QTest::mouseMove(tab.window(), grip + step);
        DocumentHarness::Settle();
        EXPECT_NEAR(position() - before, 40 * perPixel, 0.05 * 40 * perPixel + 2) << "dragged";
        EXPECT_NEAR(FindHandle(pages, vertical)->start, handle->start + 40, 2);
        QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, grip + step);
        DocumentHarness::Settle();

        // A press on the track a little past the handle. The list estimates its length anew
        // as it makes the pages it jumps to, so the handle comes only about under the press.
        handle = FindHandle(pages, vertical);
        const int far = handle->end + 25;
        const QPoint press = OnBar(pages, vertical, far);
        QTest::mousePress(tab.window(), Qt::LeftButton, {}, press);
        DocumentHarness::Settle();
        const Handle jumpedTo = *FindHandle(pages, vertical);
        EXPECT_NEAR(jumpedTo.middle(), far, 15) << "its middle at the press";
        const double jumped = position();
        EXPECT_GT(jumped, before);
        QTest::mouseMove(tab.window(), press - step / 2);
        QTest::mouseMove(tab.window(), press - step);
        DocumentHarness::Settle();
        EXPECT_NEAR(position() - jumped, -40 * perPixel, 0.2 * 40 * perPixel + 2) << "dragged after the jump";
        QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, press - step);
        DocumentHarness::Settle();
    }
}

// The thumbnails have a vertical bar only; the wheel and the handle move them as they move the
// pages.
TEST_F(ScrollBarTest, TheThumbnailsScrollAsThePagesDo) {
    Show(tab.TextPdf("text.pdf", 20));
    QQuickItem* thumbnails = tab.Find("thumbnailList");
    QQuickItem* grid = tab.Find("previewList");
    const auto y = [&] { return grid->property("contentY").toDouble(); };
    EXPECT_FALSE(FindHandle(thumbnails, false).has_value());
    const std::optional<Handle> handle = FindHandle(thumbnails, true);
    ASSERT_TRUE(handle.has_value());
    EXPECT_NEAR(handle->start, Scene(thumbnails).top() + 3, 2) << "at the top";
    EXPECT_TRUE(Near(handle->colour, Blend("#878888", Under(thumbnails, true, handle->middle()))));

    const QPoint middle = grid->mapToScene({grid->width() / 2, grid->height() / 2}).toPoint();
    Wheel(middle, {0, -120});
    EXPECT_NEAR(y(), 20, 0.5);
    Wheel(middle, {0, -240});
    EXPECT_NEAR(y(), 60, 0.5);
    Wheel(middle, {0, 120});
    EXPECT_NEAR(y(), 40, 0.5);

    const QPoint grip = OnBar(thumbnails, true, FindHandle(thumbnails, true)->middle());
    const double before = y();
    QTest::mousePress(tab.window(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(tab.window(), grip + QPoint(0, 15));
    QTest::mouseMove(tab.window(), grip + QPoint(0, 30));
    QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, grip + QPoint(0, 30));
    DocumentHarness::Settle();
    EXPECT_GT(y(), before + 30) << "the content is longer than the view";
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
