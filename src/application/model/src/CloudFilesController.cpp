/*
 * Keeps the list of cloud documents in step with the cloud and with the local files behind it.
 * Requests go out to the cloud manager, and its signals bring the results back into the file list,
 * whose own added and updated signals in turn start automatic downloads. Saves and uploads of
 * listed files rehash the local file first and then act on the record's cloud status; a conflict
 * is put to the user, who overwrites the cloud version or keeps a copy. Impl holds the state these
 * steps share: downloads in flight, those to open when done, and the one call waiting for a
 * sign-in.
 */
#include <Foliandra/Model/CloudFilesController.h>

#include "DocumentsFolder.h"

#include <Docfila/FileInfo.h>
#include <Docfila/IHashCalculator.h>
#include <Facetta/AbstractCloudManager.h>
#include <Facetta/AbstractFileManager.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Settings/ICloudAccountSettings.h>
#include <Foliandra/Utils/Conversions.h>
#include <Foundation/IFileSystem.h>
#include <Indexa/NextAvailableIndex.h>
#include <QtUtils/AlertBox.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSet>
#include <QThread>

#include <functional>
#include <stdexcept>
#include <utility>

namespace Zarvel::PDF {

using Util::ToIoPath;
using Util::ToQString;

namespace {

QString IdOf(const FileInfo& record) { return QString::fromStdString(record.GetId()); }

// The helpers here and Impl are not QObjects with a tr() of their own, so the translation context
// is named explicitly.
QString Text(const char* text) { return QCoreApplication::translate("CloudFilesController", text); }

// A warning with one OK button; the text may name a server's file, so it stays plain.
void ShowWarning(const QString& text) {
    Zarvel::Util::AlertBox box(Zarvel::Util::AlertBox::Warning, QStringLiteral(" "), text, QMessageBox::Ok, nullptr,
                               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setTextFormat(Qt::PlainText);
    box.Exec();
}

}  // namespace

struct CloudFilesController::Impl {
    CloudFilesController* self = nullptr;
    std::shared_ptr<AbstractFileManager> files;
    std::shared_ptr<Cloud::AbstractCloudManager> cloud;
    std::shared_ptr<const Settings::ICloudAccountSettings> settings;
    std::shared_ptr<IFileSystem> fileSystem;
    std::shared_ptr<IHashCalculator> hashCalculator;
    // A QObject child of the controller, which deletes it; Impl only points to it.
    FilesModel* model = nullptr;
    QSet<QString> downloads;         // requested here, end not seen yet
    // An id enters only while it is in `downloads` and leaves when that download ends, whichever
    // way it ends.
    QSet<QString> openAfterDownload;
    QString requesting;              // the id whose Download call runs right now
    bool settlingDownload = false;   // updates from a download's end start no new download
    bool userAsked = false;          // a call of the user's runs
    bool signInAsked = false;        // and the cloud said it needs a sign-in
    // Room for one call: a later request that needs a sign-in replaces the one kept here.
    std::function<void()> afterSignIn;

    // Runs a call the user asked for. Signed out, the cloud only asks for a sign-in: the user is
    // asked, and the call runs again once the cloud is signed in.
    void asUser(std::function<void()> call) {
        // A call made inside another, such as uploadFiles from syncFiles, just runs. The outermost
        // call is the one kept, so after the sign-in the whole request is repeated and not a part
        // of it.
        if (userAsked) {
            call();
            return;
        }
        userAsked = true;
        signInAsked = false;
        // AuthorizationRequired has to arrive while this call runs: one that comes later finds
        // userAsked false and leaves signInAsked as it is.
        call();
        userAsked = false;
        if (signInAsked) {
            afterSignIn = std::move(call);
            emit self->SignInRequired();
        }
    }

    bool autoSync() const { return settings->GetCloudAutoSync(); }

    // Only a download that starts is marked, so a refused or failed request leaves nothing behind.
    void download(const std::shared_ptr<FileInfo>& record) {
        // DownloadingStarted has to arrive inside the Download call, because onDownloadStarted
        // compares its id with `requesting`, which is empty again right after. A download started
        // elsewhere shows as syncing but does not enter `downloads`.
        requesting = IdOf(*record);
        cloud->Download(record, DefaultDocumentsFolder());
        requesting.clear();
    }

