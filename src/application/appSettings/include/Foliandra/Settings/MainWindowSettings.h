#pragma once

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings {

// Size, position and state of the main windows. Stored values that would put the window on no
// screen, or give it no size, are replaced by the default size centred on the primary screen.
class MainWindowSettings {
public:
    static constexpr int kMinimumWidth = 595;
    static constexpr int kMinimumHeight = 585;
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 690;

    explicit MainWindowSettings(const std::shared_ptr<App::ISettingsManager>& settings);

    int GetMinimumWidth() const { return kMinimumWidth; }
    int GetMinimumHeight() const { return kMinimumHeight; }

    // Qt::WindowState flags; only maximized and full screen after loading.
    int GetWindowState() const { return windowState_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetXPosition() const { return x_; }
    int GetYPosition() const { return y_; }

    // In memory only.
    void SetWindowState(int state) { windowState_ = state; }
    void SetWidth(int width) { width_ = width; }
    void SetHeight(int height) { height_ = height; }
    void SetXPosition(int x) { x_ = x; }
    void SetYPosition(int y) { y_ = y; }

    // Writes the maximized and full-screen bits of the state, and the geometry unless one of them
    // is set.
    void SaveWindowGeometry(int x, int y, int width, int height, int windowState);

private:
    std::shared_ptr<App::ISettingsManager> settings_;
    int windowState_ = 0;
    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
    int x_ = -1;
    int y_ = -1;
};

}  // namespace Zarvel::PDF::Settings
