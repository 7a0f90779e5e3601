/*
 * Takes conversion tasks on the owner's thread and works them off one at a time on a worker
 * thread, leaving the conversion to helper programs. A task is refused at once or queued; the
 * worker copies its source into a task folder, picks the road by suffix, runs the sandbox,
 * LibreOffice or the DjVu tools there, and brings the result to the destination. Reports return as
 * queued signals stamped with a generation, so a cancel silences those already on their way. A
 * mutex guards the queue, generation and working folder; the LibreOffice profile and the pending
 * end belong to the worker.
 */
#include <Converters/CloudController.h>

#include "GroupProcess.h"
#include "SandboxProtocol.h"

#include <Converters/ContentCheck.h>

#include <Foundation/WorkFolder.h>
#include <Pagiron/Core/DocumentConverter.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::PDF::Converter {
namespace {

// These lists both announce the formats and choose the converter in RunInTaskFolder, so a suffix
// added here needs a converter that can read it. They are in lower case, as are the suffixes
// compared with them.
const QStringList kOfficeSources = {"doc", "docx", "odt", "rtf", "xls", "xlsx", "ods", "ppt", "pptx", "odp"};
const QStringList kDjvuSources = {"djvu", "djv"};
const QStringList kReflowSources = {"epub", "html", "xhtml", "txt"};
const QStringList kPdfTargets = {"docx", "odt", "html", "xhtml", "txt", "epub"};

// One mebibyte, the unit of copying and so of its progress: a file of 2.5 MiB is reported at 0, 1,
// 2 and 2.5 MiB.
constexpr qint64 kChunk = 1 << 20;
// Pages drawn to images by one run of the sandbox.
constexpr int kPagesPerRun = 25;

// Document macros stay off in the private LibreOffice profile, and a document's links to
// other files or the network (linked images, say) are never followed.
const char kOfficeRegistry[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "</oor:items>\n";

// A configured path is the only one tried: when it is missing or not executable the answer is
// empty, with no falling back to PATH. An empty answer means the program is not there, and Formats
// then leaves out what depends on it.
QString FindProgram(const QString& configured, const QString& name) {
    if (!configured.isEmpty()) {
        const QFileInfo info(configured);
        return info.exists() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

// The path handed on is never empty, so the empty name is never searched for and PATH plays no
// part: the sandbox is the configured one or the one beside the application.
QString FindSandbox(const QString& configured) {
    return FindProgram(configured.isEmpty() ? QCoreApplication::applicationDirPath() + "/ConverterSandbox" : configured,
                       QString());
}

// Runs LibreOffice in a network namespace of its own, where the system lets this user make one.
// Found out once, by a run in `taskFolder`.
QStringList NetworkIsolation(const QString& taskFolder) {
    // A static is set up once, by the first call, and that call's folder is the only one the probe
    // uses. A failed probe is remembered too, so later office tasks in this process do not try
    // again.
    static const QStringList prefix = [&taskFolder] {
        const QString unshare = QStandardPaths::findExecutable("unshare");
        const QStringList candidate = {unshare, "--map-current-user", "--net"};
        const std::atomic<bool> never{false};
        if (!unshare.isEmpty()) {
            // Runs "true" in a new namespace, since unshare may be installed and still be refused
            // by the system. The third limit is the wall time in milliseconds, here 5000, and the
            // flag stays false because a cancel does not reach this run.
            const ProgramRun probe =
                RunProgram(unshare, candidate.mid(1) + QStringList{"true"}, {0, 0, 5000}, taskFolder, never);
            if (probe.outcome == ProgramRun::Outcome::Exited && probe.exitCode == 0)
                return candidate;
        }
        LOG(WARNING) << "Office conversion runs without a network namespace of its own; its profile still blocks "
                        "linked content";
        return QStringList();
    }();
    return prefix;
}

// The MD5 of the profile's URL in UTF-16, as LibreOffice writes it: each byte in hex without
// its leading zero.
QByteArray OfficeProfileHash(const QString& profileUrl) {
    // Each UTF-16 unit is two bytes, so the hash covers twice as many bytes as the URL has units.
    const QByteArray utf16(reinterpret_cast<const char*>(profileUrl.utf16()), profileUrl.size() * 2);
    QByteArray hex;
    // The byte 0x0a adds "a" and 0xf0 adds "f0", so the name's length varies with the hash. The
    // cast matters where char is signed, as 0xf0 would otherwise be read as -16.
    for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5))
        hex += QByteArray::number(static_cast<unsigned char>(byte), 16);
    return hex;
}

// LibreOffice's single-instance socket, named after the profile, in the shared temporary folder
// (or /var/tmp); a killed soffice leaves it behind.
void RemoveOfficePipe(const QString& profileUrl) {
    const QByteArray name =
        "OSL_PIPE_" + QByteArray::number(::getuid()) + "_SingleOfficeIPC_" + OfficeProfileHash(profileUrl);
    for (const QByteArray folder : {"/tmp/", "/var/tmp/"}) {
        const QByteArray path = folder + name;
        struct stat info;
        // The folders are shared, so the name alone proves nothing. lstat looks at the entry
        // itself and not at what a link points to, and only a socket owned by this user is
        // removed.
        if (::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid())
            ::unlink(path.constData());
    }
}

// Copies in chunks to a file that must not exist yet; false on any failure (the partial file
// is removed).
bool CopyExclusive(const QString& from, const QString& to, const std::function<void(qint64, qint64)>& progress,
                   bool* sourceFailed) {
    // `sourceFailed` tells a source that cannot be read from a target that cannot be written; both
    // return false, and the caller picks its error by the flag.
    QFile in(from);
    *sourceFailed = !in.open(QIODevice::ReadOnly);
    if (*sourceFailed)
        return false;
    QFile out(to);
    // An existing file makes this fail and is left as it was: the removals below are reached only
    // for a file created here.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // Set before the first byte is written, so the contents do not lie under the umask's wider
    // mode while the copy runs.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const qint64 total = in.size();
    qint64 done = 0;
    progress(0, total);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        // An empty read is a failure only when the file has an error. The partial copy is removed
        // after the loop, by the same branch that handles a failed flush.
        if (chunk.isEmpty() && in.error() != QFile::NoError) {
            *sourceFailed = true;
            break;
        }
        if (out.write(chunk) != chunk.size()) {
            out.close();
            out.remove();
            return false;
        }
        done += chunk.size();
        progress(done, total);
    }
    // Written bytes may still sit in QFile's buffer, so a full disk can show up only here. Without
    // this check a cut-off copy could pass for a whole one.
    if (*sourceFailed || !out.flush()) {
        out.close();
        out.remove();
        return false;
    }
    return true;
}

}  // namespace