    // Gives the record of `id` the file's canonical path and current hash, as the list stores it.
    std::shared_ptr<FileInfo> refresh(const QString& id, const ioPath& file) {
        // Null means that the id is no longer in the list. Callers read the cloud status from the
        // returned record, after the new path and hash are in it, and not from one fetched
        // earlier.
        auto record = files->GetFileInfo(id);
        if (!record) {
            return nullptr;
        }
        const ioPath canonical = fileSystem->GetCanonicalPath(file);
        record->SetPath(canonical, hashCalculator->GetHash(canonical));
        files->Update(record);
        return record;
    }

    // A finished, failed or cancelled download stores its record without asking for another.
    void settle(const std::shared_ptr<const FileInfo>& record) {
        // Update can lead back to autoDownload through FileUpdated. Without the flag, a failed
        // download whose record still has the status Download would be requested again at once
        // under auto sync, and again after each further failure.
        settlingDownload = true;
        files->Update(record);
        settlingDownload = false;
    }

    void onDownloadStarted(const std::shared_ptr<FileInfo>& record) {
        if (!record) {
            return;
        }
        record->SetIsSyncingInProgress(true);
        files->Update(record);
        if (IdOf(*record) == requesting) {
            downloads.insert(requesting);
        }
    }

    void onDownloadFinished(const std::shared_ptr<const FileInfo>& record) {
        // `remove` also tells whether the id was there, so a download not started through
        // download(), or a second finish of the same one, stops here.
        if (!record || !downloads.remove(IdOf(*record))) {
            return;
        }
        settle(record);
        // Comes after settle, so that whoever handles OpenFile finds the finished record already
        // in the list.
        if (openAfterDownload.remove(IdOf(*record))) {
            emit self->OpenFile(ToQString(record->GetPath()));
        }
    }

    // A download that did not finish opens nothing later. The stored record keeps its local side
    // and only stops showing as syncing.
    void onDownloadEnded(const std::shared_ptr<const FileInfo>& record) {
        if (!record) {
            return;
        }
        downloads.remove(IdOf(*record));
        openAfterDownload.remove(IdOf(*record));
        // Unlike onDownloadFinished, this does not ask whether the id was in `downloads`:
        // onDownloadStarted marks a record as syncing whoever started it, and a failure has to
        // clear that mark too.
        auto stored = files->GetFileInfo(IdOf(*record));
        if (stored && stored->IsSyncingInProgress()) {
            stored->SetIsSyncingInProgress(false);
            settle(stored);
        }
    }

    void autoDownload(const std::shared_ptr<FileInfo>& record) {
        if (settlingDownload || !record || record->GetCloudStatus() != FileInfo::Download || !autoSync()) {
            return;
        }
        download(record);
    }

    void uploadRecord(const std::shared_ptr<FileInfo>& record) {
        // A record known only from the cloud has no local path and so nothing to send.
        if (!record->GetPath().empty()) {
            cloud->Upload(record);
        }
    }

