// folvane_print_queue [--out DIR] -- COMMAND ARGS...
// Runs the command with a private CUPS print queue that writes PDFs (the tests' queue), copies
// the printed PDFs into DIR when given, and stops the queue when the command ends.
#include <AppUtils/CommandLine.h>
#include <TestSupport/CupsPdfQueue.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

const char kUsage[] =
    "Usage: folvane_print_queue [--out DIR] -- COMMAND ARGS...\n"
    "Runs COMMAND with a private CUPS print queue that writes PDFs, copies what was printed\n"
    "into DIR when given, and stops the queue when the command ends; its exit code is the\n"
    "command's.\n"
    "\n"
    "  --out DIR   the folder the printed PDFs are copied into\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // The command and its arguments come after "--", so none of them is taken for an option here.
    const Zarvel::App::CommandLine commandLine = Zarvel::App::ParseCommandLine(argc, argv, {"--out="});
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "folvane_print_queue", kUsage, 1);
        exitCode >= 0) {
        return exitCode;
    }
    QCoreApplication app(argc, argv);
    const QStringList arguments = commandLine.operands;
    const QString outDir = commandLine.value("--out");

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
