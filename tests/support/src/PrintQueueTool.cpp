// folvane_print_queue [--out DIR] -- COMMAND ARGS...
// Runs the command with a private CUPS print queue that writes PDFs (the tests' queue), copies
// the printed PDFs into DIR when given, and stops the queue when the command ends.
#include <TestSupport/CupsPdfQueue.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QString outDir;
    if (arguments.size() >= 2 && arguments.front() == QLatin1String("--out")) {
        outDir = arguments.at(1);
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty() || arguments.front() != QLatin1String("--") || arguments.size() < 2) {
        std::fprintf(stderr, "usage: folvane_print_queue [--out DIR] -- COMMAND ARGS...\n");
        return 2;
    }
    arguments.removeFirst();

    if (const QString why = Zarvel::Test::CupsPdfQueue::SkipReason(); !why.isEmpty()) {
        std::fprintf(stderr, "folvane_print_queue: %s\n", qPrintable(why));
        return 1;
    }
    Zarvel::Test::CupsPdfQueue queue;
    if (!queue.Start()) {
        std::fprintf(stderr, "folvane_print_queue: %s\n", qPrintable(queue.Error()));
        return 1;
    }
    QProcess command;
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    command.setInputChannelMode(QProcess::ForwardedInputChannel);
    command.start(arguments.front(), arguments.mid(1));
    if (!command.waitForStarted()) {
        std::fprintf(stderr, "folvane_print_queue: cannot start %s\n", qPrintable(arguments.front()));
        return 1;
    }
    command.waitForFinished(-1);
    if (!outDir.isEmpty()) {
        QDir().mkpath(outDir);
        for (const QString& file : queue.OutputFiles())
            QFile::copy(file, QDir(outDir).filePath(QFileInfo(file).fileName()));
    }
    return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : 1;
}