    void overwriteOrSaveCopy(const std::shared_ptr<FileInfo>& record, bool reopen);
    void saveCopy(const std::shared_ptr<FileInfo>& record, bool reopen);
};

CloudFilesController::CloudFilesController(const std::shared_ptr<AbstractFileManager>& files,
                                           const std::shared_ptr<Cloud::AbstractCloudManager>& cloud,
                                           const std::shared_ptr<const Settings::ICloudAccountSettings>& settings,
                                           const std::shared_ptr<IFileSystem>& fileSystem,
                                           const std::shared_ptr<IHashCalculator>& hashCalculator, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->self = this;
    d->files = files;
    d->cloud = cloud;
    d->settings = settings;
    d->fileSystem = fileSystem;
    d->hashCalculator = hashCalculator;
    d->model = new FilesModel(this);
    qRegisterMetaType<CloudFilesController*>("cloudFilesController");
    d->model->SetFileManager(files);

    using Cloud::AbstractCloudManager;
    Impl* impl = d.get();
    AbstractCloudManager* manager = cloud.get();
    // Each connection names the controller as its context or receiver, so Qt drops it together
    // with the controller and the plain `impl` pointer needs no guard of its own.
    connect(manager, &AbstractCloudManager::DownloadingStarted, this,
            [impl](const std::shared_ptr<FileInfo>& record) { impl->onDownloadStarted(record); });
    connect(manager, &AbstractCloudManager::DownloadingProgressValueChanged, this,
            [this](const std::shared_ptr<const FileInfo>& record, int value) {
                if (record) {
                    emit downloadProgressValueUpdated(IdOf(*record), value);
                }
            });
    connect(manager, &AbstractCloudManager::DownloadingFinished, this,
            [impl](const std::shared_ptr<const FileInfo>& record) { impl->onDownloadFinished(record); });
    connect(manager, &AbstractCloudManager::DownloadingCanceled, this,
            [impl](const std::shared_ptr<const FileInfo>& record) { impl->onDownloadEnded(record); });
    connect(manager, &AbstractCloudManager::DownloadingFileRequestError, this,
            [impl](const std::shared_ptr<const FileInfo>& record, const QString&) { impl->onDownloadEnded(record); });
    connect(manager, &AbstractCloudManager::RemoveFileFinished, this,
            [impl](const std::shared_ptr<FileInfo>& record) {
                if (record) {
                    impl->files->Remove(record);
                }
            });
    // Outside a call of the user's, for instance during an automatic download, the cloud's wish
    // for a sign-in is ignored here and SignInRequired is not emitted.
    connect(manager, &AbstractCloudManager::AuthorizationRequired, this, [impl] {
        impl->signInAsked = impl->signInAsked || impl->userAsked;
    });
    connect(manager, &AbstractCloudManager::AuthorizationCompleted, this, [impl] {
        // The slot is emptied before the call runs, so that asUser can store the call anew if the
        // cloud asks for a sign-in once more.
        if (auto call = std::exchange(impl->afterSignIn, nullptr)) {
            impl->asUser(std::move(call));
        }
    });
    connect(manager, &AbstractCloudManager::UploadingStarted, this, &CloudFilesController::UploadStarted);
    connect(manager, &AbstractCloudManager::UploadingProgressValueChanged, this,
            &CloudFilesController::uploadProgressValueUpdated);
    // A finished upload goes the same way as a document listed by the cloud: AddFile adds it or
    // joins it with the stored record.
    connect(manager, &AbstractCloudManager::UploadingFinished, this,
            [this](const std::shared_ptr<FileInfo>& record) {
                if (record) {
                    AddFile(record);
                }
            });
    connect(manager, &AbstractCloudManager::RetrieveFilePreviewFinished, this,
            [impl](const std::shared_ptr<FileInfo>& record) {
                if (record) {
                    impl->files->Update(record);
                }
            });

    // With auto sync on, a record that enters the list or changes in it and has the status
    // Download is fetched from here, which is why AddFile has no download step. FileUpdated brings
    // only an id; if its record is gone, autoDownload gets null and does nothing.
    connect(files.get(), qOverload<const std::shared_ptr<FileInfo>&>(&AbstractFileManager::FileAdded), this,
            [impl](const std::shared_ptr<FileInfo>& record) { impl->autoDownload(record); });
    connect(files.get(), qOverload<const std::string&>(&AbstractFileManager::FileUpdated), this,
            [impl](const std::string& id) { impl->autoDownload(impl->files->GetFileInfo(QString::fromStdString(id))); });
}

CloudFilesController::~CloudFilesController() = default;

void CloudFilesController::AttachToQmlEngine(QQmlApplicationEngine* engine) {
    engine->rootContext()->setContextProperty(QStringLiteral("cloudFilesModel"), d->model);
    engine->rootContext()->setContextProperty(QStringLiteral("cloudFilesController"), this);
}

QPointer<FilesModel> CloudFilesController::GetModel() const { return d->model; }

void CloudFilesController::AddFile(const std::shared_ptr<FileInfo>& file) {
    if (!file) {
        throw std::invalid_argument("Invalid file info");
    }
    const auto stored = d->files->GetFileInfo(IdOf(*file));
    if (!stored) {
        d->files->Add(file);
        return;
    }
    // The cloud side is the incoming one, the local side the stored one, freshly hashed.
    const ioPath canonical = d->fileSystem->GetCanonicalPath(stored->GetPath());
    // Writes into the caller's own object, which then goes to Update. The third argument carries
    // over the cloud hash that the stored record held before the change.
    file->SetPath(canonical, d->hashCalculator->GetHash(canonical), stored->GetCloudHashBeforeChange());
    d->files->Update(file);
}

void CloudFilesController::AddFiles(const QList<std::shared_ptr<FileInfo>>& files) {
    // Treats `files` as the full listing: what the list holds and the listing lacks is removed.
    // With A, B, C stored and B, C, D coming in, B and C are merged, D is added and A goes; an
    // empty listing removes all stored records. The ids are collected before any change, because
    // rows may shift once records are added. Null entries are skipped, since AddFile throws on
    // them.
    QStringList gone;
    for (int row = 0; row < d->files->FilesCount(); ++row) {
        gone.append(d->files->GetDocumentId(row));
    }
    for (const auto& file : files) {
        if (file) {
            gone.removeAll(IdOf(*file));
            AddFile(file);
        }
    }
    for (const QString& id : gone) {
        if (const auto stored = d->files->GetFileInfo(id)) {
            d->files->Remove(stored);
        }
    }
}

void CloudFilesController::ClearFiles() { d->files->Clear(); }

void CloudFilesController::RemoveFile(const std::shared_ptr<FileInfo>& file) { d->files->Remove(file); }

// Takes the records out of the list alone. removeFiles, with a small r, is the one that asks the
// cloud to delete.
void CloudFilesController::RemoveFiles(const QList<std::shared_ptr<FileInfo>>& files) {
    for (const auto& file : files) {
        d->files->Remove(file);
    }
}

void CloudFilesController::RenameFiles(const QStringList& paths, const QString& newName) {
    d->files->Rename(paths, newName);
}

void CloudFilesController::FileSaved(const ioPath& path) {
    const std::string id = d->files->GetIdByPath(path);
    // A file the list does not know is uploaded as a new document, but only under auto sync and
    // only when it exists, as the canonical path is empty otherwise.
    if (id.empty()) {
        const ioPath canonical = d->fileSystem->GetCanonicalPath(path);
        if (d->autoSync() && !canonical.empty()) {
            d->cloud->Upload(ToQString(canonical));
        }
        return;
    }
    // The hash is renewed even with auto sync off, so that the list reflects the saved content;
    // only the upload and the conflict box depend on the setting.
    const auto record = d->refresh(QString::fromStdString(id), path);
    if (!record || !d->autoSync()) {
        return;
    }
    if (record->GetCloudStatus() == FileInfo::Upload) {
        d->uploadRecord(record);
    } else if (record->GetCloudStatus() == FileInfo::Error) {
        // The save is still on the stack: the box, and the close and reopen that "Save as copy"
        // brings, wait until it has returned, so that nothing destroys the model under it.
        Impl* impl = d.get();
        // The lambda holds the record by shared pointer until it runs, and with `this` as context
        // Qt discards the queued call if the controller is destroyed first.
        QMetaObject::invokeMethod(
            this, [impl, record] { impl->overwriteOrSaveCopy(record, true); }, Qt::QueuedConnection);
    }
}

QString CloudFilesController::MakeCopyFileName(const QString& path) {
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    const QString folder = info.absolutePath();
    const std::regex pattern = Util::MakeNumberedNamePattern(base.toStdString(), suffix.toStdString(), true);
    const QString number = QString::fromStdString(Util::GetNextAvailableIndex(ToIoPath(folder), pattern));
    // For "/docs/a.b.pdf" the base is "a.b" and the suffix "pdf", so the number 2 gives
    // "/docs/a.b(2).pdf". All three parts go into one arg call, so a "%2" inside a file name is
    // not taken for a placeholder.
    return QDir(folder).absoluteFilePath(QStringLiteral("%1(%2).%3").arg(base, number, suffix));
}

void CloudFilesController::openFiles(QStringList ids) {
    // A call from another thread is posted to the controller's own, because the download sets and
    // the list are used without a lock. It is posted by name, so the method has to stay a slot or
    // invokable, with this signature.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "openFiles", Qt::QueuedConnection, Q_ARG(QStringList, ids));
        return;
    }
    for (const QString& id : ids) {
        // A download already running is left alone, and is not marked for opening either.
        if (d->downloads.contains(id)) {
            continue;
        }
        const auto record = d->files->GetFileInfo(id);
        if (!record) {
            continue;
        }
        // The local copy opens whatever its synchronisation state.
        if (!record->GetPath().empty() && d->fileSystem->Exists(record->GetPath())) {
            emit OpenFile(ToQString(record->GetPath()));
            continue;
        }
        d->download(record);
        // Marked only once the download has started: one refused at once opens nothing later.
        if (d->downloads.contains(id)) {
            d->openAfterDownload.insert(id);
        }
    }
}

void CloudFilesController::removeFiles(QStringList ids) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "removeFiles", Qt::QueuedConnection, Q_ARG(QStringList, ids));
        return;
    }
    // The record goes when the cloud confirms; the local file always stays.
    for (const QString& id : ids) {
        if (const auto record = d->files->GetFileInfo(id)) {
            d->cloud->RemoveFile(record);
        }
    }
}

