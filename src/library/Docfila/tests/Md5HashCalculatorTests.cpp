#include <Docfila/Md5HashCalculator.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

namespace Zarvel::PDF {
namespace {

using ::Zarvel::Test::TempDir;

TEST(Md5HashCalculator, HashesFilesAndGivesEmptyForWhatCannotBeRead) {
    TempDir dir;
    const struct {
        ioPath path;
        std::string expected;
    } cases[] = {
        {dir.writeFile("known.txt", "The quick brown fox jumps over the lazy dog").toStdString(),
         "9e107d9d372bb6826bd81d3542a419d6"},
        {dir.writeFile("empty.txt", {}).toStdString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {dir.filePathUtf8("missing.txt"), ""},
        {dir.makeDir("folder").toStdString(), ""},
    };
    Md5HashCalculator calculator;
    for (const auto& c : cases) {
        EXPECT_EQ(calculator.GetHash(c.path), c.expected) << c.path;
    }
}

}  // namespace
}  // namespace Zarvel::PDF
