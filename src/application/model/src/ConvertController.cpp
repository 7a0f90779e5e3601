/*
 * Turns a list of files and a target format into converter tasks, and relays what the converters
 * report as signals of the controller. ConvertFiles queues a request to ConvertFileImpl, which
 * submits the files directly or first has the merger join them into one PDF. Submit picks a
 * converter for each file and records a task under the source path, and later reports are matched
 * to their task by that path. Once no task or pending file is left, the request's statistics are
 * recorded and, for a merge into PDF, the results are merged. CheckFile belongs before the
 * request, since Submit and MergeInputs read the passwords and export flags it stores.
 */
#include <Foliandra/Model/ConvertController.h>

#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/Statistics/ConvertationStatisticsController.h>

#include <Converters/CloudController.h>
#include <Converters/ContentCheck.h>
#include <Converters/IMergeWorker.h>
#include <Converters/Pictavo.h>
#include <Converters/Unifola.h>
#include <Convoria/FreeName.h>
#include <Convoria/TempFileWrapper.h>
#include <Convoria/UnencryptDocWrapper.h>
#include <Diskwell/FSOnIOTypes.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Uniqora/Uniqora.h>

#include <glog/logging.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaType>
#include <QStandardPaths>
#include <QTime>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Zarvel::PDF::Convertation {
namespace {

using Converter::AbstractConverter;

// Keys are lower case because the lookup lowers the requested name first. The value is both the
// extension of the output file and the format asked of a converter, so "word" gives "docx" and
// "jpeg" gives "jpg". A name that is no key ends the request with InvalidExtension.
const std::map<QString, QString> TargetExtensionByName = {
    {"bmp", "bmp"}, {"epub", "epub"}, {"html", "html"}, {"jpeg", "jpg"}, {"pdf", "pdf"},
    {"png", "png"}, {"tiff", "tif"},  {"txt", "txt"},   {"word", "docx"},
};

const QString PdfExtension = QStringLiteral("pdf");

// Paths cross between Qt and ioPath as UTF-8 in both directions; the two helpers must keep the
// same encoding, or names outside ASCII would not survive the round trip.
ioPath ToPath(const QString& path) { return ioPath(path.toUtf8().toStdString()); }
QString FromPath(const ioPath& path) { return QString::fromStdString(path.utf8string()); }

// The controller's own PDF-to-PDF copier; it reports before ConvertFile returns.
class PdfToPdfConverter : public AbstractConverter {
public:
    bool ConvertFile(const Task& task) override {
        // QFile::copy does not overwrite, so a destination that already exists ends in WriteFailed
        // just as an unwritable folder does.
        if (!QFile::copy(task.source, task.destination)) {
            emit Failed(task.source, WriteFailed);
            // True means that the outcome goes out by signal, even a failed one; false would leave
            // it to Submit to report the failure.
            return true;
        }
        emit Finished(task.source, task.destination, DestinationName);
        return true;
    }
    // The copy is over by the time ConvertFile returns, so there is never anything left to stop.
    bool CancelConvertation() override { return true; }
    // Maps a lower-case source suffix to the extensions it can become; Select reads the formats of
    // all converters this way.
    std::map<QString, QStringList> GetSupportedFormats() const override { return {{"pdf", {"pdf"}}}; }
    bool DoesServiceAvailable() override { return true; }
};

// The old suffix stays in the name: "a.docx" converted to "pdf" for folder "/out" becomes
// "/out/a.docx.pdf". Thus "a.docx" and "a.txt" of one request get different targets.
QString GenerateSavePath(const QString& source, const QString& extension, const QUrl& destDir) {
    QString folder = destDir.toLocalFile();
    if (destDir.isEmpty()) {
        LOG(ERROR) << "Zarvel::PDF::Convertation::GenerateSavePath:  destination directory to convertation is empty!";
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    return folder + "/" + QFileInfo(source).fileName() + "." + extension;
}

// The start time is invalid until the first Submit, so a cancel before that gives zeros. QTime
// wraps at midnight, which keeps short runs across it right: from 23:59:50 to 00:00:10 secsTo
// gives -86380, and addSecs turns that into 00:00:20. Whole days are lost.
std::string FormatElapsedTime(const QTime& startTime) {
    if (!startTime.isValid())
        return "00:00:00";
    return QTime(0, 0).addSecs(startTime.secsTo(QTime::currentTime())).toString("hh:mm:ss").toStdString();
}

// A total of 0 is replaced by 1 to avoid dividing by zero: 0 of 0 gives 0, and 50 of 200 gives 25.
double Percent(qint64 part, qint64 total) {
    return static_cast<double>(part) / static_cast<double>(total == 0 ? 1 : total) * 100;
}

}  // namespace

// Holds the state of the current request and the handlers of the converters' signals. Being a
// QObject, it serves as context of the lambda connections, so they end with it and no handler runs
// on a destroyed object.
class ConverterController::Impl : public QObject {
public:
    struct TaskEntry {
        // Position in the submitted list; it addresses mergeResults, plannedSavePaths and
        // mergeFiles, so results may arrive in any order.
        int index = 0;
        QUrl file;
        int request = 0;  // the request that submitted the task
    };
    // What CheckFile learned about a file, kept under its local path until a conversion or a merge
    // of inputs needs it.
    struct FileOptions {
        bool needExport = false;
        std::string password;
    };

