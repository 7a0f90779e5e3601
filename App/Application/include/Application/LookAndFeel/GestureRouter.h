#pragma once

#include <Application/LookAndFeel/Gesture.h>

#include <QByteArray>
#include <QObject>

namespace Zarvel::App {

// Finds the consumer of a gesture among the child objects of the widget under the finger and
// of its ancestors. Feed it the native events of the top-level windows.
class Gesture::Router : public QObject, public Gesture::Producer {
    Q_OBJECT
public:
    explicit Router(QObject* parent = nullptr);
    ~Router() override;

    Consumer* Route(const Gesture& gesture) override;

    // `message` is a WinCompat::MSG; true when handled, with the result set.
    bool nativeEvent(const QByteArray& eventType, void* message, long* result);
};

}  // namespace Zarvel::App
