#include <AppUtils/CommandLine.h>

#include <gtest/gtest.h>

namespace {

using Zarvel::App::CommandLine;
using Zarvel::App::ParseCommandLine;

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
    };
    for (const auto& row : rows) {
        const std::string name = row.arguments.join(' ').toStdString();
        const CommandLine parsed = ParseCommandLine(row.arguments, {"--known="});
        EXPECT_EQ(parsed.verdict, row.verdict) << name;
        EXPECT_EQ(parsed.options, row.options) << name;
        EXPECT_EQ(parsed.operands, row.operands) << name;
        EXPECT_EQ(parsed.unknown, row.unknown) << name;
    }
}

}  // namespace
