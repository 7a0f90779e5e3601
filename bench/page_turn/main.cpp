// Page turns in the page view: PgDn through the first pages of a real document, in the tab's
// real QML (ContentView with its thumbnails) over the real engine, at 100 % and at fit-width.
//
//   page_turn --file PDF [--turns 50] [--width 1400] [--height 900]
//
// For every PgDn: the time from the key to the first frame that shows the view moved, and to the
// first frame in which every page in the view shows an image drawn at its screen size. Run it on
// a display (xvfb-run) to draw as the program would there: it makes the program's renderer choice,
// so a display that renders OpenGL only in software (Xvfb) gets Qt's software renderer, as the
// program does; without a display it draws offscreen.
#include <AppUtils/CommandLine.h>
#include "DocumentHarness.h"

#include <Application/DisplaySettings.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/View/PageItem.h>
#include <TestSupport/ReviewProgram.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Zarvel::PDF::QML::Testing::DocumentHarness;
namespace QML = Zarvel::PDF::QML;
namespace UI = Zarvel::PDF::UI;

constexpr qint64 kTurnTimeoutMs = 10000;

template <typename Item>
void Collect(QQuickItem* item, std::vector<Item*>& found) {
    if (auto* match = qobject_cast<Item*>(item))
        found.push_back(match);
    for (QQuickItem* child : item->childItems())
        Collect(child, found);
}

// What the last synchronised frame took from the scene: the list's position, and whether every
// page in the view had an image of its screen size by then.
struct FrameState {
    double contentY = 0;
    bool sharp = false;
};

class TurnMeter {
public:
    TurnMeter(QQuickWindow& window, QQuickItem& list) : window(window), list(list) {
        QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [this] { OnSynchronized(); },
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { OnSwapped(); },
                         Qt::DirectConnection);
    }

    // Presses the key once; false on a time-out.
    bool Turn(Qt::Key key, double* movedMs, double* sharpMs) {
        const double before = list.property("contentY").toDouble();
        moved = sharp = -1;
        from = before;
        clock.start();
        // Sent as the window system delivers a key: the press, then the release, no event loop
        // run in between (QTest's key clicks process events before they return).
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &release);
        while ((moved < 0 || sharp < 0) && clock.elapsed() < kTurnTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (moved < 0 || sharp < 0)
            return false;
        *movedMs = moved / 1e6;
        *sharpMs = sharp / 1e6;
        return true;
    }

    // Shows every page in the view sharp before the first turn.
    bool Settle() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kTurnTimeoutMs) {
            window.update();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            if (synced.sharp)
                return true;
        }
        return false;
    }

private:
    bool PagesInViewSharp() const {
        std::vector<QML::PageItem*> items;
        Collect(&list, items);
        const double dpr = window.effectiveDevicePixelRatio();
        const QRectF view = list.mapRectToScene(QRectF(0, 0, list.width(), list.height()));
        int shown = 0;
        for (QML::PageItem* item : items) {
            if (!item->isVisible() || !item->mapRectToScene(item->boundingRect()).intersects(view))
                continue;
            auto* page = qobject_cast<UI::Page*>(item->page().value<QPointer<UI::Page>>().data());
            if (!page || !page->IsImageValid())
                return false;
            const QSize want = (QSizeF(item->width(), item->height()) * dpr).toSize();
            const QSize got = page->GetImage().size();
            if (std::abs(got.width() - want.width()) > 2 || std::abs(got.height() - want.height()) > 2)
                return false;
            ++shown;
        }
        return shown > 0;
    }

    void OnSynchronized() {
        synced.contentY = list.property("contentY").toDouble();
        synced.sharp = PagesInViewSharp();
    }

    void OnSwapped() {
        if (!clock.isValid())
            return;
        const qint64 now = clock.nsecsElapsed();
        if (moved < 0 && synced.contentY != from)
            moved = now;
        if (moved >= 0 && sharp < 0 && synced.sharp)
            sharp = now;
    }

    QQuickWindow& window;
    QQuickItem& list;
    QElapsedTimer clock;
    FrameState synced;
    double from = 0;
    qint64 moved = -1, sharp = -1;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
}