    // The file is removed whenever the holder lets go of it.
    class OwnedFile {
    public:
        ~OwnedFile() { Reset(); }
        // Without an argument it deletes the held file and holds nothing. Passing the path already
        // held leaves the file in place.
        void Reset(const QString& path = {}) {
            if (!file.isEmpty() && file != path)
                QFile::remove(file);
            file = path;
        }

    private:
        QString file;
    };

    Impl(ConverterController* owner, std::shared_ptr<IDocumentRegistry> registry,
         std::shared_ptr<ConvertationStatisticsController> stats)
        : controller(owner), documentRegistry(std::move(registry)), statistics(std::move(stats)) {
        // The members are tested rather than the parameters, which have been moved from by now.
        if (!documentRegistry || !statistics)
            throw std::logic_error("NotNull can not initialized by null");
        nameGenerator = std::make_shared<Uniqora>();
    }

    // A step apart from the constructor because the default converters are themselves made from
    // this object's nameGenerator and documentRegistry, which must exist first.
    void Build(std::shared_ptr<AbstractConverter> remote, std::shared_ptr<AbstractConverter> images,
               std::shared_ptr<Service::IMergeWorker> mergeWorker) {
        merger = std::move(mergeWorker);
        const std::shared_ptr<IFileSystem> shared = std::make_shared<FSOnIOTypes>();
        // The order is a priority: Select takes the first converter that supports a pair of
        // formats, so remote comes before the plain copy, and the copy before images.
        for (std::shared_ptr<AbstractConverter> base :
             {std::move(remote), std::shared_ptr<AbstractConverter>(std::make_shared<PdfToPdfConverter>()),
              std::move(images)}) {
            auto temp = std::make_shared<Converter::TempFileWrapper>(nameGenerator, base, shared);
            // The decrypting wrapper is outermost: it is what Submit calls and what Connect
            // listens to. It gets the registry as a weak pointer, so the wrapper itself does not
            // keep it alive.
            converters.push_back(std::make_shared<Converter::UnencryptDocWrapper>(
                nameGenerator, temp, std::weak_ptr<IDocumentRegistry>(documentRegistry), shared));
        }
        for (const auto& converter : converters)
            Connect(converter.get());
    }

    // Reports carry just the source path, so each handler first looks up the task. A report for a
    // path without a task, for instance after a cancel, yields no progress signal.
    void Connect(AbstractConverter* converter) {
        using C = AbstractConverter;
        // Finished is overloaded for one result path and for a list of them; QOverload names the
        // one meant, as the plain member address would be ambiguous.
        connect(converter, QOverload<const QString&, const QString&, C::ResultOptions>::of(&C::Finished), this,
                [this](const QString& source, const QString& result, C::ResultOptions) {
                    OnConvertationFinished(source, result);
                });
        connect(converter, QOverload<const QString&, const QStringList&, C::ResultOptions>::of(&C::Finished), this,
                [this](const QString& source, const QStringList& results, C::ResultOptions) {
                    OnListFinished(source, results);
                });
        connect(converter, &C::UploadProgress, this, [this](const QString& source, qint64 sent, qint64 total) {
            if (const TaskEntry* entry = Lookup(source)) {
                VLOG(30) << kWhere << "Uploading for " << Local(*entry) << " sent: " << double(sent)
                         << " total: " << double(total);
                emit controller->FileUploadProgress(entry->file, Percent(sent, total));
            }
        });
        connect(converter, &C::DownloadProgress, this, [this](const QString& source, qint64 received, qint64 total) {
            if (const TaskEntry* entry = Lookup(source)) {
                VLOG(30) << kWhere << "Download for " << Local(*entry) << " received: " << double(received)
                         << " total: " << double(total);
                emit controller->FileDownloadProgress(entry->file, Percent(received, total));
            }
        });
        connect(converter, &C::ConvertationStarted, this, [this](const QString& source) {
            if (const TaskEntry* entry = Lookup(source)) {
                VLOG(30) << kWhere << "Convertation of " << Local(*entry) << " started";
                emit controller->ConvertationStarted(entry->file);
            }
        });
        connect(converter, &C::ConvertationProgress, this, [this](const QString& source, double percent) {
            if (const TaskEntry* entry = Lookup(source)) {
                VLOG(30) << kWhere << "Convertation progress for " << Local(*entry) << " is: " << percent;
                emit controller->FileConvertationProgress(entry->file, percent);
            }
        });
        connect(converter, &C::PagesConverted, this, [this](const QString& source, int done, int total) {
            if (const TaskEntry* entry = Lookup(source))
                emit controller->FilePagesConverted(entry->file, done, total);
        });
        connect(converter, &C::Failed, this, [this](const QString& source, C::ErrorType error) {
            // The task leaves the map before the failure is handled, because FinishIfDone inside
            // OnFailed counts a task still present as unfinished.
            if (const std::optional<TaskEntry> entry = Take(source))
                OnFailed(*entry, error);
        });
    }

