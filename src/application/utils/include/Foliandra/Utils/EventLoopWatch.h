#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace Zarvel::PDF::Util {

// Logs how long the GUI thread's event loop went without turning, for checking that long work
// leaves the window responsive. Started only with GLOG_vmodule=EventLoopWatch=1 (or GLOG_v=1):
// each tick of a short timer measures how late it came; a late tick is logged at once, and the
// longest wait of every few seconds in a summary line.
class EventLoopWatch : public QObject {
public:
    // A watch parented to the object when the verbose flag is on, else nothing.
    static void StartIfVerbose(QObject* parent);

    explicit EventLoopWatch(QObject* parent);

private:
    void Tick();

    QTimer timer_;
    QElapsedTimer sinceTick_;
    QElapsedTimer sinceSummary_;
    qint64 longestMs_ = 0;
    qint64 ticks_ = 0;
};

}  // namespace Zarvel::PDF::Util