// A sign-in completed after this repeats nothing, until asUser keeps another call.
void CloudFilesController::DropActionAwaitingSignIn() { d->afterSignIn = nullptr; }

void CloudFilesController::uploadFiles(QList<QUrl> urls) {
    // The first entry wraps itself in asUser, which sets userAsked and calls again; that second
    // entry gets past this test and does the work. The lambda copies the urls, as it may run long
    // after this call has returned.
    if (!d->userAsked) {
        d->asUser([this, urls] { uploadFiles(urls); });
        return;
    }
    for (const QUrl& url : urls) {
        const ioPath file = ToIoPath(url.toLocalFile());
        const ioPath canonical = d->fileSystem->GetCanonicalPath(file);
        if (canonical.empty()) {
            continue;  // no such file
        }
        const std::string id = d->files->GetIdByPath(canonical);
        if (id.empty()) {
            d->cloud->Upload(ToQString(canonical));
            continue;
        }
        const auto record = d->refresh(QString::fromStdString(id), canonical);
        // The status is read after the rehash. A listed file whose status is not Upload is passed
        // over: a synced one is not sent again, and a conflict is not overwritten without asking.
        if (record && record->GetCloudStatus() == FileInfo::Upload) {
            d->uploadRecord(record);
        }
    }
}

void CloudFilesController::cancelDownloads(QStringList ids) {
    for (const QString& id : ids) {
        // Only downloads started through this controller can be cancelled. The id stays in
        // `downloads` until the cloud reports the end and onDownloadEnded takes it out.
        if (!d->downloads.contains(id)) {
            continue;
        }
        if (const auto record = d->files->GetFileInfo(id)) {
            d->cloud->CancelDownloading(record);
        }
    }
}

