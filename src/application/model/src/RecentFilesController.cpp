/*
 * Turns the paths and URLs of the program into records of the recent files and passes them to the
 * file manager. It also builds the list model over that manager and offers it to QML. Records get
 * a canonical path, so that different spellings of one path lead to one entry, and a hash that is
 * worked out on demand.
 */
#include <Foliandra/Model/RecentFilesController.h>

#include <Foundation/IFileSystem.h>
#include <Docfila/FileInfo.h>
#include <Docfila/IHashCalculator.h>
#include <Facetta/AbstractFileManager.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Utils/Conversions.h>

#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <functional>
#include <string>
#include <utility>

namespace Zarvel::PDF {
namespace {

// Read only when a record is first asked for it: opening a large file does not wait for it.
std::function<std::string()> HashLater(std::shared_ptr<IHashCalculator> hasher, const ioPath& file) {
    // The function owns a share of the hasher and a copy of the path, so it can run after this
    // controller has gone.
    return [hasher = std::move(hasher), file] { return hasher->GetHash(file); };
}

}  // namespace

RecentFilesController::RecentFilesController(const std::shared_ptr<AbstractFileManager>& files,
                                             const std::shared_ptr<IHashCalculator>& hashCalculator,
                                             const std::shared_ptr<IFileSystem>& fileSystem,
                                             QObject* parent)
    : QObject(parent),
      files_(files),
      hashCalculator_(hashCalculator),
      fileSystem_(fileSystem),
      model_(new FilesModel(this)) {
    model_->SetFileManager(files_);
}

RecentFilesController::~RecentFilesController() = default;

std::shared_ptr<FileInfo> RecentFilesController::MakeRecord(const QString& path) const {
    const ioPath file = Util::ToIoPath(path);
    // An empty canonical path is taken to mean that the file could not be found.
    const ioPath canonical = fileSystem_->GetCanonicalPath(file);
    // A file that is gone keeps the entry as passed, so its id is the one the list holds.
    return std::make_shared<FileInfo>(canonical.empty() ? file : canonical, HashLater(hashCalculator_, file));
}

void RecentFilesController::AddRecentFile(const QString& path, const FileIdentity& read) {
    const ioPath file = Util::ToIoPath(path);
    auto record = std::make_shared<FileInfo>(fileSystem_->GetCanonicalPath(file), HashLater(hashCalculator_, file));
    // The device and inode are passed on only if the file existed when it was read; otherwise the
    // record carries no identity.
    if (read.exists)
        record->SetReadFile(FileInfo::ReadFile{read.device, read.inode});
    files_->Add(record);
}

void RecentFilesController::RemoveFromRecent(const QStringList& paths) {
    for (const QString& path : paths) {
        files_->Remove(MakeRecord(path));
    }
}

void RecentFilesController::RemoveFromRecent(const QUrl& url) {
    files_->Remove(MakeRecord(url.toLocalFile()));
}

void RecentFilesController::RenameRecentFiles(const QStringList& paths, const QString& newName) {
    files_->Rename(paths, newName);
}

void RecentFilesController::ClearRecentFiles() {
    files_->Clear();
}

void RecentFilesController::OnUploadStarted(const QString& path) {
    const std::string id = files_->GetIdByPath(Util::ToIoPath(path));
    // A path that is not in the list leads to no record, and the upload is then ignored here.
    const auto record = files_->GetFileInfo(QString::fromStdString(id));
    if (record) {
        record->SetIsSyncingInProgress(true);
        // Setting the flag alone changes just the record; Update passes it to the manager, which
        // can then tell its listeners.
        files_->Update(record);
    }
}

void RecentFilesController::AttachToQmlEngine(QQmlApplicationEngine* engine) const {
    // The controller is the parent of the model, so it must outlive the QML that uses this name.
    engine->rootContext()->setContextProperty("recentFilesModel", model_);
}

QPointer<FilesModel> RecentFilesController::GetModel() const {
    return model_;
}

}  // namespace Zarvel::PDF
