#include <TestSupport/VirtualDisplay.h>

#include <QByteArray>
#include <QDeadlineTimer>

namespace Zarvel::Test {

bool VirtualDisplay::Start(Root root) {
    // Xvfb writes the display number it took to the descriptor named.
    process_.setProgram(QStringLiteral("Xvfb"));
    process_.setArguments({"-displayfd", "1", "-screen", "0", "1600x1000x24", root == Root::White ? "-wr" : "-br",
                           "-nolisten", "tcp"});
    process_.start();
    if (!process_.waitForStarted(5000)) {
        return false;
    }
    QByteArray number;
    const QDeadlineTimer deadline(10000);
    while (!number.contains('\n') && process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        number += process_.readAllStandardOutput();
    }
    name_ = number.contains('\n') ? ':' + QString::fromLatin1(number.trimmed()) : QString();
    return !name_.isEmpty();
}

VirtualDisplay::~VirtualDisplay() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

}  // namespace Zarvel::Test