void CloudFilesController::downloadFiles(QStringList ids) {
    for (const QString& id : ids) {
        if (d->downloads.contains(id)) {
            continue;
        }
        if (const auto record = d->files->GetFileInfo(id)) {
            d->download(record);
        }
    }
}

void CloudFilesController::syncFiles(const QStringList& ids) {
    if (!d->userAsked) {
        d->asUser([this, ids] { syncFiles(ids); });
        return;
    }
    // The ids are sorted by status first and acted on after. Conflicts come last because each
    // opens a box that waits for the user, which would hold up the uploads and downloads.
    QList<QUrl> uploads;
    QStringList downloads;
    QStringList conflicts;
    for (const QString& id : ids) {
        const auto record = d->files->GetFileInfo(id);
        if (!record) {
            // The recent list names documents by path. Anything else (a cloud id the list no
            // longer holds) must not be read as a local file.
            const QFileInfo local(id);
            // "/docs/a.pdf" passes when it is a file. An id such as "42" is relative and is
            // skipped, even if a file of that name lies in the working directory.
            if (QDir::isAbsolutePath(id) && local.isFile()) {
                uploads.append(QUrl::fromLocalFile(id));
            }
            continue;
        }
        switch (record->GetCloudStatus()) {
            case FileInfo::Download:
                downloads.append(id);
                break;
            case FileInfo::Upload:
            case FileInfo::NotOnCloud:
                uploads.append(QUrl::fromLocalFile(ToQString(record->GetPath())));
                break;
            case FileInfo::Error:
                conflicts.append(id);
                break;
            case FileInfo::Synced:
            case FileInfo::Syncing:
                break;
        }
    }
    if (!uploads.isEmpty()) {
        uploadFiles(uploads);
    }
    if (!downloads.isEmpty()) {
        downloadFiles(downloads);
    }
    for (const QString& id : conflicts) {
        // Looked up again, since the requests above or an earlier box may have changed the list in
        // the meantime.
        if (const auto record = d->files->GetFileInfo(id)) {
            d->overwriteOrSaveCopy(record, false);
        }
    }
}

