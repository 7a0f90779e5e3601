/*
 * Plays the gesture calls from the scripted maps and records requests for a test to inspect.
 * GestureCalls() hands out the replacement if one is set, otherwise a single recording object
 * shared by the process.
 */
#include <WinCompat/Gestures.h>

#include <atomic>

namespace Zarvel::WinCompat {

namespace {

std::atomic<IGestureCalls*> replacement{nullptr};

}  // namespace

HWND RecordingGestureCalls::GetParent(HWND window) {
    const auto found = parents.find(window);
    return found != parents.end() ? found->second : nullptr;
}

LRESULT RecordingGestureCalls::DefWindowProcW(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    windowProcCalls.push_back({window, message, wParam, lParam});
    return windowProcResult;
}

// With a client origin of (100, 50), the screen point (130, 70) becomes (30, 20). A window without
// a scripted origin keeps the point as it is and still succeeds.
BOOL RecordingGestureCalls::ScreenToClient(HWND window, POINT* point) {
    if (!point) {
        return 0;
    }
    const auto found = clientOrigins.find(window);
    if (found != clientOrigins.end()) {
        point->x -= found->second.x;
        point->y -= found->second.y;
    }
    return 1;
}

BOOL RecordingGestureCalls::SetGestureConfig(HWND window, DWORD reserved, UINT count,
                                             const GESTURECONFIG* configs, UINT size) {
    // A refused call leaves no trace in configCalls.
    if (!configs || size != sizeof(GESTURECONFIG)) {
        return 0;
    }
    configCalls.push_back({window, reserved, size, std::vector<GESTURECONFIG>(configs, configs + count)});
    return 1;
}

BOOL RecordingGestureCalls::GetGestureInfo(HGESTUREINFO handle, GESTUREINFO* info) {
    const auto found = steps.find(handle);
    // The caller must fill in cbSize before the call, as the Windows call demands.
    if (!info || info->cbSize != sizeof(GESTUREINFO) || found == steps.end()) {
        return 0;
    }
    *info = found->second;
    // The scripted step may have been entered without its size, so it is set again after the copy.
    info->cbSize = sizeof(GESTUREINFO);
    return 1;
}

BOOL RecordingGestureCalls::CloseGestureInfoHandle(HGESTUREINFO handle) {
    closedHandles.push_back(handle);
    return 1;
}

// The replacement is looked up on each call, so a reference kept from earlier does not follow a
// later SetGestureCalls().
IGestureCalls& GestureCalls() {
    static RecordingGestureCalls recording;
    IGestureCalls* calls = replacement.load();
    return calls ? *calls : recording;
}

void SetGestureCalls(IGestureCalls* calls) {
    replacement.store(calls);
}

}  // namespace Zarvel::WinCompat
