#pragma once

#include <QByteArrayList>
#include <QWindow>

#include <memory>

namespace Zarvel::Test {

// A connection of its own to the X server of DISPLAY: asks the window manager for what its
// title-bar buttons do, and reads back what it made of a window.
class WindowManagerClient {
public:
    enum class State { Unmanaged = -1, Withdrawn = 0, Normal = 1, Iconic = 3 };

    WindowManagerClient();
    ~WindowManagerClient();
    WindowManagerClient(const WindowManagerClient&) = delete;
    WindowManagerClient& operator=(const WindowManagerClient&) = delete;

    bool Connected() const;
    // As a minimize button asks: WM_CHANGE_STATE with IconicState.
    void Minimize(WId window);
    // Sets the window's _NET_WM_STATE to these names, as a window manager does when it has
    // carried them out.
    void SetNetStates(WId window, const QByteArrayList& names);
    // The window's WM_STATE, which the window manager keeps; Unmanaged when it has none.
    State StateOf(WId window) const;
    // The names in the window's _NET_WM_STATE.
    QByteArrayList NetStatesOf(WId window) const;
    // From now on, counts the times the window is unmapped (a window manager unmaps a window it
    // minimizes): seen in order on this connection, however soon the window is back.
    void WatchUnmaps(WId window);
    int UnmapsSeen(WId window);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::Test
