#include <AppUtils/CommandLine.h>

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace Zarvel::App {

CommandLine ParseCommandLine(const QStringList& arguments, const QStringList& optionPrefixes) {
    CommandLine result;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (optionsEnded || !argument.startsWith('-') || argument == QLatin1String("-")) {
            result.operands << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            if (result.verdict == CommandLine::Verdict::Run) {
                result.verdict = CommandLine::Verdict::Help;
            }
        } else if (std::any_of(optionPrefixes.begin(), optionPrefixes.end(),
                               [&argument](const QString& prefix) { return argument.startsWith(prefix); })) {
            result.options << argument;
        } else if (result.verdict != CommandLine::Verdict::UnknownOption) {
            result.verdict = CommandLine::Verdict::UnknownOption;
            result.unknown = argument;
        }
    }
    return result;
}

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QFile::decodeName(argv[i]);
    }
    return arguments;
}

int AnswerCommandLine(const CommandLine& commandLine, const QString& program, const QString& usage) {
    if (commandLine.verdict == CommandLine::Verdict::Run) {
        return -1;
    }
    if (commandLine.verdict == CommandLine::Verdict::UnknownOption) {
        std::fprintf(stderr, "%s: unknown option %s\n", program.toLocal8Bit().constData(),
                     commandLine.unknown.toLocal8Bit().constData());
    }
    std::fputs(usage.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return commandLine.verdict == CommandLine::Verdict::Help ? 0 : 2;
}

}  // namespace Zarvel::App
