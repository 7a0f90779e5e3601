/*
 * Puts a splash picture on an X server with plain xcb requests. Create checks that the screen
 * takes the pixels unconverted, Place stores what the window will need, and the first Draw calls
 * Make to build it, so Place has to come earlier. Later Draws upload into the same pixmap and
 * clear the window to bring the new pixels up. Show and Hide share window_, wanted_, drawn_ and
 * mapped_ with the drawing thread under one mutex, and whichever of Show and Draw comes second
 * maps the window.
 */
#include "XSplashWindow.h"

#include <glog/logging.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zarvel::App {
namespace {

// The iterator's rem counts the screens left, so number 2 on a one-screen server stops after one
// step with rem at 0 and gives null. A negative number never enters the loop and gives the first
// screen.
const xcb_screen_t* ScreenOf(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0 && i < number; ++i) {
        xcb_screen_next(&it);
    }
    return it.rem > 0 ? it.data : nullptr;
}

// A QImage's RGB32 as the server takes it: 32 bits a pixel, red in the third byte, in the
// host's byte order.
bool TakesRgb32(xcb_connection_t* connection, const xcb_screen_t& screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const uint8_t hostOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (screen.root_depth != 24 || setup->image_byte_order != hostOrder) {
        return false;
    }
    // Stays false when the server lists no pixmap format of depth 24.
    bool format = false;
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == 24) {
            format = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
        }
    }
    // The screen names its root visual by id only; the colour masks have to be found by walking
    // the visuals of each depth. Make's window copies this visual from the root, so the check
    // holds for it too.
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem > 0;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen.root_visual) {
                return format && visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                       visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0xff00 &&
                       visual.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}

// The count is in items of the given format, not bytes: five 32-bit values are 5, and an 8-bit
// text is its length. An atom that Make could not get is NONE, and the property is then left out
// rather than sent as a bad request.
void SetProperty(xcb_connection_t* connection, uint32_t window, xcb_atom_t property, xcb_atom_t type, int format,
                 const void* data, size_t count) {
    if (property != XCB_ATOM_NONE && type != XCB_ATOM_NONE) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, format,
                            static_cast<uint32_t>(count), data);
    }
}

// _NET_WM_ICON's value: the width, the height, then each pixel as non-premultiplied ARGB, one
// 32-bit item each; empty for a file that is no image. A larger icon is scaled down, as the
// value must fit one request.
std::vector<uint32_t> IconCardinals(const QString& file) {
    // At most 128 * 128 + 2 = 16386 items, or 65544 bytes, well under a 256 KiB request.
    constexpr int kLargestSide = 128;
    QImage icon = QImage(file).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull()) {
        return {};
    }
    if (icon.width() > kLargestSide || icon.height() > kLargestSide) {
        // The proportions are kept: 512 by 256 becomes 128 by 64.
        icon = icon.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    std::vector<uint32_t> value{uint32_t(icon.width()), uint32_t(icon.height())};
    value.reserve(value.size() + size_t(icon.width()) * size_t(icon.height()));
    for (int y = 0; y < icon.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
        value.insert(value.end(), row, row + icon.width());
    }
    return value;
}

}  // namespace

std::unique_ptr<XSplashWindow> XSplashWindow::Create(xcb_connection_t* connection, int screen) {
    const xcb_screen_t* root = connection ? ScreenOf(connection, screen) : nullptr;
    if (!root || !TakesRgb32(connection, *root)) {
        // No object exists yet whose destructor would close the connection.
        if (connection) {
            xcb_disconnect(connection);
        }
        return nullptr;
    }
    return std::unique_ptr<XSplashWindow>(new XSplashWindow(connection, root->root));
}

XSplashWindow::XSplashWindow(xcb_connection_t* connection, uint32_t root) : connection_(connection), root_(root) {}

XSplashWindow::~XSplashWindow() { xcb_disconnect(connection_); }

