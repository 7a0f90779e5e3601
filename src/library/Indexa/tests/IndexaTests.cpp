/*
 * Checks how the next free number for names like "Report(3).pdf" is found in a folder, and how the
 * regular expression that recognises such names is built. The table-driven cases fill a temporary
 * directory and compare the answer as text, while the pattern tests match plain strings and touch
 * no disk.
 */
#include <Indexa/NextAvailableIndex.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <vector>

namespace Zarvel::PDF::Util {
namespace {

using ::Zarvel::Test::TempDir;

const std::regex kReportPattern(R"(Report\((\d+)\)\.pdf)");

struct IndexCase {
    const char* name;
    QStringList files;
    QStringList folders;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class NextAvailableIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(NextAvailableIndex, ReturnsOneMoreThanTheLargestNumber) {
    const IndexCase& c = GetParam();
    TempDir dir;
    for (const QString& file : c.files) {
        dir.writeFile(file, "x");
    }
    for (const QString& folder : c.folders) {
        dir.makeDir(folder);
    }
    EXPECT_EQ(GetNextAvailableIndex(ioPath(dir.filePathUtf8({})), kReportPattern), c.expected);
}

// 99999999999999999999 is above the 64-bit maximum of 18446744073709551615, so the expected 1
// followed by twenty zeros needs arithmetic on digits.
const std::string kTwentyNines(20, '9');

// In the first case only 3 and 12 count, giving 13: a prefix, another extension or a trailing
// ".bak" disqualifies a name. The lambda's names become part of the test names, so they must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Folders, NextAvailableIndex,
    testing::Values(
        IndexCase{"GapsAreNotFilled",
                  {"Report(3).pdf", "Report(12).pdf", "Report.pdf", "Report(5).txt",
                   "xReport(40).pdf", "Report(41).pdf.bak"},
                  {},
                  "13"},
        IndexCase{"ZeroOnly", {"Report(0).pdf"}, {}, "1"},
        IndexCase{"LeadingZeros", {"Report(007).pdf"}, {}, "8"},
        IndexCase{"BeyondSixtyFourBits",
                  {QString::fromStdString("Report(" + kTwentyNines + ").pdf"), "Report(2).pdf"},
                  {},
                  "1" + std::string(20, '0')},
        IndexCase{"SubFolderCounts", {"Report(2).pdf"}, {"Report(9).pdf"}, "10"},
        IndexCase{"EmptyFolder", {}, {}, "1"}),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(NextAvailableIndexFolder, MissingFolderGivesOne) {
    TempDir dir;
    EXPECT_EQ(GetNextAvailableIndex(ioPath(dir.filePathUtf8("absent")), kReportPattern), "1");
}

// The file matches, but without a capture group its 4 cannot be read, so the answer is 1 and not
// 5.
TEST(NextAvailableIndexFolder, PatternWithoutGroupGivesOne) {
    TempDir dir;
    dir.writeFile("Report(4).pdf", "x");
    EXPECT_EQ(GetNextAvailableIndex(ioPath(dir.filePathUtf8({})), std::regex(R"(Report\(\d+\)\.pdf)")),
              "1");
}

// Unescaped, "a+(b)[1]" would accept "ab1" and "p+f" would accept "ppf"; both are among the names
// that must fail.
TEST(NumberedNamePattern, MetacharactersStandForThemselves) {
    struct Case {
        std::string base;
        std::string suffix;
        std::vector<std::string> matching;
        std::vector<std::string> other;
    };
    const Case cases[] = {
        {"a+(b)[1]", "pdf", {"a+(b)[1](1).pdf", "a+(b)[1](20).pdf"},
         {"aa(b)1(1).pdf", "a+(b)[1](x).pdf", "a+(b)[1](1)xpdf", "a+(b)[1].pdf", "ab1(1).pdf"}},
        {"x.y", "p+f", {"x.y(3).p+f"}, {"xzy(3).p+f", "x.y(3).ppf", "x.y(3).p+f.txt", "X.y(3).p+f"}},
    };
    for (const Case& c : cases) {
        const std::regex pattern = MakeNumberedNamePattern(c.base, c.suffix, false);
        for (const auto& name : c.matching) {
            std::smatch match;
            EXPECT_TRUE(std::regex_match(name, match, pattern)) << name;
        }
        for (const auto& name : c.other) {
            EXPECT_FALSE(std::regex_match(name, pattern)) << name;
        }
    }
}

TEST(NumberedNamePattern, CapturesTheNumberAndCanIgnoreCase) {
    const std::regex pattern = MakeNumberedNamePattern("x.y", "pdf", true);
    std::smatch match;
    // A named string is required, since the match keeps iterators into it and std::regex_match
    // rejects a temporary here.
    const std::string name = "X.Y(42).PDF";
    ASSERT_TRUE(std::regex_match(name, match, pattern));
    EXPECT_EQ(match[1].str(), "42");
    EXPECT_FALSE(std::regex_match(std::string("x.y(42).pdf"), MakeNumberedNamePattern("x.y", "PDF", false)));
}

}  // namespace
}  // namespace Zarvel::PDF::Util
