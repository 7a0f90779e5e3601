/*
 * Gives an inner converter a decrypted copy of a document to work on, while callers see only the
 * path of the original. A task marked for export is opened through the document registry, saved as
 * a copy in a private working folder and passed on with that copy as its source; other tasks go
 * through with their source unchanged. A map from copy to source turns the paths in the inner
 * converter's signals back into the caller's. The copy lives until its task finishes, fails, is
 * refused or is cancelled, or until the wrapper is destroyed.
 */
#include <Convoria/UnencryptDocWrapper.h>

#include <Foundation/PrivateFiles.h>
#include <Foundation/WorkFolder.h>
#include <Pagiron/IDocumentController.h>

#include <glog/logging.h>

#include <QDir>
#include <QFileInfo>

#include <map>
#include <stdexcept>

namespace Zarvel::PDF::Converter {
namespace {

ioPath ToPath(const QString& path) { return ioPath(path.toUtf8().toStdString()); }

// The options that only this wrapper reads; they never travel further in.
void StripSecrets(AbstractConverter::Task& task) {
    // Erasing an absent key does nothing, so this works for tasks with or without these options.
    task.options.erase("password");
    task.options.erase("need_export");
}

}  // namespace

class UnencryptDocWrapper::Impl {
public:
    Impl(std::shared_ptr<IFileNameGenerator> names, std::shared_ptr<AbstractConverter> innerConverter,
         std::weak_ptr<IDocumentRegistry> documentRegistry, std::shared_ptr<IFileSystem> fs)
        : nameGenerator(std::move(names)),
          inner(std::move(innerConverter)),
          registry(std::move(documentRegistry)),
          fileSystem(std::move(fs)) {
        // The registry is not checked here: it is held weakly, may expire at any time, and is
        // looked at anew by each task that needs it.
        if (!nameGenerator || !inner || !fileSystem)
            throw std::logic_error("NotNull can not initialized by null");
    }

    // Removes the copies of tasks that never reported an end. The body runs before the members are
    // destroyed, so the working folder still exists.
    ~Impl() {
        for (const auto& entry : copyToSource)
            RemoveCopy(entry.first);
    }

    // Made on first use (again when it could not be made before) in the run's working folder,
    // 0700; gone with the wrapper, or at the next start after a crash.
    QString Folder() {
        // A folder that turned out invalid is replaced on the next call, so one failure does not
        // block later tasks.
        if (!folder || !folder->IsValid())
            folder = Zarvel::Core::MakeWorkFolder();
        return folder->IsValid() ? folder->Path() : QString();
    }

    // Each copy has a fresh subfolder of its own, so it can keep the source's file name.
    static void RemoveCopy(const QString& copy) {
        VLOG(30) << "Zarvel::PDF::Converter::UnencryptDocWrapper::OnTaskEnded: Removing: " << copy.toStdString();
        // The file goes first because rmdir removes only an empty folder. If the copy was never
        // written, the removal fails quietly and the subfolder still goes.
        QFile::remove(copy);
        QDir().rmdir(QFileInfo(copy).path());
    }

    QString Reported(const QString& path) const {
        // A path that is not a known copy is returned as it is; this is how tasks passed on
        // without a copy keep their own source path.
        const auto it = copyToSource.find(path);
        return it == copyToSource.end() ? path : it->second;
    }

    void Ended(const QString& path) {
        const auto it = copyToSource.find(path);
        // Without this return the source of a task that had no copy, the user's own document,
        // would be deleted.
        if (it == copyToSource.end())
            return;
        RemoveCopy(path);
        copyToSource.erase(it);
    }

