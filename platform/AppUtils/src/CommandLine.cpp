/*
 * Turns raw program arguments into options, operands and a verdict, then turns that verdict into
 * an exit code. Parsing prints nothing: it records what is wrong in the result, and
 * AnswerCommandLine later writes the usage text or the error. Options are kept as "name" or
 * "name=value" strings, the form that the lookups isSet and value search.
 */
#include <AppUtils/CommandLine.h>

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace Zarvel::App {

namespace {

// The "=" keeps a longer name from matching: "--turns" finds "--turns=3" but not "--turnstile".
bool Names(const QString& option, const QString& name) {
    return option == name || option.startsWith(name + '=');
}

}  // namespace

bool CommandLine::isSet(const QString& name) const {
    return std::any_of(options.begin(), options.end(), [&name](const QString& option) { return Names(option, name); });
}

// Searched from the end, so the last of repeated options wins. "--turns=" gives an empty string,
// not the fallback; a bare "--turns" in the list is passed over.
QString CommandLine::value(const QString& name, const QString& fallback) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->startsWith(name + '=')) {
            return it->mid(name.size() + 1);
        }
    }
    return fallback;
}

CommandLine ParseCommandLine(const QStringList& arguments, const QStringList& optionPrefixes) {
    CommandLine result;
    // Keeps the first mistake only. A mistake replaces Help, so "--help --bad" is answered as an
    // unknown option.
    const auto wrong = [&result](CommandLine::Verdict verdict, const QString& argument) {
        if (result.verdict == CommandLine::Verdict::Run || result.verdict == CommandLine::Verdict::Help) {
            result.verdict = verdict;
            result.unknown = argument;
        }
    };
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" is an operand, and so is everything after "--", a second "--" included.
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
            // Stored whole. A prefix ending in "=" matches only the joined form, "--turns=3"; the
            // bare "--turns" falls through to the next branch.
            result.options << argument;
        } else if (optionPrefixes.contains(argument + '=')) {
            // The value comes apart, whatever it begins with ("--turns -1").
            if (i + 1 < arguments.size()) {
                // Joined to the stored form, and ++i keeps the loop from reading the value again:
                // "--turns" "-1" becomes "--turns=-1".
                result.options << argument + '=' + arguments.at(++i);
            } else {
                wrong(CommandLine::Verdict::MissingValue, argument);
            }
        } else {
            wrong(CommandLine::Verdict::UnknownOption, argument);
        }
    }
    return result;
}

CommandLine ParseCommandLine(int argc, char** argv, const QStringList& optionPrefixes) {
    // mid(1) leaves out the program's own name.
    return ParseCommandLine(ArgumentsOf(argc, argv).mid(1), optionPrefixes);
}

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // Decoded as file names, so that an operand can be handed to QFile as a path.
        arguments << QFile::decodeName(argv[i]);
    }
    return arguments;
}

// Returns -1 when the program should go on, 0 after printing help, and 2 after an error on stderr.
// Operands are counted only when the verdict is Run, so help is given whatever their number.
int AnswerCommandLine(const CommandLine& commandLine, const QString& program, const QString& usage,
                      int fewestOperands, int mostOperands) {
    const QByteArray text = usage.toLocal8Bit();
    const int operands = static_cast<int>(commandLine.operands.size());
    QString why;
    switch (commandLine.verdict) {
    case CommandLine::Verdict::Help:
        std::fputs(text.constData(), stdout);
        std::fflush(stdout);
        return 0;
    case CommandLine::Verdict::UnknownOption:
        why = QStringLiteral("unknown option %1").arg(commandLine.unknown);
        break;
    case CommandLine::Verdict::MissingValue:
        why = QStringLiteral("%1 needs a value").arg(commandLine.unknown);
        break;
    case CommandLine::Verdict::Run:
        // A negative mostOperands means no upper limit. With 1 to 2 allowed, three operands give
        // "3 arguments where it takes 1 to 2".
        if (operands >= fewestOperands && (mostOperands < 0 || operands <= mostOperands)) {
            return -1;
        }
        why = QStringLiteral("%1 arguments where it takes %2")
                  .arg(operands)
                  .arg(mostOperands == fewestOperands ? QString::number(fewestOperands)
                       : mostOperands < 0             ? QStringLiteral("at least %1").arg(fewestOperands)
                                                      : QStringLiteral("%1 to %2").arg(fewestOperands).arg(mostOperands));
        break;
    }
    std::fprintf(stderr, "%s: %s\n%s", program.toLocal8Bit().constData(), why.toLocal8Bit().constData(),
                 text.constData());
    std::fflush(stderr);
    return 2;
}

// For callers that need only the exit code: the parsed options and operands are not handed back.
int AnswerCommandLine(int argc, char** argv, const QString& program, const QString& usage,
                      const QStringList& optionPrefixes, int fewestOperands, int mostOperands) {
    return AnswerCommandLine(ParseCommandLine(argc, argv, optionPrefixes), program, usage, fewestOperands,
                             mostOperands);
}

}  // namespace Zarvel::App
