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
        MissingValue,   // an option that takes a value came last: print the usage, exit 2
    };
    Verdict verdict = Verdict::Run;
    QStringList options;   // the known options; a value given apart is joined as "--name=value"
    QStringList operands;  // the other arguments in order; after "--" every one
    QString unknown;       // the first unknown option, or the option without its value

    // Whether `name` ("--tabs") was given, with or without a value.
    bool isSet(const QString& name) const;
    // The value of `name` ("--file"), the last one given; `fallback` when none was.
    QString value(const QString& name, const QString& fallback = {}) const;
};

// Splits `arguments` (without the program itself). An argument beginning with "-" is an option:
// known when it begins with one of `optionPrefixes`. A prefix ending in "=" ("--file=") names an
// option that takes a value, as "--file=X" or as "--file X". "--" ends the options, so a file
// whose name begins with "-" is given after it or as a path with a folder ("./-x.pdf"); a lone
// "-" is an operand.
CommandLine ParseCommandLine(const QStringList& arguments, const QStringList& optionPrefixes = {});
// The same for the arguments of main.
CommandLine ParseCommandLine(int argc, char** argv, const QStringList& optionPrefixes = {});

// The arguments of main, as the file system spells them.
QStringList ArgumentsOf(int argc, char** argv);

// Gives the exit code for a command line that ends the program at once, -1 for one to run, which
// writes nothing: 0 for Help, with `usage` on stdout; 2 for a wrong option or a number of operands
// outside `fewestOperands` to `mostOperands` (-1: no limit), said on stderr with `usage` after it.
int AnswerCommandLine(const CommandLine& commandLine, const QString& program, const QString& usage,
                      int fewestOperands = 0, int mostOperands = -1);
// The two in one, for a program that reads its arguments itself once they pass.
int AnswerCommandLine(int argc, char** argv, const QString& program, const QString& usage,
                      const QStringList& optionPrefixes = {}, int fewestOperands = 0, int mostOperands = -1);

}  // namespace Zarvel::App
