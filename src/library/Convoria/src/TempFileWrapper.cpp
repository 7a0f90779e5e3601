/*
 * Puts a private working folder between an inner converter and the folder the user chose.
 * ConvertFile notes the task under its source path and passes on a copy of it that writes to a
 * temporary path; the inner converter's signals then find the note by that same source path. A
 * result is moved to a free name in the destination's folder, or stays where it is if the task
 * asked for that, and the outer signal carries the final path. The note must exist before the
 * inner converter starts and goes when the task finishes, fails, is refused or is cancelled.
 */
#include <Convoria/TempFileWrapper.h>

#include <Convoria/FreeName.h>
#include <Foundation/PrivateFiles.h>
#include <Foundation/WorkFolder.h>

#include <glog/logging.h>

#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>
#include <stdexcept>

namespace Zarvel::PDF::Converter {
namespace {

ioPath ToPath(const QString& path) { return ioPath(path.toUtf8().toStdString()); }

// Text after the last dot of the file name; empty without one.
QString SuffixOf(const QString& path) {
    // Only the last path component is searched, so a dot in a folder name does not count:
    // "/a.b/page" has no suffix.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString DirectoryOf(const QString& path) { return QFileInfo(path).path(); }

// A name the inner converter chose may land in the user's folder only when it is a plain file
// name of the task's format, reported inside an absolute, clean path.
bool IsPlainResultName(const QString& reported, const QString& format) {
    // The cleanPath comparison turns down paths such as "/tmp/sub/../x.png", which name a
    // different folder than they seem to.
    if (!QDir::isAbsolutePath(reported) || QDir::cleanPath(reported) != reported)
        return false;
    const QString name = QFileInfo(reported).fileName();
    // The length is counted in UTF-8 bytes, not characters: 130 letters of two bytes each make 260
    // and are refused. The leading dot test keeps hidden files out of the user's folder.
    if (name.isEmpty() || name == "." || name == ".." || name.startsWith('.') || name.toUtf8().size() > 255)
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == '/' || c == '\\')
            return false;
    }
    // Both sides are lowered first, so "PAGE.PNG" is accepted for the format "png".
    const QString suffix = SuffixOf(name).toLower();
    const QString wanted = format.toLower();
    if (suffix == wanted)
        return true;
    // The long spelling is accepted for a task in the short one, not the other way round: "jpeg"
    // fits a "jpg" task, but "jpg" does not fit a "jpeg" task.
    return (wanted == "jpg" && suffix == "jpeg") || (wanted == "tif" && suffix == "tiff");
}

}  // namespace

class TempFileWrapper::Impl {
public:
    // What has to be remembered from ConvertFile until the task ends, since the signals bring only
    // the source path and the result.
    struct PendingResult {
        QString source;
        QString destination;
        bool leaveInTemp = false;
        // Compared with a result's suffix before the result may keep its own name.
        QString format;
        // Results placed as they were written, by the inner converter's path.
        std::map<QString, QString> placed;
    };

    Impl(std::shared_ptr<IFileSystem> fs, std::shared_ptr<IFileNameGenerator> names,
         std::shared_ptr<AbstractConverter> innerConverter)
        : fileSystem(std::move(fs)), nameGenerator(std::move(names)), inner(std::move(innerConverter)) {
        // Checked before MakeFolder, which already calls the name generator. A folder that cannot
        // be made does not stop construction; ConvertFile and DoesServiceAvailable try again.
        if (!fileSystem || !nameGenerator || !inner)
            throw std::logic_error("NotNull can not initialized by null");
        MakeFolder();
    }

    // Made atomically with mode 0700 under a fresh name in the run's working folder; an
    // existing path is never adopted. Tried again by a task when it could not be made before.
    bool MakeFolder() {
        // A non-empty path doubles as the mark that the folder exists, so repeated calls cost
        // nothing and keep the same folder.
        if (!folder.isEmpty())
            return true;
        // It goes with the wrapper as every working folder goes, without following a link.
        workFolder =
            Zarvel::Core::MakeWorkFolder("PDFConverter" + QString::fromStdString(nameGenerator->GenerateName()));
        folder = workFolder->Path();
        VLOG(30) << "Zarvel::PDF::Converter::TempFileWrapper::Impl::MakeFolder: temp folder: " << folder.toStdString()
                 << " exists: " << (folder.isEmpty() ? 0 : 1);
        return !folder.isEmpty();
    }

