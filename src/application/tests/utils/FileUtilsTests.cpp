/*
 * Checks the helpers for file names, sizes and folders, and the conversions between Qt, path and
 * QML values. Real files live in temporary folders, failures are read from the captured log, and a
 * URL recorder stands in for the desktop. File sizes are counted in thousands of bytes, while the
 * separate size converter works in units of 1024, so the two don't agree on a kilobyte.
 */
#include <Foliandra/Utils/Conversions.h>
#include <Foliandra/Utils/FileUtils.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/UrlRecorder.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QJSEngine>
#include <QStandardPaths>

namespace Zarvel::PDF::Util {
namespace {

using Zarvel::Test::LogCapture;
using Zarvel::Test::TempDir;

// The two functions differ in the dot they cut at: filenameWithoutExtension stops at the first
// one, filenameWithoutLastExtension at the last.
TEST(FileUtilsTest, NamesOfAFileWithTwoDots) {
    FileUtils utils;
    const QUrl url = QUrl::fromLocalFile("/docs/annual.final.pdf");
    EXPECT_EQ(utils.fileExtension(url), "pdf");
    EXPECT_EQ(utils.filenameWithoutExtension(url), "annual");
    EXPECT_EQ(utils.filenameWithoutLastExtension(url), "annual.final");
    EXPECT_EQ(utils.getFileName(url), "annual.final.pdf");
    EXPECT_EQ(utils.getFileName(QString("/docs/annual.final.pdf")), "annual.final.pdf");
}

TEST(FileUtilsTest, SizesInWholeThousands) {
    TempDir dir;
    FileUtils utils;
    // The division by 1000 drops the remainder: 999 gives 0, and 1999 gives 1 rather than 2.
    for (const auto& [bytes, kb] : {std::pair{999, 0}, {1000, 1}, {1999, 1}}) {
        const QString file = dir.writeFile(QString("f%1").arg(bytes), QByteArray(bytes, 'x'));
        EXPECT_EQ(utils.getFileSizeInKb(QUrl::fromLocalFile(file)), kb) << bytes;
    }
}

TEST(FileUtilsTest, EmptyOrMissingFilesGiveNothing) {
    FileUtils utils;
    LogCapture log;
    EXPECT_EQ(utils.getFileSizeInKb(QUrl()), 0);
    EXPECT_EQ(utils.fileExtension(QUrl()), "");
    EXPECT_EQ(utils.getFileName(QUrl()), "");
    utils.removeFile(QUrl());
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "File does not exist ")) << log.dump();
    // A folder that doesn't exist gives an empty URL instead of a path that can't be opened.
    EXPECT_EQ(utils.getDirectoryByFilePath(QUrl::fromLocalFile("/no/such/folder/file.pdf")), QUrl());
}

TEST(FileUtilsTest, RemovesFilesAndNamesTheirFolder) {
    TempDir dir;
    FileUtils utils;
    const QString file = dir.writeFile("sub/a.pdf", "x");
    // The expected path has its symbolic links resolved, since a temporary folder may lie behind
    // one and the function returns the resolved form.
    EXPECT_EQ(utils.getDirectoryByFilePath(QUrl::fromLocalFile(file)),
              QUrl::fromLocalFile(QDir(dir.filePath("sub")).canonicalPath()));
    utils.removeFile(QUrl::fromLocalFile(file));
    EXPECT_FALSE(QFile::exists(file));
}

TEST(FileUtilsTest, DefaultDocumentsFolderIsNotCreated) {
    FileUtils utils;
    const QString folder = utils.getDefaultDocumentsFolder().toLocalFile();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                          "/Folvane by Zarvel/");
    // Asking for the folder must leave the disk alone. The check needs a documents location where
    // nothing has made this folder before.
    EXPECT_FALSE(QDir(folder).exists());
}

TEST(SizeConverterUtilsTest, UnitsOf1024WithoutRounding) {
    SizeConverterUtils sizes;
    // 1536 is 1.5 times 1024, 1572864 is 1.5 times 1024 squared, and 536870912 is half of 1024
    // cubed. The results are doubles and keep the fraction.
    EXPECT_DOUBLE_EQ(sizes.bytesToKb(1536), 1.5);
    EXPECT_DOUBLE_EQ(sizes.bytesToMb(1572864), 1.5);
    EXPECT_DOUBLE_EQ(sizes.bytesToGb(536870912), 0.5);
}

TEST(FileUtilsTest, WithoutASessionBusTheFolderIsOpened) {
    // No socket exists at this address, so a file manager can't be reached over the bus. The
    // variable stays set for the rest of the process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    TempDir dir;
    const QString first = dir.writeFile("a.pdf", "x");
    const QString second = dir.writeFile("b.pdf", "x");
    Zarvel::Test::UrlRecorder recorder("file");
    FileUtils utils;
    utils.openFileInFileManager(QUrl::fromLocalFile(first));
    utils.openFilesInFileManager({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    utils.openFilesInFileManager({});
    // Three calls give two URLs: one for the single file, one for two files that share a folder,
    // and none for the empty list.
    EXPECT_EQ(recorder.urls(), (QList<QUrl>{QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(dir.path())}));
}

TEST(ConversionsTest, PathsAndQmlLists) {
    // Letters outside ASCII would be damaged by a conversion that didn't treat the bytes as UTF-8.
    const QString text = QString::fromUtf8("/docs/\xD0\x9F\xD1\x80\xD0\xB8.pdf");
    EXPECT_EQ(ToIoPath(text).utf8string(), text.toUtf8().toStdString());
    EXPECT_EQ(ToQString(ToIoPath(text)), text);

    const QList<QUrl> urls{QUrl("file:///a.pdf"), QUrl("file:///b.pdf")};
    EXPECT_EQ(VariantToUrlList(QVariant::fromValue(urls)), urls);
    // A list may mix strings and URLs; both kinds end up as the same QUrl values.
    EXPECT_EQ(VariantToUrlList(QVariantList{"file:///a.pdf", QUrl("file:///b.pdf")}), urls);
    EXPECT_TRUE(VariantToUrlList(QVariant()).isEmpty());
    EXPECT_EQ(VariantToStringList(QStringList{"a", "b"}), (QStringList{"a", "b"}));
    EXPECT_EQ(VariantToStringList(QVariantList{"a", 2}), (QStringList{"a", "2"}));
    EXPECT_TRUE(VariantToStringList(QVariant()).isEmpty());

    // Script code passes an array as a QJSValue inside the variant rather than as a list. The
    // engine is declared before the array because the value depends on it.
    QJSEngine engine;
    const QJSValue array = engine.evaluate("['file:///a.pdf', 'file:///b.pdf']");
    EXPECT_EQ(VariantToUrlList(QVariant::fromValue(array)), urls);
    EXPECT_EQ(VariantToStringList(QVariant::fromValue(array)),
              (QStringList{"file:///a.pdf", "file:///b.pdf"}));
}

}  // namespace
}  // namespace Zarvel::PDF::Util