void Print(const char* zoom, const char* what, const std::vector<double>& ms) {
    std::printf("%-10s %-6s median %7.1f ms  p10 %7.1f  p90 %7.1f  min %7.1f  max %7.1f  (%zu turns)\n", zoom, what,
                Median(ms), Quantile(ms, 0.1), Quantile(ms, 0.9), Quantile(ms, 0), Quantile(ms, 1), ms.size());
}

}  // namespace

int Run(int argc, char** argv) {
    QApplication app(argc, argv);
    QString file;
    int turns = 50, width = 1400, height = 900;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--file") == 0)
            file = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--turns") == 0)
            turns = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--width") == 0)
            width = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--height") == 0)
            height = std::atoi(argv[i + 1]);
    }
    if (file.isEmpty() || turns < 1 || width < 200 || height < 200) {
        std::fprintf(stderr, "usage: page_turn --file PDF [--turns N] [--width W] [--height H]\n");
        return 2;
    }
    std::printf("page_turn: %s, %d turns, window %dx%d, platform %s\n", qPrintable(file), turns, width, height,
                qPrintable(QGuiApplication::platformName()));

    int failures = 0;
    for (const char* zoom : {"100 %", "fit-width"}) {
        DocumentHarness harness;
        QQuickItem* view = harness.ShowContentView(file, QSize(width, height));
        QQuickItem* list = view ? harness.Find("pagesList") : nullptr;
        QObject* zoomItem = view ? harness.Find("zoomItem") : nullptr;
        if (!list || !zoomItem) {
            std::fprintf(stderr, "page_turn: the page view did not show %s\n", qPrintable(file));
            return 1;
        }
        DocumentHarness::Call(harness.Find("pagesView"), "setFocus");
        if (std::strcmp(zoom, "100 %") == 0)
            zoomItem->setProperty("zoomValue", 100);
        else
            DocumentHarness::Call(zoomItem, "fitToWidth");
        TurnMeter meter(*harness.window(), *list);
        if (!meter.Settle()) {
            std::fprintf(stderr, "page_turn: the first pages never showed sharp\n");
            return 1;
        }
        std::vector<double> moved, sharp;
        for (int turn = 0; turn < turns; ++turn) {
            double m = 0, s = 0;
            if (!meter.Turn(Qt::Key_PageDown, &m, &s)) {
                ++failures;
                continue;
            }
            moved.push_back(m);
            sharp.push_back(s);
        }
        std::printf("%s: zoom %d %%, page %d of %d\n", zoom, zoomItem->property("zoomValue").toInt(),
                    list->property("currentIndex").toInt() + 1, list->property("count").toInt());
        Print(zoom, "moved", moved);
        Print(zoom, "sharp", sharp);
    }
    if (failures)
        std::printf("page_turn: %d turns never showed a moved or sharp frame within %lld ms\n", failures,
                    static_cast<long long>(kTurnTimeoutMs));
    return failures ? 1 : 0;
}

namespace {

const char kUsage[] =
    "Usage: page_turn --file PDF [--turns N] [--width W] [--height H]\n"
    "Times PgDn through the first N pages (50 unless given) of PDF in the tab's page view, at 100 %\n"
    "and at fit-width.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "page_turn", kUsage,
                                                            {"--file=", "--turns=", "--width=", "--height="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private profile, the display's own scene and the program's GUI-thread render loop.
    Zarvel::Test::EnterReviewProgram(argc, argv);
    // The scene the program would draw on this display.
    Zarvel::App::UseSoftwareGraphicsWhereOpenGLIsSoftware(argc, argv);
    int result = Run(argc, argv);
    if (Zarvel::Test::ReviewFailed())
        result = 1;
    Zarvel::Test::LeaveReviewProgram();
    return result;
}
