#pragma once

#include <cstdint>
#include <map>
#include <vector>

// The touch-gesture messages, records and calls of the Windows API, under our own names.
namespace Zarvel::WinCompat {

using HWND = void*;
using HGESTUREINFO = void*;
using BOOL = int;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using ULONGLONG = std::uint64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_GESTURE = 0x0119;
constexpr UINT WM_GESTURENOTIFY = 0x011A;

// Gesture ids.
constexpr DWORD GID_BEGIN = 1;
constexpr DWORD GID_END = 2;
constexpr DWORD GID_ZOOM = 3;
constexpr DWORD GID_PAN = 4;
constexpr DWORD GID_ROTATE = 5;
constexpr DWORD GID_TWOFINGERTAP = 6;
constexpr DWORD GID_PRESSANDTAP = 7;

// Flags of a gesture step.
constexpr DWORD GF_BEGIN = 0x1;
constexpr DWORD GF_INERTIA = 0x2;
constexpr DWORD GF_END = 0x4;

// Configuration flags: the whole gesture, and the pan options.
constexpr DWORD GC_ALLGESTURES = 0x1;
constexpr DWORD GC_PAN_WITH_SINGLE_FINGER_VERTICALLY = 0x2;
constexpr DWORD GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY = 0x4;
constexpr DWORD GC_PAN_WITH_GUTTER = 0x8;
constexpr DWORD GC_PAN_WITH_INERTIA = 0x10;

struct POINT {
    std::int32_t x;
    std::int32_t y;
};

struct POINTS {
    short x;
    short y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct GESTUREINFO {
    UINT cbSize;
    DWORD dwFlags;
    DWORD dwID;
    HWND hwndTarget;
    POINTS ptsLocation;
    DWORD dwInstanceID;
    DWORD dwSequenceID;
    ULONGLONG ullArguments;
    UINT cbExtraArgs;
};

struct GESTURENOTIFYSTRUCT {
    UINT cbSize;
    DWORD dwFlags;
    HWND hwndTarget;
    POINTS ptsLocation;
    DWORD dwInstanceID;
};

struct GESTURECONFIG {
    DWORD dwID;
    DWORD dwWant;
    DWORD dwBlock;
};

static_assert(sizeof(GESTURECONFIG) == 12, "GESTURECONFIG has the system's layout");
static_assert(sizeof(void*) != 8 || sizeof(GESTUREINFO) == 56, "GESTUREINFO has the system's layout");

// The window and gesture calls that gesture handling makes.
class IGestureCalls {
public:
    virtual ~IGestureCalls() = default;
    virtual HWND GetParent(HWND window) = 0;
    virtual LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual BOOL ScreenToClient(HWND window, POINT* point) = 0;
    virtual BOOL SetGestureConfig(HWND window, DWORD reserved, UINT count,
                                  const GESTURECONFIG* configs, UINT size) = 0;
    virtual BOOL GetGestureInfo(HGESTUREINFO handle, GESTUREINFO* info) = 0;
    virtual BOOL CloseGestureInfoHandle(HGESTUREINFO handle) = 0;
};

// No native gesture messages arrive on this platform: the calls answer from a script and
// record what they are asked, so tests can play gestures through.
class RecordingGestureCalls : public IGestureCalls {
public:
    struct WindowProcCall {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct ConfigCall {
        HWND window;
        DWORD reserved;
        UINT size;
        std::vector<GESTURECONFIG> configs;
    };

    // Script: window -> parent (none when absent), window -> client origin on the screen,
    // the default window procedure's answer, and the steps that GetGestureInfo knows.
    std::map<HWND, HWND> parents;
    std::map<HWND, POINT> clientOrigins;
    LRESULT windowProcResult = 0;
    std::map<HGESTUREINFO, GESTUREINFO> steps;

    // Record.
    std::vector<WindowProcCall> windowProcCalls;
    std::vector<ConfigCall> configCalls;
    std::vector<HGESTUREINFO> closedHandles;

    HWND GetParent(HWND window) override;
    LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL ScreenToClient(HWND window, POINT* point) override;
    BOOL SetGestureConfig(HWND window, DWORD reserved, UINT count, const GESTURECONFIG* configs,
                          UINT size) override;
    // Fails for an unknown handle or a record of the wrong size.
    BOOL GetGestureInfo(HGESTUREINFO handle, GESTUREINFO* info) override;
    BOOL CloseGestureInfoHandle(HGESTUREINFO handle) override;
};

// The calls in use; a process-wide RecordingGestureCalls unless replaced.
IGestureCalls& GestureCalls();
// Not owned; null brings the default back.
void SetGestureCalls(IGestureCalls* calls);

}  // namespace Zarvel::WinCompat
