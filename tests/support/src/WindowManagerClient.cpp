/*
 * Talks to the X server as a client of its own, so that a test can ask the window manager for
 * things and read what it has done to a window. Requests leave through Impl, which turns names
 * into atoms and back; state is read from window properties on demand. Unmap counts instead build
 * up from events, so WatchUnmaps has to come before the change that UnmapsSeen is to count.
 */
#include <TestSupport/WindowManagerClient.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

namespace Zarvel::Test {

struct WindowManagerClient::Impl {
    // Connects to the display named by DISPLAY. xcb_connect gives an object even on failure, so
    // Connected can ask it for the error and the destructor can always disconnect it.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // Stays XCB_NONE when the connection failed, as there is no setup to read it from.
    xcb_window_t root = XCB_NONE;
    std::map<xcb_window_t, int> unmaps;  // of the watched windows

    xcb_atom_t Atom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    QByteArray NameOf(xcb_atom_t atom) const {
        xcb_get_atom_name_reply_t* reply =
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
        if (!reply)
            return {};
        // The name in the reply has no terminating zero, so its length must be passed along.
        const QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
        return name;
    }

    // The 32-bit values of a property; empty when the window has none.
    std::vector<uint32_t> Values(xcb_window_t window, const char* property) const {
        // The limit of 64 counts 32-bit units, so at most 64 values are read and a longer property
        // is cut off.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        std::vector<uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The length is in bytes: 12 bytes make three values.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    // A client message to the root window, where window managers take requests about windows.
    void Ask(xcb_window_t window, const char* type, std::initializer_list<uint32_t> data) const {
        // Zeroed, so that values not given go out as 0. The message has room for five, and data
        // must not hold more.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom(type);
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        // Without this the request could stay in the connection's buffer while the test waits for
        // its effect.
        xcb_flush(connection);
    }
};

WindowManagerClient::WindowManagerClient() : impl_(std::make_unique<Impl>()) {
    if (Connected())
        impl_->root = xcb_setup_roots_iterator(xcb_get_setup(impl_->connection)).data->root;
}

WindowManagerClient::~WindowManagerClient() { xcb_disconnect(impl_->connection); }

bool WindowManagerClient::Connected() const { return xcb_connection_has_error(impl_->connection) == 0; }

void WindowManagerClient::Minimize(WId window) {
    const uint32_t iconic = 3;
    impl_->Ask(static_cast<xcb_window_t>(window), "WM_CHANGE_STATE", {iconic});
}

// Writes the property itself instead of asking the window manager, and replaces the whole list; no
// names leave it empty.
void WindowManagerClient::SetNetStates(WId window, const QByteArrayList& names) {
    std::vector<xcb_atom_t> atoms;
    for (const QByteArray& name : names)
        atoms.push_back(impl_->Atom(name.constData()));
    xcb_change_property(impl_->connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window),
                        impl_->Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                        atoms.data());
    xcb_flush(impl_->connection);
}

void WindowManagerClient::WatchUnmaps(WId window) {
    const auto id = static_cast<xcb_window_t>(window);
    // Watching a window again starts its count from zero.
    impl_->unmaps[id] = 0;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // A round trip: the events of every change after this call come on this connection.
    std::free(xcb_request_check(impl_->connection, xcb_change_window_attributes_checked(
                                                        impl_->connection, id, XCB_CW_EVENT_MASK, &mask)));
}

// Takes in all the events that have arrived, without waiting for more, and counts those of other
// watched windows too, as an event leaves the queue once read. A window never watched gives 0.
int WindowManagerClient::UnmapsSeen(WId window) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(impl_->connection)) {
        // The mask removes the bit that marks events sent by another client, so those count as
        // well.
        if ((event->response_type & 0x7f) == XCB_UNMAP_NOTIFY) {
            const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            if (const auto watched = impl_->unmaps.find(unmap->window); watched != impl_->unmaps.end())
                ++watched->second;
        }
        std::free(event);
    }
    const auto watched = impl_->unmaps.find(static_cast<xcb_window_t>(window));
    return watched == impl_->unmaps.end() ? 0 : watched->second;
}

WindowManagerClient::State WindowManagerClient::StateOf(WId window) const {
    const std::vector<uint32_t> values = impl_->Values(static_cast<xcb_window_t>(window), "WM_STATE");
    // The first value is the state number, which State's enumerators must match; without the
    // property no window manager has taken up the window.
    return values.empty() ? State::Unmanaged : static_cast<State>(values.front());
}

QByteArrayList WindowManagerClient::NetStatesOf(WId window) const {
    QByteArrayList names;
    for (const uint32_t atom : impl_->Values(static_cast<xcb_window_t>(window), "_NET_WM_STATE"))
        names << impl_->NameOf(atom);
    return names;
}

}  // namespace Zarvel::Test