    static std::string Local(const TaskEntry& entry) { return entry.file.toLocalFile().toStdString(); }

    // The pointer leads into the map and is valid until the entry is erased. Inserting other tasks
    // does not move it.
    const TaskEntry* Lookup(const QString& source) const {
        const auto it = tasks.find(source);
        if (it == tasks.end()) {
            LOG(ERROR) << kWhere << "Invalid file for convertation: " << source.toStdString();
            return nullptr;
        }
        return &it->second;
    }

    // The task ends: out of the map, or none (logged) for a late report.
    std::optional<TaskEntry> Take(const QString& source) {
        const TaskEntry* entry = Lookup(source);
        if (!entry)
            return std::nullopt;
        // Copied before the erase, which destroys the entry that the pointer refers to.
        const TaskEntry taken = *entry;
        tasks.erase(source);
        return taken;
    }

    // Both parts are needed: a task of request 3 that reports while request 4 is a merge must not
    // write into a slot of request 4.
    bool InMerge(const TaskEntry& entry) const { return mergeToPdf && entry.request == mergeRequest; }

    // The current request ends once: statistics, then the merge of a merge-to-PDF request.
    void FinishIfDone(bool success) {
        // Converters may report from inside ConvertFile, while Submit is still looping. With three
        // plain copies, the first report finds two files pending and returns; the third finds
        // nothing left and ends the request. Comparing finishedRequest stops a second pass.
        if (!tasks.empty() || !pendingFiles.empty() || finishedRequest == request)
            return;
        // Set before the statistics and the merge, so a nested call coming from either returns at
        // once.
        finishedRequest = request;
        statistics->TrackConvertation(success, false, FormatElapsedTime(startTime));
        if (mergeToPdf)
            MergeResultDocs();
    }

    bool SomeConverted() const {
        // Strictly less: with 3 files, 2 unconverted still count as a success, while 3 do not.
        return statistics->GetUnconvertedFilesCount() < statistics->GetFilesCount();
    }

    // Files that never reached a converter, because of an unsupported format or an unavailable
    // service, pass no error and just raise the count.
    void CountUnconverted(std::optional<AbstractConverter::ErrorType> error) {
        statistics->SetUnconvertedFilesCount(statistics->GetUnconvertedFilesCount() + 1);
        if (error)
            statistics->SetErrors(*error);
    }

    void OnConvertationFinished(const QString& source, const QString& result) {
        const std::optional<TaskEntry> taken = Take(source);
        if (!taken)
            return;
        const TaskEntry entry = *taken;
        // An empty result path means that the converted file could not be saved, so it takes the
        // failure path with WriteFailed.
        if (result.isEmpty()) {
            VLOG(30) << kWhere << " convertation for: " << Local(entry) << " finished. Saving file failed.";
            OnFailed(entry, AbstractConverter::WriteFailed);
            return;
        }
        VLOG(30) << kWhere << " convertation for: " << Local(entry) << " finished. Saved to: " << result.toStdString();
        if (InMerge(entry) && entry.index < static_cast<int>(mergeResults.size())) {
            // Stored at the file's position rather than in order of arrival, so the merged PDF
            // follows the order of the request. No signal goes out for the single file here.
            mergeResults[entry.index] = ToPath(result);
            FinishIfDone(true);
            return;
        }
        // The request is finished before the signal is sent, so a slot that asks for progress or
        // statistics sees the final state.
        FinishIfDone(true);
        emit controller->ConvertationFinished(entry.file, QUrl::fromLocalFile(result));
    }