    // The final path of a result, empty when it could not be placed.
    QString MoveFileFromTmp(const QString& temporary, QString target) {
        // The result's real suffix wins over the wished one: "x.png" meant for "a.jpg" becomes
        // "a.jpg.png". The comparison is case-sensitive, so "a.PDF" with a "pdf" result becomes
        // "a.PDF.pdf".
        const QString tempSuffix = SuffixOf(temporary);
        if (SuffixOf(target) != tempSuffix)
            target += "." + tempSuffix;
        // The name taken can differ from the target when that is occupied, so callers must report
        // the returned path and not the one they asked for.
        const QString placed = MoveToFreeName(*fileSystem, temporary, target);
        if (placed.isEmpty()) {
            VLOG(30) << "Zarvel::PDF::Converter::TempFileWrapper::Impl::MoveFileFromTmp: Cannot move from: "
                     << temporary.toStdString() << " to " << target.toStdString()
                     << ". Possibly file already exists";
        }
        return placed;
    }

    // A task that ends without its results takes back those placed meanwhile.
    void TakeBack(const PendingResult& entry) {
        // Results left in the temporary folder are not removed here; they go with the folder. An
        // empty path marks a result that was never placed. The map itself is not cleared, so
        // callers drop the entry afterwards.
        for (const auto& result : entry.placed) {
            if (!entry.leaveInTemp && !result.second.isEmpty())
                fileSystem->Remove(ToPath(result.second));
        }
    }

    // A result placed when it was written keeps its place.
    QString PlaceOnce(PendingResult& entry, const QString& result, ResultOptions options) {
        // A remembered empty path counts as found too, so a placement that failed once is not
        // tried again when the list arrives.
        const auto it = entry.placed.find(result);
        return it != entry.placed.end() ? it->second : Place(entry, result, options);
    }

    QString Place(const PendingResult& pending, const QString& result, ResultOptions options) {
        // The file does not move; only its access is narrowed, and the path the inner converter
        // reported is the final one.
        if (pending.leaveInTemp) {
            Zarvel::Core::MakePrivateFile(result);
            return result;
        }
        // The inner converter's own name is used only if the caller allows it and it passes the
        // check; otherwise the destination's name is taken, and several such results end up
        // numbered, as "q.png", "q(1).png", "q(2).png".
        const QString name = options == OwnNames && IsPlainResultName(result, pending.format)
                                 ? QFileInfo(result).fileName()
                                 : QFileInfo(pending.destination).fileName();
        return MoveFileFromTmp(result, DirectoryOf(pending.destination) + "/" + name);
    }

    std::shared_ptr<IFileSystem> fileSystem;
    std::shared_ptr<IFileNameGenerator> nameGenerator;
    std::shared_ptr<AbstractConverter> inner;
    // Keyed by source path, so there is one entry per source at a time.
    std::map<QString, PendingResult> pending;
    // Owns the folder on disk; the string below is only its path.
    std::unique_ptr<Zarvel::Core::TemporaryFolder> workFolder;
    QString folder;  // empty while there is none
};

