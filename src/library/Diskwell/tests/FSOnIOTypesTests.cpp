/*
 * Checks FSOnIOTypes with a table of cases that all run through one test body. Each case lays out
 * files in a fresh temporary folder, performs one operation through the IFileSystem interface, and
 * compares the returned value and then the folder's contents with what the case expects. A new
 * case needs only a new table entry.
 */
#include <Diskwell/FSOnIOTypes.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>
#include <memory>

namespace Zarvel::PDF {
namespace {

using ::Zarvel::Test::TempDir;

// Marks a folder in the before and after maps. A file with exactly these bytes as content would be
// mistaken for one, so no case may use them.
const QByteArray kFolder = "<folder>";

struct FsCase {
    const char* name;
    std::map<QString, QByteArray> before;  // relative path -> content, or kFolder
    // Gets the file system and a function that turns a relative name into a path inside the case's
    // temporary folder.
    std::function<bool(IFileSystem&, const std::function<ioPath(const char*)>&)> op;
    bool result;
    // Entries beyond these go unnoticed, so a leftover that matters must be named in `gone`.
    std::map<QString, QByteArray> after;  // what must be there afterwards
    QStringList gone;                     // what must not
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const FsCase& c, std::ostream* os) { *os << c.name; }

class FileSystem : public testing::TestWithParam<FsCase> {};

TEST_P(FileSystem, Operation) {
    const FsCase& c = GetParam();
    TempDir dir;
    for (const auto& [path, content] : c.before) {
        if (content == kFolder) {
            dir.makeDir(path);
        } else {
            // Parent folders must be created here as well: CanonicalPathResolvesDots lists only
            // "sub/a", never "sub" itself.
            dir.writeFile(path, content);
        }
    }
    // Held as the interface because FSOnIOTypes overrides its operations privately; calling them
    // on the class itself would not compile.
    const std::unique_ptr<IFileSystem> fs = std::make_unique<FSOnIOTypes>();
    const auto at = [&dir](const char* relative) { return ioPath(dir.filePathUtf8(relative)); };

    EXPECT_EQ(c.op(*fs, at), c.result);
    for (const auto& [path, content] : c.after) {
        const QFileInfo info(dir.filePath(path));
        // Stops the case here, since the checks below would only repeat the failure for a missing
        // path.
        ASSERT_TRUE(info.exists()) << path.toStdString();
        if (content == kFolder) {
            EXPECT_TRUE(info.isDir()) << path.toStdString();
        } else {
            QFile file(info.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Comparing content, not just existence, shows that a refused operation left the
            // destination alone: after CopyOntoExisting, "b" must still hold "B".
            EXPECT_EQ(file.readAll(), content) << path.toStdString();
        }
    }
    for (const QString& path : c.gone) {
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(path))) << path.toStdString();
    }
}

using At = std::function<ioPath(const char*)>;

// In MoveOntoExisting the copy from "a" to "b" is refused, so the removal of "a" is never reached:
// the result is false, with "A" and "B" both in place. The lambda at the end turns each case's
// name into its test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FileSystem,
    testing::Values(
        FsCase{"RemoveMissing", {{"a", "A"}},
               [](IFileSystem& fs, const At& at) { return fs.Remove(at("missing")); }, true,
               {{"a", "A"}}, {}},
        FsCase{"RemoveFile", {{"a", "A"}},
               [](IFileSystem& fs, const At& at) { return fs.Remove(at("a")); }, true, {}, {"a"}},
        FsCase{"CopyToFreePath", {{"a", "A"}},
               [](IFileSystem& fs, const At& at) { return fs.Copy(at("a"), at("b")); }, true,
               {{"a", "A"}, {"b", "A"}}, {}},
        FsCase{"CopyOntoExisting", {{"a", "A"}, {"b", "B"}},
               [](IFileSystem& fs, const At& at) { return fs.Copy(at("a"), at("b")); }, false,
               {{"a", "A"}, {"b", "B"}}, {}},
        FsCase{"RenameOntoExisting", {{"a", "A"}, {"b", "B"}},
               [](IFileSystem& fs, const At& at) { return fs.Rename(at("a"), at("b")); }, false,
               {{"a", "A"}, {"b", "B"}}, {}},
        FsCase{"RenameToFreePath", {{"a", "A"}},
               [](IFileSystem& fs, const At& at) { return fs.Rename(at("a"), at("c")); }, true,
               {{"c", "A"}}, {"a"}},
        FsCase{"MoveOntoExisting", {{"a", "A"}, {"b", "B"}},
               [](IFileSystem& fs, const At& at) { return fs.Move(at("a"), at("b")); }, false,
               {{"a", "A"}, {"b", "B"}}, {}},
        FsCase{"MoveToFreePath", {{"a", "A"}},
               [](IFileSystem& fs, const At& at) { return fs.Move(at("a"), at("c")); },
               true, {{"c", "A"}}, {"a"}},
        FsCase{"MoveOfMissingSource", {},
               [](IFileSystem& fs, const At& at) { return fs.Move(at("a"), at("c")); }, false, {},
               {"c"}},
        FsCase{"MkdirNested", {},
               [](IFileSystem& fs, const At& at) { return fs.Mkdir(at("x/y/z")); }, true,
               {{"x/y/z", kFolder}}, {}},
        FsCase{"MkdirExisting", {{"x", kFolder}},
               [](IFileSystem& fs, const At& at) { return fs.Mkdir(at("x")); }, false,
               {{"x", kFolder}}, {}},
        FsCase{"Exists", {{"a", "A"}},
               [](IFileSystem& fs, const At& at) { return fs.Exists(at("a")) && !fs.Exists(at("b")); },
               true, {}, {}},
        FsCase{"CanonicalPathOfMissingIsEmpty", {},
               [](IFileSystem& fs, const At& at) { return fs.GetCanonicalPath(at("missing")).empty(); },
               true, {}, {}},
        FsCase{"CanonicalPathResolvesDots", {{"sub/a", "A"}},
               [](IFileSystem& fs, const At& at) {
                   // The expected side is made canonical too, because the temporary folder may
                   // itself be reached through a symbolic link.
                   return fs.GetCanonicalPath(at("sub/../sub/./a")) == at("sub/a").canonical_path();
               },
               true, {}, {}},
        FsCase{"TempDirExists", {},
               [](IFileSystem& fs, const At&) {
                   // Qt's answer serves as an independent reference, and the folder must also
                   // exist.
                   return fs.GetTempDir() == ioPath(QDir::tempPath().toStdString()) &&
                          fs.Exists(fs.GetTempDir());
               },
               true, {}, {}}),
    [](const testing::TestParamInfo<FsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Zarvel::PDF