    std::shared_ptr<IFileNameGenerator> nameGenerator;
    std::shared_ptr<AbstractConverter> inner;
    // Weak, so this wrapper does not keep the registry alive.
    std::weak_ptr<IDocumentRegistry> registry;
    std::shared_ptr<IFileSystem> fileSystem;
    // Keyed by the copy's path, since that is what the inner converter reports. An entry means the
    // copy is still to be removed.
    std::map<QString, QString> copyToSource;
    std::unique_ptr<Zarvel::Core::TemporaryFolder> folder;
};

UnencryptDocWrapper::UnencryptDocWrapper(std::shared_ptr<IFileNameGenerator> nameGenerator,
                                         std::shared_ptr<AbstractConverter> inner,
                                         std::weak_ptr<IDocumentRegistry> registry,
                                         std::shared_ptr<IFileSystem> fileSystem)
    : impl(std::make_unique<Impl>(std::move(nameGenerator), std::move(inner), std::move(registry),
                                  std::move(fileSystem))) {
    AbstractConverter* source = impl->inner.get();
    // Every signal's path goes through Reported, so the name of a temporary copy does not reach
    // the receivers.
    connect(source, &AbstractConverter::UploadProgress, this,
            [this](const QString& p, qint64 a, qint64 b) { emit UploadProgress(impl->Reported(p), a, b); });
    connect(source, &AbstractConverter::DownloadProgress, this,
            [this](const QString& p, qint64 a, qint64 b) { emit DownloadProgress(impl->Reported(p), a, b); });
    connect(source, &AbstractConverter::ConvertationStarted, this,
            [this](const QString& p) { emit ConvertationStarted(impl->Reported(p)); });
    connect(source, &AbstractConverter::ConvertationProgress, this,
            [this](const QString& p, double percent) { emit ConvertationProgress(impl->Reported(p), percent); });
    connect(source, &AbstractConverter::ConvertationFinished, this,
            [this](const QString& p) { emit ConvertationFinished(impl->Reported(p)); });
    connect(source, &AbstractConverter::PagesConverted, this,
            [this](const QString& p, int done, int total) { emit PagesConverted(impl->Reported(p), done, total); });
    // Only the source path is translated; the result path is already the one to report.
    connect(source, &AbstractConverter::ResultWritten, this,
            [this](const QString& p, const QString& result) { emit ResultWritten(impl->Reported(p), result); });
    connect(source, &AbstractConverter::Failed, this, [this](const QString& p, ErrorType error) {
        // The signal comes before the clean-up: Reported needs the map entry that Ended erases.
        emit Failed(impl->Reported(p), error);
        impl->Ended(p);
    });
    connect(source, QOverload<const QString&, const QString&, ResultOptions>::of(&AbstractConverter::Finished), this,
            [this](const QString& p, const QString& result, ResultOptions options) {
                // As with a failure, the original path is looked up before the entry and the copy
                // go.
                emit Finished(impl->Reported(p), result, options);
                impl->Ended(p);
            });
    connect(source, QOverload<const QString&, const QStringList&, ResultOptions>::of(&AbstractConverter::Finished),
            this, [this](const QString& p, const QStringList& results, ResultOptions options) {
                emit Finished(impl->Reported(p), results, options);
                impl->Ended(p);
            });
}

UnencryptDocWrapper::~UnencryptDocWrapper() = default;

bool UnencryptDocWrapper::ConvertFile(const Task& task) {
    static const char* const kWhere = "Zarvel::PDF::Converter::UnencryptDocWrapper::ConvertFile: ";
    // The presence of the option decides; its value is not read.
    if (task.options.find("need_export") == task.options.end()) {
        // The task is const, so the options are removed from a copy.
        Task plain = task;
        StripSecrets(plain);
        return impl->inner->ConvertFile(plain);
    }
    std::string password;
    // The option must hold exactly a std::string; any other type makes any_cast throw. Without it
    // the document is opened with an empty password.
    if (const auto it = task.options.find("password"); it != task.options.end())
        password = std::any_cast<std::string>(it->second);

    // The locked pointer keeps the registry alive until this method returns, across opening,
    // saving and closing.
    const std::shared_ptr<IDocumentRegistry> registry = impl->registry.lock();
    if (!registry) {
        VLOG(30) << kWhere << "Cannot open: ";
        return false;
    }
    const QString folder = impl->Folder();
    // The copy is about the size of its source; a task without room for it ends here, told.
    if (!folder.isEmpty() && !Zarvel::Core::HasRoomFor(folder, QFileInfo(task.source).size())) {
        VLOG(30) << kWhere << "No room for a copy of: " << task.source.toStdString();
        // The caller learns of this through the signal, so the return value is true: false would
        // mean a refusal without any signal. Nothing has been written yet.
        emit Failed(task.source, NotEnoughSpace);
        return true;
    }
    // A missing working folder yields an empty path, so one check below covers both that and a
    // failed mkdir.
    const QString copyFolder =
        folder.isEmpty() ? QString() : folder + "/" + QString::fromStdString(impl->nameGenerator->GenerateName());
    // mkdir also fails when the folder already exists, so a copy never lands in a subfolder made
    // for another one.
    if (copyFolder.isEmpty() || !QDir().mkdir(copyFolder)) {
        VLOG(30) << kWhere << "Cannot save: " << task.source.toStdString() << " to: " << copyFolder.toStdString();
        return false;
    }
    // The copy keeps the source's file name, which an inner converter may use to name its results.
    const QString copy = copyFolder + "/" + QFileInfo(task.source).fileName();
    const long long id = registry->Open(ToPath(task.source), password).first;
    VLOG(30) << kWhere << "Unencrypying: " << task.source.toStdString() << " to: " << copy.toStdString()
             << (password.empty() ? " without" : " with") << " using password";
    // A negative id means the document did not open. No copy exists yet, so only the empty
    // subfolder has to go.
    if (id < 0) {
        VLOG(30) << kWhere << "Cannot open: " << task.source.toStdString();
        QDir().rmdir(copyFolder);
        return false;
    }
    const bool saved = registry->GetController(id)->SaveDecryptedCopy(ToPath(copy));
    // Closed before the outcome is examined, so the document is released whether or not saving
    // worked.
    registry->Close(id);
    if (!saved) {
        VLOG(30) << kWhere << "Cannot save: " << task.source.toStdString() << " to: " << copy.toStdString();
        // Also clears away whatever a failed save may have left in the file.
        Impl::RemoveCopy(copy);
        return false;
    }
    // The copy can be read without a password, so access to it is narrowed before anyone else is
    // told its path.
    Zarvel::Core::MakePrivateFile(copy);
    VLOG(30) << kWhere << "File: " << task.source.toStdString() << " unencrypted and saved to: " << copy.toStdString();
    // Only the source changes; the destination stays the caller's, so results still go where they
    // were wanted.
    Task unlocked = task;
    unlocked.source = copy;
    StripSecrets(unlocked);
    // Recorded before the inner call, so signals emitted during it are already translated.
    impl->copyToSource.emplace(copy, task.source);
    if (!impl->inner->ConvertFile(unlocked)) {
        // Harmless if a signal has already ended the task during the call, since Ended ignores
        // unknown paths.
        impl->Ended(copy);
        return false;
    }
    return true;
}

bool UnencryptDocWrapper::CancelConvertation() {
    // The inner converter is told to stop before the copies it may be reading are removed, and
    // signals it emits meanwhile can still be translated.
    const bool cancelled = impl->inner->CancelConvertation();
    for (const auto& entry : impl->copyToSource)
        Impl::RemoveCopy(entry.first);
    impl->copyToSource.clear();
    return cancelled;
}

std::map<QString, QStringList> UnencryptDocWrapper::GetSupportedFormats() const {
    return impl->inner->GetSupportedFormats();
}

// Says nothing about the registry or the working folder; those are examined only when a task needs
// a copy.
bool UnencryptDocWrapper::DoesServiceAvailable() { return impl->inner->DoesServiceAvailable(); }

}  // namespace Zarvel::PDF::Converter
