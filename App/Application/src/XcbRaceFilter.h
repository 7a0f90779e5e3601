#pragma once

#include <QAbstractNativeEventFilter>

namespace Zarvel::App {

// Keeps one harmless X error off stderr: Qt finds the window under the pointer (when a window
// closes, to send enter events) by walking down from the root with TranslateCoordinates, and a
// window manager's frame destroyed during that walk answers BadWindow. Qt then goes on without
// the window; every other error is Qt's to print.
class XcbRaceFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;
};

}  // namespace Zarvel::App
