#pragma once

#include <QString>
#include <QStringList>

namespace Zarvel::App {

// A program's arguments split into its options and its operands (files, links).
struct CommandLine {
    enum class Verdict {
        Run,            // go on with the options and operands
        Help,           // "--help" or "-h": print the usage, exit 0
        UnknownOption,  // print the usage, exit 2
    };
    Verdict verdict = Verdict::Run;
    QStringList options;   // the known options, as given
    QStringList operands;  // the other arguments in order; after "--" every one
    QString unknown;       // the first unknown option
};

// Splits `arguments` (without the program itself). An argument beginning with "-" is an option:
// known when it begins with one of `optionPrefixes`. "--" ends the options, so a file whose
// name begins with "-" is given after it or as a path with a folder ("./-x.pdf"); a lone "-"
// is an operand.
CommandLine ParseCommandLine(const QStringList& arguments, const QStringList& optionPrefixes = {});

// The arguments of main, as the file system spells them.
QStringList ArgumentsOf(int argc, char** argv);

// For Help and UnknownOption: writes `usage` to stdout (an unknown option is also named on
// stderr) and gives the exit code, 0 or 2; -1 for Run, which writes nothing.
int AnswerCommandLine(const CommandLine& commandLine, const QString& program, const QString& usage);

}  // namespace Zarvel::App