    void OnListFinished(const QString& source, const QStringList& results) {
        const std::optional<TaskEntry> taken = Take(source);
        if (!taken) {
            emit controller->Failed(QUrl::fromLocalFile(source));
            return;
        }
        const TaskEntry entry = *taken;
        QList<QUrl> urls;
        for (const QString& path : results) {
            // An empty path stands for one output that was not saved. It is reported by itself,
            // and the remaining paths still go out together below.
            if (path.isEmpty()) {
                VLOG(30) << kWhere << " convertation for: " << Local(entry) << " finished. Saving file failed.";
                emit controller->Failed(entry.file);
                continue;
            }
            VLOG(30) << kWhere << " convertation for: " << Local(entry) << " finished. Saved to: " << path.toStdString();
            urls << QUrl::fromLocalFile(path);
        }
        FinishIfDone(true);
        emit controller->ImageConvertationFinished(entry.file, urls);
    }

    void OnFailed(const TaskEntry& entry, AbstractConverter::ErrorType error) {
        VLOG(30) << kWhere << "Convertation of " << Local(entry) << " failed. Error code: " << int(error);
        // Counted first, since SomeConverted below compares this count and the last failing file
        // must be part of it.
        CountUnconverted(error);
        // Read before FinishIfDone, which may start the merge and send signals; a slot that calls
        // clear() would reset mergeToPdf and change the answer.
        const bool inMerge = InMerge(entry);
        FinishIfDone(SomeConverted());
        if (inMerge)
            return;
        if (error == AbstractConverter::InvalidSource)
            emit controller->FileInvalidOrEncrypted(entry.file);
        else if (error == AbstractConverter::TooComplex)
            emit controller->FileTooComplex(entry.file);
        else if (error == AbstractConverter::NotEnoughSpace)
            emit controller->NotEnoughDiskSpace(entry.file);
        else
            emit controller->Failed(entry.file);
    }

    void MergeResultDocs() {
        VLOG(30) << kWhere << " Let's do some merging";
        Service::IMergeWorker::Task task;
        // Original positions of the files that have a result. With results a, none, c it becomes
        // 0, 2 while the merger gets two files, so positions in the merge task do not match those
        // in mergeResults.
        std::vector<int> converted;
        for (int i = 0; i < static_cast<int>(mergeResults.size()); ++i) {
            if (mergeResults[i].empty())
                continue;
            converted.push_back(i);
            task.files.push_back({mergeResults[i], std::string()});
        }
        // The merge goes on while the event loop runs: it keeps what it needs of this request.
        auto placeMerged = [this, converted, results = mergeResults, savePaths = plannedSavePaths,
                            sources = mergeFiles](const Service::IMergeWorker::Result& result) {
            QList<QUrl> failedFiles;
            for (const ioPath& file : result.files)
                failedFiles << QUrl::fromLocalFile(FromPath(file));
            const QString merged = FromPath(result.path);
            // The merged document takes the planned path of the first converted file, or a free
            // name derived from it if that one is taken.
            const QString savePath = converted.empty() ? QString() : savePaths.at(converted.front());
            QString placed;
            if (!merged.isEmpty() && QFileInfo::exists(merged))
                placed = Converter::MoveToFreeName(*fileSystem, merged, savePath);
            mergedInput.Reset();
            if (placed.isEmpty()) {
                // Nothing converted is lost: every result goes to its own planned path.
                for (const int index : converted) {
                    const QString moved = Converter::MoveToFreeName(*fileSystem, FromPath(results[index]),
                                                                    savePaths.at(index));
                    if (!moved.isEmpty())
                        emit controller->ConvertationFinished(sources.value(index), QUrl::fromLocalFile(moved));
                }
                // When the merger names no culprit, the sources of all converted files are
                // reported instead.
                if (failedFiles.isEmpty()) {
                    for (const int index : converted)
                        failedFiles << sources.value(index);
                }
                emit controller->FailedToMergeFiles(failedFiles);
                return;
            }
            // The single results are deleted only once the merged document is in place; until then
            // they are what the fallback above would hand out.
            for (const int index : converted)
                QFile::remove(FromPath(results[index]));
            emit controller->MergeFinished(QUrl::fromLocalFile(placed));
        };
        // The merge writes into the merger's own folder, never over one of its inputs.
        if (converted.empty()) {
            // With nothing converted the merger is not called. The default result has no path, so
            // this runs straight into the failure branch and sends FailedToMergeFiles with an
            // empty list.
            placeMerged({});
            return;
        }
        // Set before the call, because a merger that answers at once clears the flag inside it,
        // and setting it afterwards would leave it on. The tasks are gone by now, so this flag
        // alone shows that work goes on.
        merging = true;
        merger->MergeDocs(task, [this, placeMerged](const Service::IMergeWorker::Result& result) {
            merging = false;
            placeMerged(result);
        });
    }