TempFileWrapper::TempFileWrapper(std::shared_ptr<IFileNameGenerator> nameGenerator,
                                 std::shared_ptr<AbstractConverter> inner, std::shared_ptr<IFileSystem> fileSystem)
    : impl(std::make_unique<Impl>(std::move(fileSystem), std::move(nameGenerator), std::move(inner))) {
    AbstractConverter* source = impl->inner.get();
    // The source path is the same inside and outside this wrapper, so these signals can be passed
    // on without translation.
    connect(source, &AbstractConverter::UploadProgress, this, &AbstractConverter::UploadProgress);
    connect(source, &AbstractConverter::DownloadProgress, this, &AbstractConverter::DownloadProgress);
    connect(source, &AbstractConverter::ConvertationStarted, this, &AbstractConverter::ConvertationStarted);
    connect(source, &AbstractConverter::ConvertationProgress, this, &AbstractConverter::ConvertationProgress);
    connect(source, &AbstractConverter::ConvertationFinished, this, &AbstractConverter::ConvertationFinished);
    connect(source, &AbstractConverter::PagesConverted, this, &AbstractConverter::PagesConverted);
    connect(source, &AbstractConverter::ResultWritten, this, [this](const QString& s, const QString& result) {
        const auto it = impl->pending.find(s);
        if (it == impl->pending.end())
            return;
        // This signal carries no naming options, so own names are assumed; one that fails the
        // check still falls back to the destination's name.
        const QString placed = impl->Place(it->second, result, OwnNames);
        // Stored even when empty, so the final list can tell a failed placement from a result not
        // seen yet.
        it->second.placed[result] = placed;
        if (!placed.isEmpty())
            emit ResultWritten(s, placed);
    });
    // A failure is passed on even for an unknown source, unlike a finish, which is only logged.
    connect(source, &AbstractConverter::Failed, this, [this](const QString& s, ErrorType error) {
        if (const auto it = impl->pending.find(s); it != impl->pending.end())
            impl->TakeBack(it->second);
        // Erased before the signal goes out: a receiver may start the same source again at once,
        // and that new entry must survive.
        impl->pending.erase(s);
        emit Failed(s, error);
    });
    connect(source, QOverload<const QString&, const QString&, ResultOptions>::of(&AbstractConverter::Finished), this,
            [this](const QString& s, const QString& result, ResultOptions options) {
                const auto it = impl->pending.find(s);
                if (it == impl->pending.end()) {
                    LOG(ERROR) << "Zarvel::PDF::Converter::TempFileWrapper::OnFinished:  Cannot find info for file: "
                               << result.toStdString() << "; Original file: " << s.toStdString();
                    return;
                }
                // A copy, so the entry stays usable whatever happens to the map.
                const Impl::PendingResult entry = it->second;
                const QString placed = impl->Place(entry, result, options);
                impl->pending.erase(s);
                // The path is empty when the result could not be placed.
                emit Finished(s, placed, options);
            });
    connect(source, QOverload<const QString&, const QStringList&, ResultOptions>::of(&AbstractConverter::Finished),
            this, [this](const QString& s, const QStringList& results, ResultOptions options) {
                const auto it = impl->pending.find(s);
                if (it == impl->pending.end()) {
                    LOG(ERROR) << "Zarvel::PDF::Converter::TempFileWrapper::OnFinished:  Cannot find info for files: "
                               << results.size() << "; Original file: " << s.toStdString();
                    return;
                }
                Impl::PendingResult entry = it->second;
                QStringList placed;
                // The outer list keeps the order and length of the inner one, with an empty string
                // for each result that could not be placed.
                for (const QString& result : results)
                    placed << impl->PlaceOnce(entry, result, options);
                impl->pending.erase(s);
                emit Finished(s, placed, options);
            });
}

// Defined here because Impl is a complete type only in this file, which unique_ptr needs to delete
// it.
TempFileWrapper::~TempFileWrapper() = default;

bool TempFileWrapper::ConvertFile(const Task& task) {
    if (!impl->MakeFolder()) {
        LOG(ERROR) << "Zarvel::PDF::Converter::TempFileWrapper::ConvertFile: no private working folder for "
                   << task.source.toStdString();
        return false;
    }
    // Takes the destination's suffix, so "a.docx.pdf" gives a temporary name ending in ".pdf" and
    // the later move has no suffix to append.
    const QString temporary = impl->folder + "/" + QString::fromStdString(impl->nameGenerator->GenerateName()) + "." +
                              SuffixOf(task.destination);
    bool leaveInTemp = false;
    // An option without a value counts as absent; a value of another type than bool makes any_cast
    // throw.
    if (const auto it = task.options.find("leave_in_temp"); it != task.options.end() && it->second.has_value())
        leaveInTemp = std::any_cast<bool>(it->second);
    // A new task of a source replaces whatever an earlier one left behind.
    impl->pending[task.source] = Impl::PendingResult{task.source, task.destination, leaveInTemp, task.format};
    VLOG(30) << "Zarvel::PDF::Converter::TempFileWrapper::ConvertFile:  For: " << task.source.toStdString()
             << " using tmp file: " << temporary.toStdString();
    Task redirected = task;
    redirected.destination = temporary;
    // The entry is already stored at this point, because the inner converter may emit signals
    // before this call returns.
    const bool started = impl->inner->ConvertFile(redirected);
    if (!started) {
        const auto it = impl->pending.find(task.source);
        // The entry may be gone already if a signal ended the task during the call, or belong to a
        // newer task of the same source. Comparing destinations keeps the newer one.
        if (it != impl->pending.end() && it->second.destination == task.destination)
            impl->pending.erase(it);
    }
    return started;
}

bool TempFileWrapper::CancelConvertation() {
    // The inner converter is cancelled first, so signals it emits meanwhile still find their
    // entries; what remains is then taken back.
    const bool cancelled = impl->inner->CancelConvertation();
    for (const auto& entry : impl->pending)
        impl->TakeBack(entry.second);
    impl->pending.clear();
    return cancelled;
}

std::map<QString, QStringList> TempFileWrapper::GetSupportedFormats() const { return impl->inner->GetSupportedFormats(); }

// Asked for every conversion: without a private working folder nothing may run.
bool TempFileWrapper::DoesServiceAvailable() { return impl->MakeFolder() && impl->inner->DoesServiceAvailable(); }

// Empty as long as no folder could be made.
QString TempFileWrapper::TemporaryFolder() const { return impl->folder; }

}  // namespace Zarvel::PDF::Converter