// Only stores values; nothing is sent to the server until Make reads them.
void XSplashWindow::Place(const QPoint& centre, const QSize& plainSize, const QColor& background,
                          const QString& iconFile) {
    centre_ = centre;
    iconFile_ = iconFile;
    plainSize_ = plainSize;
    background_ = background;
    // Read here, on the GUI thread, which may rename the application later.
    title_ = QGuiApplication::applicationDisplayName().toUtf8();
    // For WM_NAME, whose STRING type holds Latin-1 text.
    latinTitle_ = QGuiApplication::applicationDisplayName().toLatin1();
    const QByteArray instance = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
    // WM_CLASS is two strings, instance then class, each with its own ending null. A file "app"
    // and a name "Demo" give "app\0Demo\0", 9 bytes, and the size sent must count both nulls.
    windowClass_ = instance + '\0' + QCoreApplication::applicationName().toLocal8Bit() + '\0';
    machine_ = QSysInfo::machineHostName().toLocal8Bit();
}

// Runs once, from the first Draw, and fixes the window's size for good. The lock is taken only at
// the end, so Show and Hide don't wait for the atom replies or the icon file.
void XSplashWindow::Make(const QSize& size) {
    xcb_connection_t* c = connection_;
    // A centre of (960, 540) and a size of 600 by 400 put the corner at (660, 340).
    geometry_ = QRect(QPoint(centre_.x() - size.width() / 2, centre_.y() - size.height() / 2), size);
    static constexpr std::array<const char*, 7> kNames = {
        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_SPLASH", "_MOTIF_WM_HINTS", "_NET_WM_NAME", "UTF8_STRING",
        "_NET_WM_PID",         "_NET_WM_ICON"};
    std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies{};
    // All the requests go out before the first reply is awaited, so the names cost about one round
    // trip instead of one each.
    for (size_t i = 0; i < kNames.size(); ++i) {
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kNames[i])), kNames[i]);
    }
    std::array<xcb_atom_t, kNames.size()> atoms{};
    for (size_t i = 0; i < kNames.size(); ++i) {
        // The reply is allocated by xcb and freed here; it is null on failure, which free accepts.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
    }
    // The names are bound by position and must keep the order of kNames.
    const auto [windowType, splashType, motifHints, netName, utf8, pid, netIcon] = atoms;

    const auto width = static_cast<uint16_t>(size.width());
    const auto height = static_cast<uint16_t>(size.height());
    pixmap_ = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap_, root_, width, height);
    gc_ = xcb_generate_id(c);
    // The values must follow the order of the mask's bits: foreground, then graphics exposures.
    // The mask drops the alpha byte, so 0xff102030 becomes 0x102030.
    const uint32_t gcValues[] = {background_.rgb() & 0xffffffu, 0};
    xcb_create_gc(c, gc_, pixmap_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    const xcb_rectangle_t all = {0, 0, width, height};
    // A new pixmap's contents are undefined, so it is filled before the window can show it.
    xcb_poly_fill_rectangle(c, pixmap_, gc_, 1, &all);

    const uint32_t window = xcb_generate_id(c);
    // Again in the order of the mask's bits: background pixmap, then border pixel.
    const uint32_t values[] = {pixmap_, 0};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root_, static_cast<int16_t>(geometry_.x()),
                      static_cast<int16_t>(geometry_.y()), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL, values);

    // What a window manager reads: no frame, the splash's type, never the focus, this place and
    // size only, and whose window it is.
    const uint32_t motif[5] = {2 /* decorations given */, 0, 0 /* none */, 0, 0};
    SetProperty(c, window, motifHints, motifHints, 32, motif, 5);
    SetProperty(c, window, windowType, XCB_ATOM_ATOM, 32, &splashType, 1);
    const uint32_t hints[9] = {1 | 2 /* input and state given */, 0 /* no input */, 1 /* normal */};
    SetProperty(c, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints, 9);
    // After the flags come x, y, width, height, then the minimum and maximum sizes; the other nine
    // items are zero. Equal minimum and maximum ask the window manager for a fixed size.
    const uint32_t sizeHints[18] = {1 | 2 | 16 | 32 /* user's place and size, minimum, maximum */,
                                    uint32_t(geometry_.x()), uint32_t(geometry_.y()), width, height, width, height,
                                    width, height};
    SetProperty(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, sizeHints, 18);
    SetProperty(c, window, netName, utf8, 8, title_.constData(), title_.size());
    SetProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latinTitle_.constData(), latinTitle_.size());
    SetProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, windowClass_.constData(), windowClass_.size());
    SetProperty(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, machine_.constData(), machine_.size());
    // A process id means something only on its own host, which WM_CLIENT_MACHINE above names.
    const uint32_t process = static_cast<uint32_t>(getpid());
    SetProperty(c, window, pid, XCB_ATOM_CARDINAL, 32, &process, 1);
    // The program's icon, where a window list or switcher shows one.
    const std::vector<uint32_t> icon = IconCardinals(iconFile_);
    if (!icon.empty()) {
        SetProperty(c, window, netIcon, XCB_ATOM_CARDINAL, 32, icon.data(), icon.size());
    }

    // Set last, as a non-zero id tells Draw and Id's callers that the window has been made.
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
}

