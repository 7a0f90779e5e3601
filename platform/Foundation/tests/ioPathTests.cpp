/*
 * Checks ioPath as plain text and against real files in temporary folders. The text operations
 * need no file to exist. The disk operations report failure through an empty, zero or false result
 * instead of an exception, so the tests also try missing files, folders and empty paths.
 */
#include <Foundation/ioPath.h>
#include <Foundation/ioPathMetaType.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QVariant>

#include <set>
#include <sstream>
#include <unistd.h>

using Zarvel::ioPath;

namespace {

// Returns a marker when the file cannot be opened, so that a missing file is not taken for an
// empty one in a comparison.
std::string readAll(const ioPath& path) {
    QFile file(QString::fromStdString(path.utf8string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

struct TextCase {
    const char* name;
    ioPath result;
    const char* expected;
};

}  // namespace

TEST(ioPathTest, TextOperations) {
    const ioPath file("/docs/report.final.pdf");
    // The / operator adds a separator only where one is needed, while + appends the text as it is:
    // "/docs/a" + ".tmp" stays one name. Stem and extension split at the last dot, and a null
    // pointer gives an empty path.
    const TextCase cases[] = {
        {"join", ioPath("/docs") / ioPath("a.pdf"), "/docs/a.pdf"},
        {"join onto trailing separator", ioPath("/docs/") / "a.pdf", "/docs/a.pdf"},
        {"append", ioPath("/docs/a") + ioPath(".tmp"), "/docs/a.tmp"},
        {"filename", file.filename(), "report.final.pdf"},
        {"parent_path", file.parent_path(), "/docs"},
        {"stem", file.stem(), "report.final"},
        {"extension", file.extension(), ".pdf"},
        {"no extension", ioPath("/docs/README").extension(), ""},
        {"parent of a bare name", ioPath("a.pdf").parent_path(), ""},
        {"from std::string", ioPath(std::string("x/y")), "x/y"},
        {"from null text", ioPath(static_cast<const char*>(nullptr)), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.utf8string(), c.expected) << c.name;
    }
    EXPECT_TRUE(ioPath().empty());
    EXPECT_FALSE(file.empty());
    // A doubled separator does not count as a difference.
    EXPECT_EQ(ioPath("a//b"), ioPath("a/b"));
    EXPECT_NE(ioPath("a/b"), ioPath("a/c"));

    ioPath assigned;
    assigned = "/tmp/x";
    EXPECT_EQ(assigned.utf8string(), "/tmp/x");
    assigned = std::string("/tmp/y");
    EXPECT_EQ(assigned.utf8string(), "/tmp/y");
}

TEST(ioPathTest, StreamsPlainTextWithoutQuotes) {
    std::ostringstream out;
    // Boost's own path output puts quotes around the text; ioPath must write it bare, spaces
    // included.
    out << ioPath("/docs/my file.pdf");
    EXPECT_EQ(out.str(), "/docs/my file.pdf");
}

TEST(ioPathTest, NonLatinNameRoundTrips) {
    // The escapes keep the test independent of the source encoding. Six Cyrillic letters of two
    // bytes each and two Chinese characters of three bytes each must come out as eight wide
    // characters around the underscore.
    const std::string utf8 = "/tmp/\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82_\xE4\xB8\x96\xE7\x95\x8C.pdf";
    const ioPath path(utf8);
    EXPECT_EQ(path.utf8string(), utf8);
    EXPECT_EQ(path.platformString(), L"/tmp/\u041F\u0440\u0438\u0432\u0435\u0442_\u4E16\u754C.pdf");
    EXPECT_EQ(path.filename().platformString(), L"\u041F\u0440\u0438\u0432\u0435\u0442_\u4E16\u754C.pdf");
}

TEST(ioPathTest, SizeAndTimeNeverThrow) {
    Zarvel::Test::TempDir dir;
    const ioPath file(dir.writeFile("a.bin", QByteArray(1234, 'x')).toStdString());
    // A fixed whole second makes the expected value exact, whatever the clock says.
    const QDateTime mtime = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    {
        // Qt sets a file time only through an open file; the block closes the handle before ioPath
        // reads the values.
        QFile handle(QString::fromStdString(file.utf8string()));
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(mtime, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.file_size(), 1234u);
    EXPECT_EQ(file.last_write_time(), 1600000000);

    const ioPath missing = ioPath(dir.path().toStdString()) / "gone.pdf";
    const ioPath folder(dir.path().toStdString());
    // Zero stands for a missing file, an empty path and a folder alike, so a size of 0 does not
    // prove that there is an empty file.
    for (const ioPath& path : {missing, ioPath(), folder}) {
        EXPECT_EQ(path.file_size(), 0u) << path;
        EXPECT_EQ(path.last_write_time(), 0) << path;
    }
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(ioPath().exists());
}

TEST(ioPathTest, Remove) {
    Zarvel::Test::TempDir dir;
    const ioPath root(dir.path().toStdString());
    const ioPath file(dir.writeFile("f.txt", "x").toStdString());
    dir.writeFile("tree/a.txt", "a");
    dir.writeFile("tree/sub/b.txt", "b");
    const ioPath tree = root / "tree";

    // The result tells whether an entry was deleted by this call, hence false the second time. A
    // folder is not emptied first.
    EXPECT_TRUE(file.remove());
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(file.remove()) << "already gone";
    EXPECT_FALSE(tree.remove()) << "a folder with entries stays";
    EXPECT_TRUE(tree.exists());
}

TEST(ioPathTest, CopyAndRenameNeverReplace) {
    Zarvel::Test::TempDir dir;
    const ioPath root(dir.path().toStdString());
    const ioPath source(dir.writeFile("source.pdf", "source").toStdString());
    const ioPath existing(dir.writeFile("existing.pdf", "existing").toStdString());

    EXPECT_TRUE(source.copy_file(root / "copy.pdf"));
    EXPECT_EQ(readAll(root / "copy.pdf"), "source");
    // POSIX rename replaces an existing target silently. Here both copy and rename must refuse,
    // and a refused rename leaves both contents as they were.
    EXPECT_FALSE(source.copy_file(existing));
    EXPECT_FALSE((root / "missing.pdf").copy_file(root / "other.pdf"));
    EXPECT_FALSE((root / "other.pdf").exists());
    EXPECT_FALSE(root.copy_file(root / "folder-copy")) << "folders are not copied";

    EXPECT_FALSE(source.rename(existing));
    EXPECT_EQ(readAll(source), "source");
    EXPECT_EQ(readAll(existing), "existing");
    EXPECT_TRUE(source.rename(root / "moved.pdf"));
    EXPECT_FALSE(source.exists());
    EXPECT_EQ(readAll(root / "moved.pdf"), "source");
    EXPECT_FALSE(source.rename(root / "again.pdf")) << "the source is gone";
}

TEST(ioPathTest, CreateDirectories) {
    Zarvel::Test::TempDir dir;
    const ioPath nested = ioPath(dir.path().toStdString()) / "a" / "b" / "c";
    EXPECT_TRUE(ioPath::create_directories(nested));
    EXPECT_TRUE(nested.exists());
    // False means that no folder was made, which covers both one that already exists and one that
    // cannot be made, as below a plain file. The result alone does not tell whether the folder can
    // be used.
    EXPECT_FALSE(ioPath::create_directories(nested)) << "nothing new was made";
    EXPECT_FALSE(ioPath::create_directories(ioPath()));
    const ioPath file(dir.writeFile("plain", "x").toStdString());
    EXPECT_FALSE(ioPath::create_directories(file / "below"));
}

TEST(ioPathTest, CanonicalPath) {
    Zarvel::Test::TempDir dir;
    // The temporary folder may itself lie behind a link; without this step the expected paths
    // below could then differ from the resolved ones.
    const ioPath root = ioPath(dir.path().toStdString()).canonical_path();
    dir.writeFile("real/doc.pdf", "x");
    // This folder must exist, because "other/.." is resolved on disk.
    dir.makeDir("other");
    ASSERT_EQ(::symlink((root / "real").utf8string().c_str(), (root / "link").utf8string().c_str()), 0);

    EXPECT_EQ((root / "other" / ".." / "real" / "doc.pdf").canonical_path(), root / "real" / "doc.pdf");
    EXPECT_EQ((root / "link" / "doc.pdf").canonical_path(), root / "real" / "doc.pdf");
    EXPECT_TRUE((root / "missing.pdf").canonical_path().empty());
    EXPECT_TRUE(ioPath().canonical_path().empty());
}

TEST(ioPathTest, IteratorListsDirectEntries) {
    Zarvel::Test::TempDir dir;
    dir.writeFile("a.txt", "a");
    dir.writeFile("sub/b.txt", "b");
    const ioPath root(dir.path().toStdString());

    std::set<std::string> names;
    // A default-made directory_iterator marks the end. The walk does not descend, so sub is listed
    // but b.txt is not.
    for (auto it = root.iterator(); it != boost::filesystem::directory_iterator(); ++it) {
        names.insert(it->path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "sub"}));
    // A missing folder and a plain file both give the end iterator, so a loop over them runs zero
    // times.
    EXPECT_EQ((root / "missing").iterator(), boost::filesystem::directory_iterator());
    EXPECT_EQ((root / "a.txt").iterator(), boost::filesystem::directory_iterator());
}

TEST(ioPathTest, TempDirectoryFollowsTmpdir) {
    const ioPath temp = ioPath::temp_directory_path();
    // Needs TMPDIR to be set: from a null pointer the right side would be an empty path.
    EXPECT_EQ(temp, ioPath(std::getenv("TMPDIR")));
    EXPECT_TRUE(temp.exists());
}

TEST(ioPathTest, TravelsInAVariant) {
    const QVariant value = QVariant::fromValue(ioPath("/docs/a.pdf"));
    EXPECT_EQ(value.value<ioPath>(), ioPath("/docs/a.pdf"));
}