    // mergeRequest may keep its old number, since InMerge also asks for mergeToPdf. The file held
    // by mergedInput is not touched.
    void ResetMergeState() {
        mergeToPdf = false;
        mergeResults.clear();
        plannedSavePaths.clear();
        mergeFiles.clear();
    }

    // Expects a lower-case suffix and an extension from TargetExtensionByName. The converters
    // vector keeps ownership of what is returned; null means that no converter handles the pair.
    AbstractConverter* Select(const QString& suffix, const QString& extension) const {
        for (const auto& converter : converters) {
            // Held in a local because the map is returned by value and the iterator below points
            // into it.
            const auto formats = converter->GetSupportedFormats();
            const auto it = formats.find(suffix);
            if (it != formats.end() && it->second.contains(extension))
                return converter.get();
        }
        return nullptr;
    }

    // The inputs merged into one PDF in a private folder; `then` gets it as the request's only
    // file, unless the merge failed (reported here) or was cancelled.
    void MergeInputs(const QList<QUrl>& files, std::function<void(const QList<QUrl>&)> then) {
        Service::IMergeWorker::Task task;
        for (const QUrl& file : files) {
            const QString path = file.toLocalFile();
            const auto it = fileOptions.find(path);
            // A file that CheckFile stored nothing for is passed with an empty password.
            task.files.push_back({ToPath(path), it == fileOptions.end() ? std::string() : it->second.password});
        }
        merging = true;
        merger->MergeDocs(task, [this, files, then](const Service::IMergeWorker::Result& result) {
            merging = false;
            const QString merged = FromPath(result.path);
            if (merged.isEmpty() || !QFileInfo::exists(merged)) {
                // Too complex is blamed on the one file the merger names; other failures concern
                // the whole list.
                if (result.tooComplex)
                    emit controller->FileTooComplex(QUrl::fromLocalFile(FromPath(result.unusable)));
                else
                    emit controller->FailedToMergeFiles(files);
                return;
            }
            // The name is taken from the first input, as the output name is built from it later:
            // "report.docx" first gives "report_merged.pdf", and converting to "docx" then saves
            // "report_merged.pdf.docx".
            const QString name = QFileInfo(merged).absolutePath() + "/" +
                                 QFileInfo(files.front().toLocalFile()).completeBaseName() + "_merged.pdf";
            // The rename refuses to replace, and the merger's folder is fresh and private.
            if (!fileSystem->Rename(ToPath(merged), ToPath(name))) {
                QFile::remove(merged);
                emit controller->FailedToMergeFiles(files);
                return;
            }
            // The options belonged to the inputs, whose passwords the merge has already been
            // given; the merged PDF has a path of its own.
            fileOptions.clear();
            // Held in a member because converters may read the file long after this callback ends.
            // The merged input of an earlier request is deleted at this point.
            mergedInput.Reset(name);
            then({QUrl::fromLocalFile(name)});
        });
    }

    // Submits one task per file of the request.
    void Submit(const QList<QUrl>& files, const QString& extension, const QUrl& destDir);

    static constexpr const char* kWhere = "Zarvel::PDF::Convertation::ConverterController: ";

