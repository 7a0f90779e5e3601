/*
 * Narrows a native message by its kind, response type and error fields; true stops Qt's own
 * handling, false leaves the message to Qt.
 */
#include "XcbRaceFilter.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace Zarvel::App {

bool XcbRaceFilter::nativeEventFilter(const QByteArray& eventType, void* message, long*) {
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // In the X protocol a response type of 0 marks an error, and only then does the error layout
    // below apply.
    if (event->response_type != 0)
        return false;
    const auto* error = static_cast<const xcb_generic_error_t*>(message);
    // XCB_WINDOW is the code for BadWindow.
    return error->error_code == XCB_WINDOW && error->major_code == XCB_TRANSLATE_COORDINATES;
}

}  // namespace Zarvel::App
