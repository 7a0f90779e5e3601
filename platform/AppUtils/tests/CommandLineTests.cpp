/*
 * Checks the command-line parser on literal argument lists, and the exit code AnswerCommandLine
 * makes of its result. Declared options come in two forms: an entry ending in = takes a value,
 * from the same word or the next one, and an entry without = stands alone. The tables hold one
 * command line a row, with the declared options passed in beside it.
 */
#include <AppUtils/CommandLine.h>

#include <gtest/gtest.h>

namespace {

using Zarvel::App::CommandLine;
using Zarvel::App::ParseCommandLine;

// An unknown option wins over an earlier --help and over a later missing value. The word after
// --known is its value even when it starts with a dash, so --known --help asks for no help. A lone
// dash is an operand, and so is everything after --.
TEST(CommandLineTest, OptionsOperandsHelpAndTheEndOfOptions) {
    using Verdict = CommandLine::Verdict;
    const struct {
        QStringList arguments;
        Verdict verdict;
        QStringList options;
        QStringList operands;
        QString unknown;
    } rows[] = {
        {{}, Verdict::Run, {}, {}, {}},
        {{"a.pdf", "b.pdf"}, Verdict::Run, {}, {"a.pdf", "b.pdf"}, {}},
        {{"--help"}, Verdict::Help, {}, {}, {}},
        {{"a.pdf", "-h"}, Verdict::Help, {}, {"a.pdf"}, {}},
        {{"--bogus"}, Verdict::UnknownOption, {}, {}, "--bogus"},
        {{"--help", "-x", "--y"}, Verdict::UnknownOption, {}, {}, "-x"},
        {{"-dash.pdf"}, Verdict::UnknownOption, {}, {}, "-dash.pdf"},
        {{"--", "-dash.pdf", "--help"}, Verdict::Run, {}, {"-dash.pdf", "--help"}, {}},
        {{"./-dash.pdf", "-"}, Verdict::Run, {}, {"./-dash.pdf", "-"}, {}},
        {{"--known=1", "a.pdf"}, Verdict::Run, {"--known=1"}, {"a.pdf"}, {}},
        {{"--known", "-1", "a.pdf"}, Verdict::Run, {"--known=-1"}, {"a.pdf"}, {}},
        {{"--flag", "a.pdf", "--flagged"}, Verdict::Run, {"--flag", "--flagged"}, {"a.pdf"}, {}},
        {{"a.pdf", "--known"}, Verdict::MissingValue, {}, {"a.pdf"}, "--known"},
        {{"--known", "--help"}, Verdict::Run, {"--known=--help"}, {}, {}},
        {{"--bogus", "--known"}, Verdict::UnknownOption, {}, {}, "--bogus"},
    };
    for (const auto& row : rows) {
        const std::string name = row.arguments.join(' ').toStdString();
        // The row with --flagged runs although only --flag is declared: an entry without = also
        // admits longer words that begin with it.
        const CommandLine parsed = ParseCommandLine(row.arguments, {"--known=", "--flag"});
        EXPECT_EQ(parsed.verdict, row.verdict) << name;
        EXPECT_EQ(parsed.options, row.options) << name;
        EXPECT_EQ(parsed.operands, row.operands) << name;
        EXPECT_EQ(parsed.unknown, row.unknown) << name;
    }
}

TEST(CommandLineTest, AnOptionsLastValueCounts) {
    const CommandLine parsed = ParseCommandLine({"--pages", "2", "--out=a b", "--pages=7", "--quiet"},
                                                {"--pages=", "--out=", "--quiet"});
    // Given twice, as 2 in a word of its own and as 7 after the =; the later one wins.
    EXPECT_EQ(parsed.value("--pages"), "7");
    EXPECT_EQ(parsed.value("--out"), "a b");
    // Never given, so the fallback comes back.
    EXPECT_EQ(parsed.value("--size", "10"), "10");
    EXPECT_TRUE(parsed.isSet("--quiet"));
    EXPECT_TRUE(parsed.isSet("--pages"));
    EXPECT_FALSE(parsed.isSet("--page"));
}

// The exit code a command line ends with at once, -1 for one that runs.
TEST(CommandLineTest, AnswersHelpWrongOptionsAndWrongCountsOfOperands) {
    // A most of -1 sets no upper limit, so three operands run where at least one is wanted. Help
    // ends with 0, a wrong option, a missing value or a wrong count with 2.
    const struct {
        QStringList arguments;
        int fewest;
        int most;
        int exitCode;
    } rows[] = {
        {{"a.png"}, 1, 1, -1},       {{}, 1, 1, 2},           {{"a", "b"}, 1, 1, 2},
        {{"--help"}, 1, 1, 0},       {{"a", "--bogus"}, 0, -1, 2}, {{"a", "b", "c"}, 1, -1, -1},
        {{"--pages"}, 0, -1, 2},     {{"a", "b"}, 0, 2, -1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Zarvel::App::AnswerCommandLine(ParseCommandLine(row.arguments, {"--pages="}), "test", "Usage: test\n",
                                                 row.fewest, row.most),
                  row.exitCode)
            << row.arguments.join(' ').toStdString() << " " << row.fewest << "-" << row.most;
    }
}

}  // namespace
