#include <QtUtils/FileExplorer.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>

namespace Zarvel::Util {
namespace {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(FileExplorerTest, WithoutTheFileManagerServiceTheFolderOpens) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    Zarvel::Test::TempDir dir;
    const QString file = dir.writeFile("sub/a b.pdf", "x");
    const ioPath folder(dir.filePathUtf8("sub"));
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    EXPECT_TRUE(ExploreSingleFile(file));
    EXPECT_TRUE(ExploreFile(ioPath(file.toStdString())));
    EXPECT_TRUE(ExploreFile(folder, {ioPath(file.toStdString())}));
    QDesktopServices::unsetUrlHandler("file");
    const QUrl expected = QUrl::fromLocalFile(dir.filePath("sub"));
    EXPECT_EQ(recorder.urls, (QList<QUrl>{expected, expected, expected}));
}

}  // namespace
}  // namespace Zarvel::Util

#include "FileExplorerTests.moc"
