#include <TestSupport/VirtualDisplay.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>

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

int VirtualDisplay::RunHelper(const QStringList& arguments, QByteArray& output, int timeoutMs) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", name_);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("FOLVANE_X_HELPER", "1");
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationFilePath(), arguments);
    const bool ended = helper.waitForFinished(timeoutMs);
    output = helper.readAllStandardOutput() + helper.readAllStandardError();
    return ended ? helper.exitCode() : -1;
}

bool VirtualDisplay::InHelper() { return !qEnvironmentVariableIsEmpty("FOLVANE_X_HELPER"); }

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