    // Not owned; the controller owns this object and deletes it.
    ConverterController* controller;
    std::shared_ptr<IDocumentRegistry> documentRegistry;
    std::shared_ptr<ConvertationStatisticsController> statistics;
    std::shared_ptr<IFileNameGenerator> nameGenerator;
    std::shared_ptr<Service::IMergeWorker> merger;
    std::shared_ptr<IFileSystem> fileSystem = std::make_shared<FSOnIOTypes>();
    std::shared_ptr<IDocumentInteractions> interactions = std::make_shared<DefaultDocumentInteractions>();
    // Files not yet handed over by Submit. While it is not empty, FinishIfDone cannot end the
    // request.
    QList<QUrl> pendingFiles;
    // Keyed by local source path, the one thing converters send back, so a path has at most one
    // running task.
    std::map<QString, TaskEntry> tasks;
    std::map<QString, FileOptions> fileOptions;
    QTime startTime;
    bool mergeToPdf = false;
    // One slot for each file of a merge into PDF; an empty path marks a file without a result.
    std::vector<ioPath> mergeResults;
    std::map<int, QString> plannedSavePaths;
    QMap<int, QUrl> mergeFiles;
    OwnedFile mergedInput;
    std::vector<std::shared_ptr<AbstractConverter>> converters;
    // Lets a cancel made from a slot during Submit reach its loop; the next request resets it.
    bool cancelled = false;
    bool merging = false;  // a merge before or after the conversion runs
    // Goes up with each request that has files, so late tasks and merges can be told from the
    // current one.
    int request = 0;
    int mergeRequest = -1;
    // Starts equal to request, so nothing counts as finished, or is tracked, before a first
    // request.
    int finishedRequest = 0;
};

ConverterController::ConverterController(std::shared_ptr<IDocumentRegistry> documentRegistry,
                                         std::shared_ptr<ConvertationStatisticsController> statistics,
                                         QObject* parent)
    : QObject(parent), impl(new Impl(this, std::move(documentRegistry), std::move(statistics))) {
    // The merger's images go through an image converter of its own, whose queue no convert
    // request cancels.
    auto merger = std::make_shared<Service::Unifola>(
        std::make_shared<FSOnIOTypes>(), impl->documentRegistry, impl->nameGenerator,
        std::make_shared<Converter::Pictavo>(std::weak_ptr<IDocumentRegistry>(impl->documentRegistry)));
    impl->Build(std::make_shared<Converter::CloudController>(impl->nameGenerator),
                std::make_shared<Converter::Pictavo>(std::weak_ptr<IDocumentRegistry>(impl->documentRegistry)),
                std::move(merger));
    qRegisterMetaType<ConverterController*>("convertationControllerPointer");
    // A queued connection stores copies of the arguments until the event loop delivers them, so Qt
    // has to know their types at run time.
    qRegisterMetaType<QList<QUrl>>("QList<QUrl>");
    connect(this, &ConverterController::ConvertFilesRequested, this, &ConverterController::ConvertFileImpl,
            Qt::QueuedConnection);
}

// Same wiring with converters and merger passed in; they get the same wrappers, and a null for any
// of the three throws.
ConverterController::ConverterController(std::shared_ptr<IDocumentRegistry> documentRegistry,
                                         std::shared_ptr<ConvertationStatisticsController> statistics,
                                         std::shared_ptr<Converter::AbstractConverter> remote,
                                         std::shared_ptr<Converter::AbstractConverter> images,
                                         std::shared_ptr<Service::IMergeWorker> merger, QObject* parent)
    : QObject(parent), impl(new Impl(this, std::move(documentRegistry), std::move(statistics))) {
    if (!remote || !images || !merger)
        throw std::logic_error("NotNull can not initialized by null");
    impl->Build(std::move(remote), std::move(images), std::move(merger));
    qRegisterMetaType<ConverterController*>("convertationControllerPointer");
    qRegisterMetaType<QList<QUrl>>("QList<QUrl>");
    connect(this, &ConverterController::ConvertFilesRequested, this, &ConverterController::ConvertFileImpl,
            Qt::QueuedConnection);
}

// Impl has no QObject parent, so it is deleted by hand. That also cuts its connections to the
// converters and removes the merged input it still holds.
ConverterController::~ConverterController() { delete impl; }

void ConverterController::SetInteractions(std::shared_ptr<IDocumentInteractions> interactions) {
    // Null brings back the default, so CheckFile can ask for a password without testing the
    // pointer.
    impl->interactions = interactions ? std::move(interactions) : std::make_shared<DefaultDocumentInteractions>();
}

// Returns before any work starts: the signal is connected as queued, and the outcome arrives
// through the controller's signals.
void ConverterController::ConvertFiles(const QList<QUrl>& files, const QString& toExtension, const QUrl& destDir,
                                       bool merge) {
    emit ConvertFilesRequested(files, toExtension, destDir, merge);
}

void ConverterController::ConvertFileImpl(QList<QUrl> files, QString toExtension, QUrl destDir, bool merge) {
    static const char* const kWhere = "Zarvel::PDF::Convertation::ConverterController::ConvertFileImpl: ";
    // An empty list changes nothing, so the number and merge state of the request before it stay
    // valid.
    if (files.isEmpty())
        return;
    Impl& d = *impl;
    ++d.request;
    d.cancelled = false;
    d.ResetMergeState();
    const auto target = TargetExtensionByName.find(toExtension.toLower());
    if (target == TargetExtensionByName.end()) {
        VLOG(30) << kWhere << "Invalid extension for convertation: " << toExtension.toStdString();
        emit InvalidExtension();
        return;
    }
    const QString extension = target->second;
    // Merging into PDF converts first and joins the results; for other formats the inputs are
    // joined first. Three documents to PDF mean three conversions and then a merge, while three to
    // "word" mean a merge and then one conversion.
    if (merge && extension == PdfExtension) {
        d.mergeToPdf = true;
        d.mergeRequest = d.request;
        d.mergeResults.assign(static_cast<size_t>(files.size()), ioPath());
    }
    if (merge && extension != PdfExtension) {
        const int request = d.request;
        d.MergeInputs(files, [&d, request, extension, destDir](const QList<QUrl>& merged) {
            // A later request has taken over the merge state meanwhile.
            if (d.request == request)
                d.Submit(merged, extension, destDir);
        });
        return;
    }
    d.Submit(files, extension, destDir);
}

void ConverterController::Impl::Submit(const QList<QUrl>& files, const QString& extension, const QUrl& destDir) {
    static const char* const kWhere = "Zarvel::PDF::Convertation::ConverterController::ConvertFileImpl: ";
    Impl& d = *this;
    // Taken here and not at the request, so the elapsed time leaves out a merge of the inputs that
    // came before.
    d.startTime = QTime::currentTime();
    d.pendingFiles = files;
    for (int index = 0; !d.pendingFiles.isEmpty(); ++index) {
        const QUrl file = d.pendingFiles.takeFirst();
        const QString source = file.toLocalFile();
        const QString suffix = QFileInfo(source).suffix().toLower();
        const QString savePath = GenerateSavePath(source, extension, destDir);
        Converter::AbstractConverter::Task task{extension, source, savePath, {}};
        if (d.mergeToPdf) {
            // The result is just a step towards the merged file. The planned path is kept aside,
            // for the merged document or, should the merge fail, for the single result.
            task.options["leave_in_temp"] = true;
            d.plannedSavePaths.emplace(index, savePath);
            d.mergeFiles.insert(index, file);
        }
        Converter::AbstractConverter* converter = d.Select(suffix, extension);
        if (!converter) {
            VLOG(10) << kWhere << "Could not find converter for extension " << extension.toStdString();
            d.CountUnconverted(std::nullopt);
            d.FinishIfDone(d.SomeConverted());
            emit controller->UnsupportedFormat(file);
            continue;
        }
        if (!converter->DoesServiceAvailable()) {
            // This file and the rest end unconverted before the window hears of it, so what it
            // reads of the controller is already final.
            for (int unconverted = 0; unconverted <= d.pendingFiles.size(); ++unconverted)
                d.CountUnconverted(std::nullopt);
            // Must come before FinishIfDone, which waits while files are pending. Tasks already
            // running go on, and then the last of them ends the request.
            d.pendingFiles.clear();
            d.FinishIfDone(d.SomeConverted());
            emit controller->ConvertServiceUnavailable();
            return;
        }
        // Signals sent earlier in this loop run their slots at once, and one of those may have
        // cancelled. What was registered since then is dropped too.
        if (d.cancelled) {
            d.tasks.clear();
            d.fileOptions.clear();
            d.mergeResults.clear();
            break;
        }
        // A PDF copied to PDF stays as it is, its password on it; a decrypted copy is made only
        // where pages are read (other formats, and the merge of the results).
        const bool plainCopy = suffix == PdfExtension && extension == PdfExtension && !d.mergeToPdf;
        if (const auto options = d.fileOptions.find(source); !plainCopy && options != d.fileOptions.end()) {
            // A password only ever travels with the request for a decrypted copy.
            if (options->second.needExport || !options->second.password.empty())
                task.options["need_export"] = true;
            if (!options->second.password.empty())
                task.options["password"] = options->second.password;
        }
        // Reports name just the path, so two running tasks for one source could not be told apart.
        if (d.tasks.count(source)) {
            VLOG(30) << kWhere << " try to add existing task : " << source.toStdString();
            continue;
        }
        // Registered before ConvertFile, since a converter may report from inside that call and a
        // report without an entry would be dropped.
        d.tasks[source] = Impl::TaskEntry{index, file, d.request};
        VLOG(30) << kWhere << "file: " << source.toStdString() << " converting to " << extension.toStdString();
        if (!converter->ConvertFile(task)) {
            VLOG(10) << kWhere << "Error to convertation " << source.toStdString() << " to extension "
                     << extension.toStdString();
            const auto it = d.tasks.find(source);
            // A converter may have sent Failed before returning false, which already removed the
            // entry; testing for it keeps the failure from being counted twice.
            if (it != d.tasks.end() && it->second.request == d.request) {
                const Impl::TaskEntry entry = it->second;
                d.tasks.erase(it);
                d.OnFailed(entry, Converter::AbstractConverter::ConversionFailed);
            }
        }
    }
    // Needed after a cancel breaks the loop: files left here would make ConvertationInProgress
    // stay true.
    d.pendingFiles.clear();
}

// Returns 0 for a usable file, 2 for an invalid one and 3 when the password question is declined.
// For a PDF it also stores the password and the export need that Submit and MergeInputs read
// later.
int ConverterController::CheckFile(const QUrl& file) {
    static const char* const kWhere = "Zarvel::PDF::Convertation::ConverterController::CheckFile: ";
    const QString path = file.toLocalFile();
    if (QFileInfo(path).suffix().toLower() != PdfExtension) {
        if (const Converter::ContentCheck check = Converter::CheckContent(path); !check.valid) {
            VLOG(30) << kWhere << "Looks like file: " << path.toStdString() << " invalid. "
                     << check.problem.toStdString();
            return 2;
        }
        return 0;
    }
    VLOG(30) << kWhere << "Checking file: " << path.toStdString();
    IDocumentRegistry& engine = *impl->documentRegistry;
    auto [id, needsPassword] = engine.Open(ToPath(path));
    // A negative id alone does not mean a broken file: together with needsPassword it asks for a
    // password.
    if (id < 0 && !needsPassword) {
        VLOG(30) << kWhere << "Looks like file: " << path.toStdString() << " invalid.";
        return 2;
    }
    if (needsPassword) {
        // A document opened without its password is closed first, because id is about to be
        // replaced and this handle would stay open.
        if (id >= 0)
            engine.Close(id);
        std::string password;
        // The first question is asked with wrong as false and each repeat with true. The loop ends
        // with a password that opens the document or with a declined question.
        for (bool wrong = false;; wrong = true) {
            const std::optional<std::string> answer = impl->interactions->AskPassword(QFileInfo(path).fileName(), wrong);
            if (!answer)
                return 3;
            id = engine.Open(ToPath(path), *answer).first;
            if (id >= 0) {
                password = *answer;
                break;
            }
        }
        impl->fileOptions.emplace(path, Impl::FileOptions{false, password});
        VLOG(30) << kWhere << "Looks like file: " << path.toStdString() << " required password";
    }
    if (engine.GetView(id)->IsExtractingPagesProtected()) {
        VLOG(30) << kWhere << "Looks like file: " << path.toStdString() << " required extracting before convertation";
        // Indexing keeps an entry made just above, so the password and the export flag end up
        // together.
        impl->fileOptions[path].needExport = true;
    }
    VLOG(30) << kWhere << "File: " << path.toStdString() << " valid for convertation";
    engine.Close(id);
    return 0;
}

void ConverterController::CancelConvertation() {
    static const char* const kWhere = "Zarvel::PDF::Convertation::ConverterController::CancelConvertation: ";
    // Set first, so that a Submit loop further up the stack stops at its next check.
    impl->cancelled = true;
    VLOG(30) << kWhere << "Aborting convertation";
    impl->merger->Cancel();
    impl->merging = false;
    for (const auto& converter : impl->converters) {
        if (!converter->CancelConvertation())
            VLOG(30) << kWhere << "Can't abort convertation";
    }
    // Dropping the tasks makes later reports of the cancelled converters find no entry. The start
    // time survives, as the statistics below still need it.
    clear();
    VLOG(30) << kWhere << "Abort convertation is succeed";
    impl->statistics->TrackConvertation(false, true, FormatElapsedTime(impl->startTime));
}

bool ConverterController::ConvertationInProgress() const {
    // Three phases count as busy: running tasks, files still being submitted, and a merge, during
    // which the other two can both be empty.
    return !impl->tasks.empty() || !impl->pendingFiles.isEmpty() || impl->merging;
}

// Forgets the request without stopping the converters; CancelConvertation stops them first and
// then calls this.
void ConverterController::clear() {
    impl->ResetMergeState();
    impl->fileOptions.clear();
    impl->tasks.clear();
}

}  // namespace Zarvel::PDF::Convertation
