/*
 * Checks that showing files in a folder works without a session bus: each call must still ask for
 * the containing folder to be opened.
 */
#include <QtUtils/FileExplorer.h>

#include <TestSupport/TempDir.h>
#include <TestSupport/UrlRecorder.h>

#include <gtest/gtest.h>

#include <QUrl>

namespace Zarvel::Util {
namespace {

TEST(FileExplorerTest, WithoutTheFileManagerServiceTheFolderOpens) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    Zarvel::Test::TempDir dir;
    const QString file = dir.writeFile("sub/a b.pdf", "x");
    const ioPath folder(dir.filePathUtf8("sub"));
    Zarvel::Test::UrlRecorder recorder("file");
    EXPECT_TRUE(ExploreSingleFile(file));
    EXPECT_TRUE(ExploreFile(ioPath(file.toStdString())));
    EXPECT_TRUE(ExploreFile(folder, {ioPath(file.toStdString())}));
    const QUrl expected = QUrl::fromLocalFile(dir.filePath("sub"));
    // One request per call, all for the folder and not the file, though its name holds a space.
    EXPECT_EQ(recorder.urls(), (QList<QUrl>{expected, expected, expected}));
}

}  // namespace
}  // namespace Zarvel::Util
