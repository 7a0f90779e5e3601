#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

struct xcb_connection_t;

namespace Zarvel::App {

// The splash's window made straight on the X server, over a connection of its own: the
// animation thread draws the frames and shows the window while the GUI thread is still busy
// building the program. The window's background is a pixmap that holds the latest frame, so the
// server repaints it by itself when it is uncovered, and no event is ever read.
class XSplashWindow {
public:
    // Takes the connection: null (the connection closed) where the screen's pixels are not a
    // QImage's 32-bit RGB, which the frames are sent in as they are.
    static std::unique_ptr<XSplashWindow> Create(xcb_connection_t* connection, int screen);
    // The server takes the window and its pixmap away with the connection.
    ~XSplashWindow();
    XSplashWindow(const XSplashWindow&) = delete;
    XSplashWindow& operator=(const XSplashWindow&) = delete;

    // Before the first Draw: the window is centred there, at its first frame's size (the plain
    // size without one), and has that colour until a frame is in. The icon is read by the
    // animation thread as it makes the window.
    void Place(const QPoint& centre, const QSize& plainSize, const QColor& background, const QString& iconFile);
    // Any thread. The window shows once its first frame is in.
    void Show();
    void Hide();
    // The animation thread; returns once the server has drawn it. The first call makes the
    // window; a null frame keeps the background.
    void Draw(const QImage& frame);
    // The window's id once made, else 0.
    uint32_t Id() const;

private:
    XSplashWindow(xcb_connection_t* connection, uint32_t root);
    void Make(const QSize& size);

    xcb_connection_t* const connection_;
    const uint32_t root_;
    QPoint centre_;
    QSize plainSize_;
    QRect geometry_;  // once made
    QColor background_;
    QByteArray title_, latinTitle_, windowClass_, machine_;
    QString iconFile_;
    uint32_t pixmap_ = 0;
    uint32_t gc_ = 0;

    mutable std::mutex mutex_;  // the window's id and whether it is wanted, drawn and mapped
    uint32_t window_ = 0;
    bool wanted_ = false;
    bool drawn_ = false;
    bool mapped_ = false;
};

}  // namespace Zarvel::App