// Shared by two threads: the owner's submits, cancels and asks for formats, the worker runs the
// jobs. What both touch is under `mutex`, save `cancelCurrent`, which is atomic so that a running
// job can read it without the lock.
class CloudController::Impl {
public:
    // The generation is the one current when the task was queued; its reports are told only while
    // that number still stands.
    struct Job {
        Task task;
        unsigned generation = 0;
    };
    // A failed step: the error to report, or none for a cancelled task.
    struct Failure {
        bool cancelled = false;
        bool tooComplex = false;  // a program crashed or reached a limit
        ErrorType error = ConversionFailed;
    };

    Impl(CloudController* owner, Options opts) : self(owner), options(std::move(opts)) {}

    // The worker is joined before any member goes, since it uses them to the last. Raising
    // `cancelCurrent` ends a helper that is running, so the join does not wait for a whole
    // conversion.
    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            queue.clear();
            cancelCurrent = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }

    // Asked for every conversion: the private working folder is made (again) when it is
    // missing, so a runtime folder that comes later is used and one that went is noticed.
    bool Available() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!work || !work->IsValid() || !QFileInfo(work->Path()).isDir())
            work = Zarvel::Core::MakeWorkFolder();
        return work->IsValid();
    }

    // Gives a copy taken under the lock, because Available may replace the folder from the other
    // thread. Empty when there is no valid folder.
    QString WorkPath() {
        std::lock_guard<std::mutex> lock(mutex);
        return work && work->IsValid() ? work->Path() : QString();
    }

    // Looks the programs up on the disk at each call, so the answer follows what is installed now.
    // ConvertFile decides by the same map, so a format not listed here is refused.
    std::map<QString, QStringList> Formats() const {
        std::map<QString, QStringList> formats;
        // Without the guard no program may run.
        if (FindGuard().isEmpty())
            return formats;
        if (!FindSandbox(options.sandbox).isEmpty()) {
            formats["pdf"] = kPdfTargets + options.pageImageTargets;
            for (const QString& source : kReflowSources + options.imageSources)
                formats[source] = QStringList{"pdf"};
        }
        // Both tools are needed: ConvertDjvu reads the page sizes with djvused before it lets
        // ddjvu decode anything.
        if (!FindProgram(options.ddjvu, "ddjvu").isEmpty() && !FindProgram(options.djvused, "djvused").isEmpty()) {
            for (const QString& source : kDjvuSources)
                formats[source] = QStringList{"pdf"};
        }
        if (!FindProgram(options.soffice, "soffice").isEmpty()) {
            for (const QString& source : kOfficeSources)
                formats[source] = QStringList{"pdf"};
        }
        return formats;
    }

    // The worker thread starts with the first task and then lives until the destructor. The job
    // takes the generation under the same lock that Cancel holds, so it belongs wholly to the time
    // before a cancel or after it.
    void Submit(const Task& task) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(Job{task, generation});
            if (!worker.joinable())
                worker = std::thread([this] { Run(); });
        }
        wake.notify_all();
    }

    // Does not wait for the worker. Waiting jobs are dropped, the running one sees the flag, and
    // the new generation makes reports already queued for the owner stale. Cancelled tasks thus
    // end without Failed or Finished.
    void Cancel() {
        std::lock_guard<std::mutex> lock(mutex);
        ++generation;
        queue.clear();
        cancelCurrent = true;
    }

    // Posts a report to the owner's thread; it is dropped there if a cancel came in between.
    template <typename F>
    void Post(unsigned jobGeneration, F report) {
        // The generation is compared when the report is delivered, not when it is posted. A report
        // posted under generation 4 and delivered after a cancel made it 5 is dropped. Queued
        // connections keep the order of posting, so progress arrives before the end.
        QMetaObject::invokeMethod(
            self,
            [this, jobGeneration, report] {
                if (jobGeneration == CurrentGeneration())
                    report();
            },
            Qt::QueuedConnection);
    }

    unsigned CurrentGeneration() {
        std::lock_guard<std::mutex> lock(mutex);
        return generation;
    }

    // The worker's loop: sleeps until there is a job or the object is going, and finishes one job
    // before it takes the next.
    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping)
                    return;
                job = queue.front();
                queue.pop_front();
                // Reset under the lock that takes the job. A cancel therefore either empties the
                // queue before the job is taken or raises the flag after this line; reset later,
                // it could wipe out a cancel meant for this very job.
                cancelCurrent = false;
            }
            Process(job);
        }
    }

    // A job's end, its failure or its results, is told once its task folder is gone: whoever
    // hears of the end finds nothing of the task left on the disk.
    void Process(const Job& job) {
        // The task folder is a local of this call and is gone when it returns. A cancelled job
        // leaves `jobEnd` empty, so nothing is told of it; the exchange empties it again for the
        // next job.
        RunInTaskFolder(job);
        if (const std::function<void()> end = std::exchange(jobEnd, nullptr))
            end();
    }

    // Only stores the report; Process posts it. A path that ends a job other than by cancel has to
    // call this, or the caller never hears of the end.
    template <typename F>
    void End(unsigned jobGeneration, F report) {
        jobEnd = [this, jobGeneration, report] { Post(jobGeneration, report); };
    }

    void RunInTaskFolder(const Job& job) {
        const QString source = job.task.source;
        const unsigned gen = job.generation;
        const QString workPath = WorkPath();
        const Zarvel::Core::TemporaryFolder task(workPath + "/taskXXXXXX");
        const QString folder = task.Path();
        if (workPath.isEmpty() || !task.IsValid()) {
            End(gen, [this, source] { emit self->Failed(source, ConversionFailed); });
            return;
        }
        // Content that is not of its type never reaches a reader or a helper program.
        if (!CheckContent(source).valid) {
            End(gen, [this, source] { emit self->Failed(source, InvalidSource); });
            return;
        }
        // The input's copy, the result and its copy for the caller.
        if (!Zarvel::Core::HasRoomFor(folder, 3 * QFileInfo(source).size())) {
            End(gen, [this, source] { emit self->Failed(source, NotEnoughSpace); });
            return;
        }
        // The programs see a fixed name and not the user's: "Report.DOCX" becomes "input.docx".
        // ConvertOffice relies on this when it expects its result as "input.pdf".
        const QString suffix = QFileInfo(source).suffix().toLower();
        const QString input = folder + "/input." + suffix;
        bool sourceFailed = false;
        if (!CopyExclusive(
                source, input,
                [&](qint64 done, qint64 total) {
                    Post(gen, [this, source, done, total] { emit self->UploadProgress(source, done, total); });
                },
                &sourceFailed)) {
            // An unreadable source is the document's fault; trouble with the copy in the task
            // folder is not, and is reported as a plain failed conversion.
            const ErrorType error = sourceFailed ? InvalidSource : ConversionFailed;
            End(gen, [this, source, error] { emit self->Failed(source, error); });
            return;
        }
        Post(gen, [this, source] { emit self->ConvertationStarted(source); });

        const QString format = job.task.format.toLower();
        const QString output = folder + "/output." + format;
        // Text counts KiB read and office files one step; the rest count pages.
        const bool countsPages = suffix != "txt" && !kOfficeSources.contains(suffix);
        // Turns steps into a percentage, 3 of 12 giving 25, and gives 0 while the total is unknown
        // or zero so as not to divide by it.
        auto progress = [&](int done, int total) {
            const double percent = total > 0 ? 100.0 * done / total : 0;
            Post(gen, [this, source, percent, done, total, countsPages] {
                emit self->ConvertationProgress(source, percent);
                if (countsPages)
                    emit self->PagesConverted(source, done, total);
            });
        };
        // This road yields many files instead of one and places them itself, so it parts here from
        // the single result copied below.
        if (suffix == "pdf" && options.pageImageTargets.contains(format))
            return DrawPageImages(job, folder, input, progress);
        // Filled in by the converter that fails. Left as it is, it stands for ConversionFailed,
        // which is what a converter gives by returning false without a word more.
        Failure failure;
        bool converted = false;
        QString result = output;
        if (kOfficeSources.contains(suffix))
            converted = ConvertOffice(folder, input, &result, progress, &failure);
        else if (kDjvuSources.contains(suffix))
            converted = ConvertDjvu(folder, input, output, progress, &failure);
        else if (options.imageSources.contains(suffix) &&
                 CheckImageFile(input.toStdString(), options.imageLimits) == ImageVerdict::TooLarge)
            failure.tooComplex = true;  // the cheap refusal, before any decoder sees the pixels
        else
            converted = ConvertDocument(folder, input, suffix, output, format, QFileInfo(source).absolutePath(),
                                        QFileInfo(source).completeBaseName(), progress, &failure);
        // What MuPDF and the helper programs wrote has the umask's mode.
        Zarvel::Core::MakeTreePrivate(folder);
        // A cancelled job returns without an End. For the others a named error outranks
        // `tooComplex`: a helper that crashed on a source found damaged reports InvalidSource,
        // while a crash with no other reason reports TooComplex.
        if (!converted) {
            if (failure.cancelled)
                return;
            // A helper that read the source as damaged says so, whatever way it ended.
            const ErrorType error =
                failure.tooComplex && failure.error == ConversionFailed ? TooComplex : failure.error;
            if (error == TooComplex)
                LOG(ERROR) << "Conversion of " << source.toStdString()
                           << " failed: too large or too complex to convert";
            End(gen, [this, source, error] { emit self->Failed(source, error); });
            return;
        }

        const QString destination = job.task.destination;
        bool resultFailed = false;
        // The destination must not exist yet; if it does, the task ends with WriteFailed and the
        // existing file stays. Either side failing is told the same way, as the source here is our
        // own result.
        if (!CopyExclusive(
                result, destination,
                [&](qint64 done, qint64 total) {
                    Post(gen, [this, source, done, total] { emit self->DownloadProgress(source, done, total); });
                },
                &resultFailed)) {
            End(gen, [this, source] { emit self->Failed(source, WriteFailed); });
            return;
        }
        // The copy does not look at the flag, so a cancel may have come while it ran. Finished
        // would then be dropped as stale, and the file would stay behind with nobody told of it.
        if (cancelCurrent.load()) {
            QFile::remove(destination);
            return;
        }
        End(gen, [this, source, destination] { emit self->Finished(source, destination, DestinationName); });
    }

    // Moves a file, copying it when it lies on another disk; false leaves nothing at `to`.
    static bool MoveFile(const QString& from, const QString& to) {
        // The rename is tried first because it needs no second copy of the page. When the copy is
        // taken instead, `from` is removed whether or not it worked, so drawn pages do not pile up
        // in the task folder.
        if (QFile::rename(from, to))
            return true;
        bool sourceFailed = false;
        const bool copied = CopyExclusive(from, to, [](qint64, qint64) {}, &sourceFailed);
        QFile::remove(from);
        return copied;
    }

    // PDF pages to images, a few pages per run of the sandbox; each page is moved beside the
    // destination and told as soon as it is whole. A failure or cancel takes the pages back.
    void DrawPageImages(const Job& job, const QString& folder, const QString& input,
                        const std::function<void(int, int)>& progress) {
        namespace S = Sandbox;
        const QString source = job.task.source;
        const QString format = job.task.format.toLower();
        const unsigned gen = job.generation;
        const QString drawn = folder + "/pages";
        // Only the folder of the destination is used, not its file name: for "/out/a.png" the
        // pages go into a new folder such as "/out/pagesAbC123". Automatic removal is off because
        // the pages must outlive this object, so the failing path below removes the folder itself.
        QTemporaryDir placed(QFileInfo(job.task.destination).path() + "/pagesXXXXXX");
        placed.setAutoRemove(false);
        if (!QDir().mkdir(drawn) || !placed.isValid()) {
            End(gen, [this, source] { emit self->Failed(source, WriteFailed); });
            return;
        }
        const QString base = QFileInfo(source).completeBaseName();
        QStringList written;
        qint64 bytes = 0;
        bool moveFailed = false;
        int pages = -1;  // known from the first run's progress
        Failure failure;
        bool converted = true;
        // The first run always happens, as the page count is not known before it. For 60 pages the
        // runs start at 0, 25 and 50, and 75 ends the loop. Drawing in slices gives each run its
        // own limits.
        for (int first = 0; converted && (pages < 0 || first < pages); first += kPagesPerRun) {
            // Seven arguments, where ConvertDocument passes six: the seventh, the page range, is
            // what makes the sandbox draw images. The third is then a folder and the sixth the
            // base of the file names.
            const ProgramRun run = RunProgram(
                FindSandbox(options.sandbox),
                {input, "pdf", drawn, format, QFileInfo(source).absolutePath(), base,
                 QString("%1 %2").arg(first).arg(kPagesPerRun)},
                Limits(options.documentTimeoutMs), folder, cancelCurrent, [&](const QByteArray& line) {
                    if (line.startsWith(S::kProgressLine)) {
                        // sizeof counts the prefix's closing zero, hence the minus one. The second
                        // number is taken as the page count of the whole document and steers the
                        // loop.
                        const QList<QByteArray> numbers = line.mid(int(sizeof(S::kProgressLine)) - 1).split(' ');
                        if (numbers.size() == 2) {
                            pages = numbers[1].toInt();
                            progress(numbers[0].toInt(), pages);
                        }
                        return;
                    }
                    // After one failed move the remaining pages of this run are ignored, since the
                    // task fails anyway.
                    if (!line.startsWith(S::kPageLine) || moveFailed)
                        return;
                    bool numeric = false;
                    const int page = line.mid(int(sizeof(S::kPageLine)) - 1).trimmed().toInt(&numeric);
                    // Page numbers count from one and `first` from zero: the run that starts at 25
                    // may tell only pages 26 to 50. A number outside the run is ignored.
                    if (!numeric || page <= first || page > first + kPagesPerRun)
                        return;
                    const QString name = base + "_" + QString::number(page) + "." + format;
                    const QString result = placed.path() + "/" + name;
                    // Moved while the sandbox is still drawing, so a page can be shown before the
                    // run is over.
                    if (!MoveFile(drawn + "/" + name, result)) {
                        moveFailed = true;
                        return;
                    }
                    written << result;
                    bytes += QFileInfo(result).size();
                    Post(gen, [this, source, result] { emit self->ResultWritten(source, result); });
                });
            // The count must be known by now. A run that ends well without telling it would leave
            // `pages` at -1 and the loop without an end, so it counts as a failure.
            converted = Outcome(run, &failure) && !moveFailed && pages > 0;
            // Outcome has just set `failure` anew, so the exit code refines it here. An exit code
            // means something only for a program that exited by itself. A failed move may come
            // with a successful exit, which is why the default case looks at it.
            if (!converted && run.outcome == ProgramRun::Outcome::Exited) {
                switch (run.exitCode) {
                case S::kInvalidSource:
                    failure.error = InvalidSource;
                    break;
                case S::kWriteFailed:
                    failure.error = WriteFailed;
                    break;
                case S::kNotEnoughSpace:
                    failure.error = NotEnoughSpace;
                    break;
                case S::kTooLarge:
                    failure.tooComplex = true;
                    break;
                default:
                    if (moveFailed)
                        failure.error = WriteFailed;
                    break;
                }
            }
        }
        // A cancel can also come after the last run has ended well, so the flag is asked again.
        // Pages told by ResultWritten are removed as well: they are final only once Finished has
        // been told.
        if (!converted || cancelCurrent.load()) {
            for (const QString& file : written)
                QFile::remove(file);
            // rmdir removes only an empty folder, which is why the pages go first.
            QDir().rmdir(placed.path());
            if (failure.cancelled || cancelCurrent.load())
                return;
            const ErrorType error =
                failure.tooComplex && failure.error == ConversionFailed ? TooComplex : failure.error;
            End(gen, [this, source, error] { emit self->Failed(source, error); });
            return;
        }
        // Told once for the whole set, with the files in the order they were moved. OwnNames marks
        // that they do not bear the destination's name, where a single result is sent with
        // DestinationName.
        End(gen, [this, source, written, bytes] {
            emit self->DownloadProgress(source, bytes, bytes);
            emit self->Finished(source, written, OwnNames);
        });
    }

    // Memory and CPU time are the same for each kind of program; only the wall time differs
    // between documents, DjVu and office files.
    ProgramLimits Limits(int wallMs) const { return {options.memoryLimitBytes, options.cpuLimitSeconds, wallMs}; }

    bool ConvertDocument(const QString& folder, const QString& input, const QString& suffix, const QString& output,
                         const QString& format, const QString& sourceFolder, const QString& title,
                         const std::function<void(int, int)>& progress, Failure* failure) {
        namespace S = Sandbox;
        // The order of the arguments is the one the sandbox's main reads. The source's own folder
        // goes along because the input is a copy, and relative references must still resolve where
        // the document came from.
        const ProgramRun run =
            RunProgram(FindSandbox(options.sandbox), {input, suffix, output, format, sourceFolder, title},
                       Limits(options.documentTimeoutMs), folder, cancelCurrent, [&](const QByteArray& line) {
                           if (!line.startsWith(S::kProgressLine))
                               return;
                           const QList<QByteArray> numbers = line.mid(int(sizeof(S::kProgressLine)) - 1).split(' ');
                           if (numbers.size() == 2)
                               progress(numbers[0].toInt(), numbers[1].toInt());
                       });
        if (!Outcome(run, failure)) {
            // A crash, a timeout or a cancel has no exit code to read; Outcome has already
            // recorded it.
            if (run.outcome != ProgramRun::Outcome::Exited)
                return false;
            switch (run.exitCode) {
            case S::kInvalidSource:
                failure->error = InvalidSource;
                break;
            case S::kWriteFailed:
                failure->error = WriteFailed;
                break;
            case S::kTooLarge:
                failure->tooComplex = true;
                break;
            default:
                break;
            }
            return false;
        }
        return true;
    }

    // A program's "success" counts only with a file that opens as a PDF.
    static bool IsPdf(const QString& path) { return Core::DocumentConverter::CountPdfPages(path.toStdString()) > 0; }

    // Sets `failure` afresh, so a more exact error must be written after this call and not before
    // it. Success takes an exit by itself with code 0; a crash or a timeout counts as too complex
    // until the caller finds a better reason.
    bool Outcome(const ProgramRun& run, Failure* failure) {
        if (run.outcome == ProgramRun::Outcome::Cancelled) {
            failure->cancelled = true;
            return false;
        }
        failure->error = ConversionFailed;
        failure->tooComplex =
            run.outcome == ProgramRun::Outcome::Crashed || run.outcome == ProgramRun::Outcome::TimedOut;
        return run.outcome == ProgramRun::Outcome::Exited && run.exitCode == 0;
    }

    bool ConvertDjvu(const QString& folder, const QString& input, const QString& output,
                     const std::function<void(int, int)>& progress, Failure* failure) {
        const QString djvused = FindProgram(options.djvused, "djvused");
        const QString ddjvu = FindProgram(options.ddjvu, "ddjvu");
        // The page count, then "width=W height=H" for each page, read from the headers alone.
        const ProgramRun count =
            RunProgram(djvused, {"-e", "n; size", input}, Limits(options.djvuTimeoutMs), folder, cancelCurrent);
        const QList<QByteArray> lines = count.output.trimmed().split('\n');
        bool numeric = false;
        const int pages = lines.value(0).trimmed().toInt(&numeric);
        // One line for the count and one for each page: a document of 3 pages must give 4 lines.
        // Anything else from a djvused that exited is a damaged source, while a crash or timeout
        // keeps what Outcome made of it.
        if (!Outcome(count, failure) || !numeric || pages <= 0 || lines.size() != pages + 1) {
            if (!failure->cancelled && count.outcome == ProgramRun::Outcome::Exited)
                failure->error = InvalidSource;
            return false;
        }
        for (int i = 1; i <= pages; ++i) {
            const QList<QByteArray> size = lines[i].trimmed().split(' ');
            // "width=" is 6 characters long and "height=" 7, so "width=2550 height=3300" gives
            // 2550 and 3300. A missing part reads as 0 and is refused below as a damaged source.
            const qint64 width = size.value(0).mid(6).toLongLong(), height = size.value(1).mid(7).toLongLong();
            if (width <= 0 || height <= 0) {
                failure->error = InvalidSource;
                return false;
            }
            // Checked for the whole document before ddjvu starts, so one page over the limit
            // refuses the document without decoding any of it.
            if (width * height > options.imageLimits.pixelsPerPage) {
                failure->tooComplex = true;
                return false;
            }
        }
        int done = 0;
        // ddjvu says so when it could not allocate what a page needs ("Cannot allocate image
        // buffer", "Out of memory"): the memory limit was reached.
        bool outOfMemory = false;
        const ProgramRun run = RunProgram(ddjvu, {"-verbose", "-format=pdf", input, output},
                                          Limits(options.djvuTimeoutMs), folder, cancelCurrent,
                                          [&](const QByteArray& line) {
                                              if (line.startsWith("-------- page ")) {
                                                  // A page is counted when its heading appears. The
                                                  // cap keeps the progress within the total should
                                                  // more headings come than djvused counted pages.
                                                  done = std::min(done + 1, pages);
                                                  progress(done, pages);
                                              }
                                              const QByteArray lower = line.toLower();
                                              if (lower.contains("cannot allocate") || lower.contains("out of memory"))
                                                  outOfMemory = true;
                                          });
        if (!Outcome(run, failure)) {
            // djvused read the page count, so a decoder that fails otherwise than at a limit
            // means damaged pages.
            const bool cpuLimit = run.outcome == ProgramRun::Outcome::Crashed &&
                                  (run.signal == SIGXCPU || run.signal == SIGKILL);
            // Three ways to fail: an exit after running out of memory is too complex; any other
            // exit, or a crash such as a segmentation fault, means a damaged source; SIGXCPU,
            // SIGKILL and a timeout keep the `tooComplex` that Outcome set.
            if (run.outcome == ProgramRun::Outcome::Exited && outOfMemory)
                failure->tooComplex = true;
            else if ((run.outcome == ProgramRun::Outcome::Exited || run.outcome == ProgramRun::Outcome::Crashed) &&
                     !cpuLimit)
                failure->error = InvalidSource;
            return false;
        }
        // Fewer headings than pages would leave the progress short of its end, so it is completed
        // here.
        if (done < pages)
            progress(pages, pages);
        return IsPdf(output);
    }

    bool ConvertOffice(const QString& folder, const QString& input, QString* result,
                       const std::function<void(int, int)>& progress, Failure* failure) {
        const QString soffice = FindProgram(options.soffice, "soffice");
        if (soffice.isEmpty() || !OfficeProfile()) {
            failure->error = ConversionFailed;
            return false;
        }
        progress(0, 1);
        // Passed as a URL, since that is the form the UserInstallation setting takes.
        // RemoveOfficePipe must get the very same text, because the socket's name is a hash of it.
        const QString profileUrl = QUrl::fromLocalFile(profile->Path()).toString();
        // The private profile keeps this run apart from the user's own LibreOffice, its settings
        // and an instance that may be open. The result goes into the task folder under the input's
        // name with the ending "pdf".
        QStringList arguments = {"--headless",
                                 "--invisible",
                                 "--nologo",
                                 "--norestore",
                                 "--nolockcheck",
                                 "--nodefault",
                                 "-env:UserInstallation=" + profileUrl,
                                 "--convert-to",
                                 "pdf",
                                 "--outdir",
                                 folder,
                                 input};
        QString program = soffice;
        // The isolating program comes first and soffice becomes its argument: "unshare
        // --map-current-user --net soffice --headless ...". With an empty prefix soffice is
        // started directly.
        if (const QStringList isolation = NetworkIsolation(folder); !isolation.isEmpty()) {
            arguments = isolation.mid(1) + QStringList{soffice} + arguments;
            program = isolation.first();
        }
        // Its temporary files (lu*.tmp) go with the task folder, which is its TMPDIR.
        const ProgramRun run = RunProgram(program, arguments, Limits(options.officeTimeoutMs), folder, cancelCurrent);
        // Done before the outcome is looked at, because the runs that were killed, by a cancel or
        // at a limit, are the ones that leave the socket behind.
        RemoveOfficePipe(profileUrl);
        if (!Outcome(run, failure))
            return false;
        *result = folder + "/input.pdf";
        // An exit code of 0 is not enough: without a readable PDF the task fails with
        // ConversionFailed, the error Outcome left in place.
        if (!IsPdf(*result))
            return false;
        progress(1, 1);
        return true;
    }

    // Made on the first office task and kept for the run; one worker uses it at a time.
    bool OfficeProfile() {
        if (profile)
            return profile->IsValid();
        profile = std::make_unique<Zarvel::Core::TemporaryFolder>(WorkPath() + "/officeXXXXXX");
        if (!profile->IsValid() || !QDir(profile->Path()).mkpath("user"))
            return false;
        QFile registry(profile->Path() + "/user/registrymodifications.xcu");
        // The size leaves out the string's closing zero, which does not belong in the file. A
        // short write counts as a failure.
        return registry.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
               registry.write(kOfficeRegistry) == qint64(sizeof(kOfficeRegistry) - 1);
    }

    // The owner holds this object, so the pointer stays good for as long as the worker runs. It is
    // used to emit the signals and as the receiver that decides the thread they are told on.
    CloudController* self;
    Options options;
    std::unique_ptr<Zarvel::Core::TemporaryFolder> work;
    // Declared after `work` and so destroyed before it: the profile lies inside the working folder
    // and goes first.
    std::unique_ptr<Zarvel::Core::TemporaryFolder> profile;  // worker thread only
    std::function<void()> jobEnd;                             // worker thread only

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    // Raised by each cancel; reports and jobs bearing an older number are void.
    unsigned generation = 0;
    bool stopping = false;
    // Set and reset under the mutex, but read without it by the worker and by the programs' runs,
    // hence atomic.
    std::atomic<bool> cancelCurrent{false};
    std::thread worker;
};

