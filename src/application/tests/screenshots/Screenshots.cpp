// Writes review screenshots of the signature window and of the QML gallery into a folder.
// Run under xvfb-run (see README of this folder); QT_SCALE_FACTOR=2 gives the 2× gallery.
#include <AppUtils/CommandLine.h>
#include <Foliandra/UI/SignatureWindow.h>
#include <QmlTestSupport/QmlTestKit.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

// Needs a running QApplication, because the style sheet is set on qApp, where it stays after the
// return.
bool SignatureShot(const QString& folder) {
    QFile sheet(":/productStyle.qss");
    if (!sheet.open(QIODevice::ReadOnly) || !QFile::exists(":/signature/sign.png")) {
        std::fprintf(stderr, "style sheet or signature images missing\n");
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    QWidget mainWindow;
    // The object name lets the selector below match this widget alone, so the signature window
    // does not inherit the grey background.
    mainWindow.setObjectName("mainWindowStandIn");
    mainWindow.setStyleSheet("QWidget#mainWindowStandIn { background-color: #d5d7e0; }");
    mainWindow.setGeometry(0, 0, 1200, 800);
    mainWindow.show();
    Zarvel::PDF::UI::SignatureWindow window(&mainWindow);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    QTest::mouseClick(window.findChild<QPushButton*>("blueButton"), Qt::LeftButton);
    window.findChild<QSlider*>("penSizeSlider")->setValue(4);
    QWidget* area = window.findChild<QWidget*>("scribbleArea");
    const auto send = [area](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        // The handler gets the point both in the area's own coordinates and on the screen;
        // sendEvent delivers at once, so the stroke's events keep their order.
        QMouseEvent event(type, p, area->mapToGlobal(p.toPoint()), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    };
    // A looping hand-written stroke.
    send(QEvent::MouseButtonPress, {60, 150}, Qt::LeftButton);
    for (int i = 0; i <= 120; ++i) {
        const double t = i / 120.0;
        // x runs evenly from 60 to 330 while a sine wave of height 40 rides on a line rising by
        // 20. Halfway, at i = 60, t is 0.5 and the point is about (195, 151).
        send(QEvent::MouseMove, {60 + 270 * t, 150 - 40 * std::sin(t * 12) - 20 * t}, Qt::LeftButton);
    }
    // Buttons lists what is still held after the event, hence none on release.
    send(QEvent::MouseButtonRelease, {330, 110}, Qt::NoButton);
    QTest::qWait(100);
    QPixmap shot = mainWindow.grab();
    QPainter painter(&shot);
    painter.drawPixmap(window.pos(), window.grab());
    painter.end();
    return shot.save(folder + "/signature_window.png");
}

bool GalleryShot(const QString& folder, const QString& name) {
    // Destroyed in reverse order: the window goes first, then the root item it shows, then the
    // engine.
    Zarvel::Test::QmlTestEngine engine;
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(engine.create(QUrl("qrc:/gallery/Gallery.qml"))));
    if (!root) {
        return false;
    }
    auto window = Zarvel::Test::ShowInWindow(root.get(), root->size().toSize());
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return false;
    }
    // A gallery without this item is still photographed, just without a hover. mapToScene turns
    // the point inside the item into window coordinates.
    if (QQuickItem* hovered = root->findChild<QQuickItem*>("hoverMe")) {
        QTest::mouseMove(window.get(), hovered->mapToScene({45, 17}).toPoint());
    }
    // Runs the event loop so that the mouse move is handled and drawn before the grab.
    QTest::qWait(400);
    return window->grabWindow().save(folder + "/" + name);
}

const char kUsage[] =
    "Usage: FoliandraScreenshots [FOLDER]\n"
    "Writes review screenshots of the QML gallery and the signature window into FOLDER, the\n"
    "current folder unless given. With QT_SCALE_FACTOR=2 it writes the gallery at 2x.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    const Zarvel::App::CommandLine commandLine = Zarvel::App::ParseCommandLine(argc, argv);
    // A negative code means carry on. Any other ends the run here, before QApplication would need
    // a display.
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "FoliandraScreenshots", kUsage, 0, 1);
        exitCode >= 0)
        return exitCode;
    QApplication app(argc, argv);
    const QString folder = commandLine.operands.value(0, QDir::currentPath());
    QDir().mkpath(folder);
    // A factor of exactly "1" counts as unscaled, like an unset one.
    const bool scaled = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") && qgetenv("QT_SCALE_FACTOR") != "1";
    bool ok = GalleryShot(folder, scaled ? "gallery@2x.png" : "gallery.png");
    if (!scaled) {
        // The call stands left of && so that it runs even when the gallery failed.
        ok = SignatureShot(folder) && ok;
    }
    std::printf("%s screenshots in %s\n", ok ? "Wrote" : "FAILED writing", qPrintable(folder));
    return ok ? 0 : 1;
}
