/*
 * Works out the folders for documents and images at construction and keeps them in memory from
 * then on. A folder comes from the store, or is the product's folder below the user's standard
 * location when none is stored. The setters change only the memory; writing to the store is left
 * to the owner, which reads the folders back through the getters.
 */
#include <Foliandra/Settings/FolderSettingsProvider.h>

#include <Foliandra/Utils/ProductFolders.h>
#include <Settings/ISettingsManager.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <glog/logging.h>

namespace Zarvel::PDF::Settings::Default {

namespace {

QString DefaultFolder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location) + QDir::separator() + Util::kProductFolderName;
}

// The stored folder; the default one is made when it is missing (one log line for both folders).
QString Resolve(const QString& stored, const QString& defaultFolder) {
    // A stored text that differs from the default is returned unchecked, so that folder may no
    // longer exist.
    if (stored != defaultFolder) {
        return stored;
    }
    if (!QDir(defaultFolder).exists()) {
        LOG(INFO) << "Zarvel::PDF::Settings::Default::FolderSettingsProvider::"
                     "FolderSettingsProvider: Creating documents path: "
                  << defaultFolder.toStdString();
        QDir().mkpath(defaultFolder);
    }
    return defaultFolder;
}

QString ReadFolder(const App::ISettingsManager& settings, const std::string& key,
                   const QString& defaultFolder) {
    // With no stored value this returns the default itself, which makes Resolve create the folder
    // if needed.
    return QString::fromStdString(settings.GetString(key, defaultFolder.toStdString()));
}

// The folder of the file that the URL names, without checking that it exists.
QString FolderOf(const QUrl& filePath) {
    const QString path = filePath.toLocalFile();
    // The last part is cut off as text: "/home/a/b.pdf" gives "/home/a", and a folder URL without
    // a closing slash gives its parent. A URL that is not a local file gives an empty folder.
    return path.isEmpty() ? QString() : QFileInfo(path).path();
}

}  // namespace

FolderSettingsProvider::FolderSettingsProvider(
    const std::shared_ptr<App::ISettingsManager>& settings) {
    const QString defaultDocuments = DefaultFolder(QStandardPaths::DocumentsLocation);
    const QString defaultImages = DefaultFolder(QStandardPaths::PicturesLocation);
    documentsFolder_ = Resolve(ReadFolder(*settings, "lastDocumentsFolder", defaultDocuments),
                               defaultDocuments);
    imagesFolder_ = Resolve(ReadFolder(*settings, "lastImagesFolder", defaultImages),
                            defaultImages);

    // Always below the default documents folder, even when another folder is remembered. mkpath
    // makes missing parents too, so this step can also create the default folder.
    const QString gettingStarted = defaultDocuments + QDir::separator() + kGettingStartedFolderName;
    if (!QDir(gettingStarted).exists()) {
        LOG(INFO) << "Zarvel::PDF::Settings::Default::FolderSettingsProvider::"
                     "FolderSettingsProvider: Creating folder for Getting Started document: "
                  << gettingStarted.toStdString();
        QDir().mkpath(gettingStarted);
    }
}

QUrl FolderSettingsProvider::GetDocumentsFolder() {
    return QUrl::fromLocalFile(documentsFolder_);
}

QUrl FolderSettingsProvider::GetImagesFolder() {
    return QUrl::fromLocalFile(imagesFolder_);
}

void FolderSettingsProvider::SetDocumentsFolder(const QUrl& filePath) {
    documentsFolder_ = FolderOf(filePath);
}

void FolderSettingsProvider::SetImagesFolder(const QUrl& filePath) {
    imagesFolder_ = FolderOf(filePath);
}

}  // namespace Zarvel::PDF::Settings::Default
