/*
 * Translates Windows touch gesture messages into typed gesture objects for a consumer. On a
 * gesture notification the producer asks Route for the consumer under the touch point, asks that
 * consumer which gestures it wants and configures the window to match. The gesture messages that
 * follow are decoded and handed to the same consumer, which is kept in the producer's state until
 * the next notification. Start values are captured on the begin step and repeated in later steps.
 */
#include <Application/LookAndFeel/Gesture.h>

#include <array>
#include <cstdint>

namespace Zarvel::App {

namespace WC = WinCompat;

const int Gesture::All = 1;
const int Gesture::None = 0;

void Gesture::Consumer::OnGesture(const PressAndTap&) {}
void Gesture::Consumer::OnGesture(const Tap&) {}
void Gesture::Consumer::OnGesture(const Rotate&) {}
void Gesture::Consumer::OnGesture(const Zoom&) {}
void Gesture::Consumer::OnGesture(const Pan&) {}

// The defaults refuse every gesture, so a consumer receives only the kinds whose WantGesture it
// overrides, and it needs the matching OnGesture to act on them.
int Gesture::Consumer::WantGesture(const PressAndTap&) {
    return None;
}
int Gesture::Consumer::WantGesture(const Tap&) {
    return None;
}
int Gesture::Consumer::WantGesture(const Rotate&) {
    return None;
}
int Gesture::Consumer::WantGesture(const Zoom&) {
    return None;
}
int Gesture::Consumer::WantGesture(const Pan&) {
    return None;
}

namespace {

// The configuration entry of a gesture that is wanted whole or not at all.
WC::GESTURECONFIG WholeGesture(WC::DWORD id, int answer) {
    // Only the exact value All counts as wanted; any other answer blocks the gesture.
    const bool wanted = answer == Gesture::All;
    return {id, wanted ? WC::GC_ALLGESTURES : 0u, wanted ? 0u : WC::GC_ALLGESTURES};
}

WC::GESTURECONFIG PanGesture(int answer) {
    // Each option lands in either dwWant or dwBlock. An answer of 6 wants panning, vertical and
    // horizontal, and blocks inertia and gutter; 0 blocks everything. Every mask includes bit 1,
    // so an answer of 1 switches all four options on.
    WC::GESTURECONFIG config{WC::GID_PAN, 0, 0};
    (answer != 0 ? config.dwWant : config.dwBlock) |= WC::GC_ALLGESTURES;
    // The consumer's bits (2 vertical, 4 horizontal, 8 inertia, 16 gutter, 1 all) to the
    // system's option flags.
    const std::array<std::pair<int, WC::DWORD>, 4> options = {{
        {3, WC::GC_PAN_WITH_SINGLE_FINGER_VERTICALLY},
        {5, WC::GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY},
        {9, WC::GC_PAN_WITH_INERTIA},
        {17, WC::GC_PAN_WITH_GUTTER},
    }};
    for (const auto& [mask, flag] : options) {
        ((answer & mask) != 0 ? config.dwWant : config.dwBlock) |= flag;
    }
    return config;
}

QPoint ToClient(WC::HWND window, const WC::POINTS& location) {
    // ScreenToClient rewrites the point in place, so a copy widened from the 16-bit coordinates is
    // passed.
    WC::POINT point{location.x, location.y};
    WC::GestureCalls().ScreenToClient(window, &point);
    return {point.x, point.y};
}

// The two signed 16-bit halves of a 32-bit value, low half first.
QPoint SignedHalves(std::uint32_t value) {
    // The casts restore the sign: 0xFFFE0003 gives x = 3 and y = -2.
    return {static_cast<std::int16_t>(value & 0xFFFF), static_cast<std::int16_t>(value >> 16)};
}

}  // namespace

// What has to survive between messages: the start values taken on a begin step, and the consumer
// chosen by the last notification, which is not owned here.
struct Gesture::Producer::State {
    std::array<WC::GESTURECONFIG, 5> configs{};
    double zoomStartDistance = 0;
    double rotateStartAngle = 0;
    int panStartX = 0;
    int panStartY = 0;
    Consumer* consumer = nullptr;
};

Gesture::Producer::Producer() {
    Init();
}

Gesture::Producer::~Producer() {
    Fini();
}

// Also discards any earlier state. The message handlers use state_ unchecked, so Init has to come
// before them and they must not run after Fini.
void Gesture::Producer::Init() {
    state_ = std::make_unique<State>();
    const WC::DWORD ids[] = {WC::GID_ZOOM, WC::GID_PAN, WC::GID_ROTATE, WC::GID_TWOFINGERTAP,
                             WC::GID_PRESSANDTAP};
    for (std::size_t i = 0; i < state_->configs.size(); ++i) {
        state_->configs[i] = {ids[i], 0, 0};
    }
}

void Gesture::Producer::Fini() {
    state_.reset();
}

// With no consumer, OnGestureNotify blocks all gestures, so a derived class has to override this
// to receive any.
Gesture::Consumer* Gesture::Producer::Route(const Gesture&) {
    return nullptr;
}

bool Gesture::Producer::OnGestureNotify(WC::HWND window, WC::WPARAM, WC::LPARAM lParam) {
    const auto* notify = reinterpret_cast<const WC::GESTURENOTIFYSTRUCT*>(lParam);
    if (!notify) {
        return false;
    }
    Gesture where;
    where.screenPosition = QPoint(notify->ptsLocation.x, notify->ptsLocation.y);
    where.position = ToClient(window, notify->ptsLocation);

    Consumer* consumer = Route(where);
    if (consumer) {
        PressAndTap pressAndTap;
        Tap tap;
        Rotate rotate;
        Zoom zoom;
        Pan pan;
        // Only the shared base part is assigned, so each typed question carries the touch position
        // while its own fields keep their defaults.
        static_cast<Gesture&>(pressAndTap) = where;
        static_cast<Gesture&>(tap) = where;
        static_cast<Gesture&>(rotate) = where;
        static_cast<Gesture&>(zoom) = where;
        static_cast<Gesture&>(pan) = where;
        // The slots follow the order of ids in Init. Every entry is rebuilt on each notification,
        // so a consumer may change its answers between touches.
        state_->configs[0] = WholeGesture(WC::GID_ZOOM, consumer->WantGesture(zoom));
        state_->configs[1] = PanGesture(consumer->WantGesture(pan));
        state_->configs[2] = WholeGesture(WC::GID_ROTATE, consumer->WantGesture(rotate));
        state_->configs[3] = WholeGesture(WC::GID_TWOFINGERTAP, consumer->WantGesture(tap));
        state_->configs[4] = WholeGesture(WC::GID_PRESSANDTAP, consumer->WantGesture(pressAndTap));
        WC::GestureCalls().SetGestureConfig(window, 0, static_cast<WC::UINT>(state_->configs.size()),
                                            state_->configs.data(), sizeof(WC::GESTURECONFIG));
    } else {
        // An id of 0 addresses all gestures at once, hence the single entry.
        const WC::GESTURECONFIG blockAll{0, 0, WC::GC_ALLGESTURES};
        WC::GestureCalls().SetGestureConfig(window, 0, 1, &blockAll, sizeof(WC::GESTURECONFIG));
    }
    state_->consumer = consumer;
    // The default window procedure still has to see the notification.
    return false;
}

bool Gesture::Producer::OnGesture(WC::HWND window, WC::WPARAM, WC::LPARAM lParam) {
    Consumer* consumer = state_->consumer;
    if (!consumer) {
        return false;
    }
    const auto handle = reinterpret_cast<WC::HGESTUREINFO>(lParam);
    WC::GESTUREINFO info{};
    // The system checks cbSize, so it has to be set before the call.
    info.cbSize = sizeof(WC::GESTUREINFO);
    if (!WC::GestureCalls().GetGestureInfo(handle, &info)) {
        return false;
    }

    Gesture step;
    step.screenPosition = QPoint(info.ptsLocation.x, info.ptsLocation.y);
    step.position = ToClient(window, info.ptsLocation);
    step.begin = (info.dwFlags & WC::GF_BEGIN) != 0;
    step.end = (info.dwFlags & WC::GF_END) != 0;
    // The meaning of the 64-bit argument depends on the gesture: zoom, pan and two-finger tap
    // carry a distance in the low half, press-and-tap an offset there, and pan its inertia vector
    // in the high half.
    const auto low = static_cast<std::uint32_t>(info.ullArguments & 0xFFFFFFFFu);
    const auto high = static_cast<std::uint32_t>(info.ullArguments >> 32);

    switch (info.dwID) {
        case WC::GID_ZOOM: {
            Zoom zoom;
            static_cast<Gesture&>(zoom) = step;
            zoom.distance = low;
            // Later steps do not carry the first distance, so it is saved here; a consumer can
            // divide distance by startDistance to get the scale.
            if (step.begin) {
                state_->zoomStartDistance = zoom.distance;
            }
            zoom.startDistance = state_->zoomStartDistance;
            consumer->OnGesture(zoom);
            break;
        }
        case WC::GID_PAN: {
            Pan pan;
            static_cast<Gesture&>(pan) = step;
            if (step.begin) {
                state_->panStartX = step.position.x();
                state_->panStartY = step.position.y();
            }
            pan.startPosition = QPoint(state_->panStartX, state_->panStartY);
            pan.inertiaVector = SignedHalves(high);
            pan.inertia = (info.dwFlags & WC::GF_INERTIA) != 0;
            pan.distance = static_cast<int>(low);
            consumer->OnGesture(pan);
            break;
        }
        case WC::GID_ROTATE: {
            Rotate rotate;
            static_cast<Gesture&>(rotate) = step;
            // Maps 0..65535 linearly onto -2π..2π radians: 0 gives -6.2831853, 65535 gives
            // 6.2831853, and the middle of the range is no rotation.
            rotate.angle = static_cast<double>(info.ullArguments) / 65535.0 * 4.0 * 3.14159265 - 6.2831853;
            if (step.begin) {
                state_->rotateStartAngle = rotate.angle;
            }
            rotate.startAngle = state_->rotateStartAngle;
            consumer->OnGesture(rotate);
            break;
        }
        case WC::GID_TWOFINGERTAP: {
            Tap tap;
            static_cast<Gesture&>(tap) = step;
            tap.distance = static_cast<int>(low);
            consumer->OnGesture(tap);
            break;
        }
        case WC::GID_PRESSANDTAP: {
            PressAndTap pressAndTap;
            static_cast<Gesture&>(pressAndTap) = step;
            // The argument holds the second finger's offset from the first, so it is added to the
            // pressed position. An offset needs no conversion to client coordinates.
            pressAndTap.tapPosition = step.position + SignedHalves(low);
            consumer->OnGesture(pressAndTap);
            break;
        }
        default:
            // The system's own begin and end steps: its default handling applies.
            return false;
    }
    // A handled message leaves closing the handle to the application. The default case returns
    // earlier with the handle open because default processing still needs it.
    WC::GestureCalls().CloseGestureInfoHandle(handle);
    return true;
}

}  // namespace Zarvel::App