// `reopen` is true after a save, when the document is open and its tab should go on with the copy;
// syncFiles passes false and leaves the tabs as they are.
void CloudFilesController::Impl::overwriteOrSaveCopy(const std::shared_ptr<FileInfo>& record, bool reopen) {
    Zarvel::Util::AlertBox box(Zarvel::Util::AlertBox::Warning, QStringLiteral(" "),
                               Text("Files synchronization error"), QMessageBox::Save | QMessageBox::Cancel, nullptr,
                               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    const auto cloudInfo = record->GetCloudInfo();
    const QString name = cloudInfo ? QString::fromStdString(cloudInfo->GetFileName()) : QString();
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(Text("%1\nOverwrite the file in the Zarvel cloud or save it as a copy on the device?").arg(name));
    // The file name comes from the server: never rich text.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
    }
    box.setObjectName(QStringLiteral("overwriteClooudFileDialog"));
    // The two standard buttons only lend their codes: an answer of Cancel means "Overwrite" below,
    // not giving up.
    box.button(QMessageBox::Cancel)->setText(Text("Overwrite"));
    box.button(QMessageBox::Save)->setText(Text("Save as copy"));
    // Esc or closing the window would press Cancel, which here overwrites the cloud copy: closing
    // decides nothing.
    QAbstractButton* dismiss = box.addButton(QStringLiteral(" "), QMessageBox::RejectRole);
    dismiss->hide();
    box.setEscapeButton(dismiss);

    const QMessageBox::StandardButton answer = box.Exec();
    if (answer == QMessageBox::Save) {
        saveCopy(record, reopen);
    } else if (answer == QMessageBox::Cancel) {
        // Replaces the cloud content whatever the status: the user chose to overwrite.
        const auto refreshed = refresh(IdOf(*record), record->GetPath());
        if (refreshed) {
            uploadRecord(refreshed);
        }
    }
}

// The order protects the user's version: the local file is copied first, and only when that has
// worked is the document closed, the copy uploaded and the cloud version fetched. Cancelling the
// file dialog or failing to copy ends it with nothing else changed.
void CloudFilesController::Impl::saveCopy(const std::shared_ptr<FileInfo>& record, bool reopen) {
    const QString local = ToQString(record->GetPath());
    const ioPath own = fileSystem->GetCanonicalPath(record->GetPath());
    QString copy;
    for (;;) {
        copy = QFileDialog::getSaveFileName(nullptr, Text("Save File As..."), MakeCopyFileName(local),
                                            Text("PDF documents (*.pdf)"), nullptr, QFileDialog::DontConfirmOverwrite);
        if (copy.isEmpty()) {
            return;
        }
        // The canonical paths catch the document's own file under another spelling or through a
        // link. `own` is empty when that file is missing, and so is the canonical path of a name
        // not yet in use: without the test for empty, the two would match and each new name would
        // be turned down.
        if (copy == local || (!own.empty() && fileSystem->GetCanonicalPath(ToIoPath(copy)) == own)) {
            continue;
        }
        // Stands in for the dialog's own overwrite question, which DontConfirmOverwrite turns off:
        // an existing file is refused outright.
        if (QFileInfo::exists(copy)) {
            ShowWarning(Text("A file with this name already exists. Choose another name."));
            continue;
        }
        break;
    }
    // QFile::copy does not replace an existing file, so one created since the check above also
    // ends in the warning.
    if (!QFile::copy(local, copy)) {
        ShowWarning(Text("The copy could not be written."));
        return;
    }
    if (reopen) {
        // The original is closed before its cloud version is requested below, and the user goes on
        // in the copy, which holds the saved changes.
        emit self->CloseFile(local);
        emit self->OpenFile(copy);
    }
    // Goes through uploadFiles and not straight to the cloud, so that a missing sign-in is asked
    // for and the upload repeated after it.
    self->uploadFiles({QUrl::fromLocalFile(copy)});
    // The document itself takes the cloud version.
    download(record);
}

}  // namespace Zarvel::PDF
