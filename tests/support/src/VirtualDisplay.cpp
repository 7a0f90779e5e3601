#include <TestSupport/VirtualDisplay.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRandomGenerator>

namespace Zarvel::Test {

bool VirtualDisplay::Start(Root root) {
    // Xvfb's own search (-displayfd alone) starts at :0, so tests running together keep taking a
    // number that another one has just left; the leaving server then removes the newcomer's
    // socket file, and clients cannot connect. A random number far from the usual ones avoids
    // that; a number in use makes Xvfb end at once, and another is tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString number = QString::number(200 + QRandomGenerator::global()->bounded(3000));
        process_.setProgram(QStringLiteral("Xvfb"));
        // Xvfb writes the display number to the descriptor named once it takes connections.
        process_.setArguments({':' + number, "-displayfd", "1", "-screen", "0", "1600x1000x24",
                               root == Root::White ? "-wr" : "-br", "-nolisten", "tcp"});
        process_.start();
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        QByteArray written;
        const QDeadlineTimer deadline(10000);
        while (!written.contains('\n') && process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            written += process_.readAllStandardOutput();
        }
        if (written.contains('\n')) {
            name_ = ':' + QString::fromLatin1(written.trimmed());
            return true;
        }
        if (process_.state() != QProcess::NotRunning) {
            return false;  // started but named no display in time
        }
    }
    return false;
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