// Before the first frame this only records the wish, and Draw maps the window later. The flush
// matters because xcb buffers requests and nothing else may send them soon.
void XSplashWindow::Show() {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = true;
    if (drawn_ && !mapped_) {
        xcb_map_window(connection_, window_);
        mapped_ = true;
        xcb_flush(connection_);
    }
}

// Called before the first frame, it withdraws the wish, so Draw leaves the window unmapped. drawn_
// stays set, so a later Show can map at once.
void XSplashWindow::Hide() {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = false;
    if (mapped_) {
        xcb_unmap_window(connection_, window_);
        mapped_ = false;
        xcb_flush(connection_);
    }
}

void XSplashWindow::Draw(const QImage& frame) {
    // An id of 0 means no window yet. Only this thread sets window_, so the rest of Draw may read
    // it without the lock.
    if (Id() == 0) {
        Make(frame.isNull() ? plainSize_ : frame.size());
    }
    if (!frame.isNull()) {
        QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
        // The pixmap keeps its first size: a larger frame is cut to its top left part, and a
        // smaller one leaves the pixels beyond it as they were.
        if (rgb.width() > geometry_.width() || rgb.height() > geometry_.height()) {
            rgb = rgb.copy(QRect(QPoint(), geometry_.size()));
        }
        // In bands that fit one request: without the big-requests extension one is 256 KiB.
        const size_t rowBytes = static_cast<size_t>(rgb.bytesPerLine());
        // The limit comes in 4-byte units, and 64 bytes are kept back for the request's header.
        // With 65535 units that leaves 262076 bytes; a 600-pixel row takes 2400, so a band is 109
        // rows and 400 rows go as 109, 109, 109 and 73.
        const size_t maxBytes = static_cast<size_t>(xcb_get_maximum_request_length(connection_)) * 4 - 64;
        // At least one row, as a band of 0 would never advance the loop.
        const int band = std::max(1, static_cast<int>(maxBytes / rowBytes));
        for (int y = 0; y < rgb.height(); y += band) {
            const int rows = std::min(band, rgb.height() - y);
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_, static_cast<uint16_t>(rgb.width()),
                          static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, 24,
                          static_cast<uint32_t>(rows * rowBytes), rgb.constScanLine(y));
        }
        // A width and height of 0 reach to the window's far edges, so all of it is cleared.
        xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);  // the window shows its background again
    }
    {
        // The block ends the lock before the wait for the server below, so Show and Hide are not
        // held up by it.
        std::lock_guard<std::mutex> lock(mutex_);
        drawn_ = true;
        if (wanted_ && !mapped_) {
            xcb_map_window(connection_, window_);
            mapped_ = true;
        }
    }
    // Back once the server has done all of it: a frame drawn is on screen.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

uint32_t XSplashWindow::Id() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return window_;
}

}  // namespace Zarvel::App
