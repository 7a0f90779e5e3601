/*
 * Loads the window's state and geometry once, at construction, and repairs a geometry that cannot
 * be shown. Saving goes straight to the store and leaves the loaded values as they are, so the
 * getters do not reflect it.
 */
#include <Foliandra/Settings/MainWindowSettings.h>

#include <Settings/ISettingsManager.h>

#include <QGuiApplication>
#include <QScreen>

namespace Zarvel::PDF::Settings {

namespace {

const std::string kStateKey = "mainWindowSizeType";
const std::string kWidthKey = "mainWindowWidth";
const std::string kHeightKey = "mainWindowHeight";
const std::string kXKey = "mainWindowXPosition";
const std::string kYKey = "mainWindowYPosition";

constexpr int kMaximized = 2;
constexpr int kFullScreen = 4;
// Only these bits of a Qt::WindowStates are remembered: minimized is never restored, and the
// active bit says nothing about the geometry.
constexpr int kRememberedBits = kMaximized | kFullScreen;

bool IsOnAScreen(const QPoint& point) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(point)) {  // the edges count as inside
            return true;
        }
    }
    return false;
}

}  // namespace

MainWindowSettings::MainWindowSettings(const std::shared_ptr<App::ISettingsManager>& settings)
    : settings_(settings) {
    // A stored 3, minimized and maximized together, becomes 2.
    windowState_ = settings_->GetInt(kStateKey, 0) & kRememberedBits;
    width_ = settings_->GetInt(kWidthKey, kDefaultWidth);
    height_ = settings_->GetInt(kHeightKey, kDefaultHeight);
    x_ = settings_->GetInt(kXKey, -1);
    y_ = settings_->GetInt(kYKey, -1);

    // Only the top-left corner is tested, and one bad value replaces all four. The -1 read for an
    // absent y also leads here, so a first run is centred. x may be negative, as on a screen left
    // of the primary one.
    if (width_ == 0 || height_ == 0 || y_ < 0 || !IsOnAScreen(QPoint(x_, y_))) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QPoint centre = primary ? primary->geometry().center() : QPoint();
        width_ = kDefaultWidth;
        height_ = kDefaultHeight;
        // On a 1920 x 1080 screen at the origin the centre is (959, 539), which gives x = 319 and
        // y = 194.
        x_ = centre.x() - kDefaultWidth / 2;
        y_ = centre.y() - kDefaultHeight / 2;
    }
}

void MainWindowSettings::SaveWindowGeometry(int x, int y, int width, int height, int windowState) {
    settings_->SetInt(kStateKey, windowState & kRememberedBits);
    if (windowState & kRememberedBits) {
        return;  // the normal window's geometry stays as stored
    }
    settings_->SetInt(kWidthKey, width);
    settings_->SetInt(kHeightKey, height);
    settings_->SetInt(kXKey, x);
    settings_->SetInt(kYKey, y);
}

}  // namespace Zarvel::PDF::Settings
