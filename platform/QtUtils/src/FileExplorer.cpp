/*
 * Shows files in the desktop's file manager. The public functions turn their paths into a
 * QStringList and refuse empty input; Explore then asks the file manager over D-Bus to show the
 * items, and opens the folder itself when that request fails.
 */
#include <QtUtils/FileExplorer.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace Zarvel::Util {

namespace {

constexpr int kCallTimeoutMs = 3000;

QString ToQString(const ioPath& path) {
    return QString::fromStdString(path.utf8string());
}

bool ShowItems(const QStringList& paths) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QStringList uris;
    for (const QString& path : paths) {
        // The D-Bus method takes URIs, not paths: a space in a name goes out as %20.
        uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    // Blocks the caller for up to 3000 ms. An error or a timeout is not a ReplyMessage, so both
    // lead to the folder fallback.
    return bus.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool Explore(const QStringList& files, const QString& folder) {
    if (ShowItems(files)) {
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace

bool ExploreSingleFile(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    // The fallback folder is the one holding the file: /a/b.txt gives /a.
    return Explore({path}, QFileInfo(path).absolutePath());
}

bool ExploreFile(const ioPath& file) {
    return ExploreSingleFile(ToQString(file));
}

// The parent serves only as the fallback folder; it is not checked against the files.
bool ExploreFile(const ioPath& parent, const std::vector<ioPath>& files) {
    if (files.empty()) {
        return false;
    }
    QStringList paths;
    for (const ioPath& file : files) {
        paths << ToQString(file);
    }
    return Explore(paths, ToQString(parent));
}

}  // namespace Zarvel::Util