CloudController::CloudController(std::shared_ptr<IFileNameGenerator> nameGenerator)
    : CloudController(std::move(nameGenerator), Options{}) {}

// The results go to the destinations given: the converter names no files of its own.
CloudController::CloudController(std::shared_ptr<IFileNameGenerator> nameGenerator, Options options)
    : impl(std::make_unique<Impl>(this, std::move(options))) {
    // The generator is only checked here and not kept. No worker thread exists yet, so throwing
    // leaves nothing running.
    if (!nameGenerator)
        throw std::logic_error("NotNull can not initialized by null");
}

CloudController::~CloudController() = default;

// False means the task was not taken, and no signal will follow. True means only that it is
// queued: its outcome comes later by signal, or not at all when it is cancelled.
bool CloudController::ConvertFile(const Task& task) {
    if (!impl->Available())
        return false;
    // The programs are looked up again for each task, so one removed since the formats were last
    // shown is noticed here. Suffix and format are compared in lower case, so "PDF" is taken like
    // "pdf".
    const auto formats = impl->Formats();
    const auto it = formats.find(QFileInfo(task.source).suffix().toLower());
    if (it == formats.end() || !it->second.contains(task.format.toLower()))
        return false;
    impl->Submit(task);
    return true;
}

// Cancels the running task and the waiting ones together; there is no way to name a single task.
// It returns at once, perhaps before the running helper has ended.
bool CloudController::CancelConvertation() {
    impl->Cancel();
    return true;
}

std::map<QString, QStringList> CloudController::GetSupportedFormats() const { return impl->Formats(); }

bool CloudController::DoesServiceAvailable() { return impl->Available(); }

}  // namespace Zarvel::PDF::Converter
