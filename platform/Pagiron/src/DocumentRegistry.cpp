/*
 * Keeps a registry of open documents by id and runs the opening, closing and page imports that go
 * through it. A file is read into a finished DocumentCore, on the calling thread or on a thread of
 * its own, and joins the map of documents only on the GUI thread. The maps have no lock because
 * the calls that reach them are refused off that thread; a reader thread works on its own job and
 * posts the delivery back. Views and controllers are made on request around the document found for
 * an id. Closing takes the document out of the map first, frees it in the background and later
 * returns spare memory to the system.
 */
#include <Pagiron/Core/DocumentRegistry.h>

#include "DocumentCore.h"
#include "GuiThread.h"
#include "ImageBuffers.h"
#include "MuPdf.h"
#include "Objects.h"
#include "SourceFile.h"
#include "WorkerPool.h"

#include <glog/logging.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <malloc.h>
#include <mutex>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <sched.h>
#include <thread>
#include <unordered_map>

namespace Zarvel::PDF::Core {
namespace {

// Guards readHook, which reader threads copy while another thread may be replacing it.
std::mutex readHookMutex;
std::function<void()> readHook;

// Returns a copy, so the hook runs without the mutex held: a hook that blocks does not block
// OnRead, and it may call OnRead itself.
std::function<void()> ReadHook() {
    std::lock_guard<std::mutex> lock(readHookMutex);
    return readHook;
}

}  // namespace

namespace Testing {
void OnRead(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(readHookMutex);
    readHook = std::move(hook);
}
}  // namespace Testing

class DocumentRegistry::Impl {
public:
    // Must run on the GUI thread: the current thread is taken as that thread, and the poster and
    // the timer belong to it.
    Impl(std::shared_ptr<IFontProviderFactory> fonts_, RegistryOptions options)
        : fonts(std::move(fonts_)), guiThread(QThread::currentThread()), imageLimits(options.imageLimits),
          privateCopyLimit(options.privateCopyLimit), pool(PoolSize(options)) {
        trim.setSingleShot(true);
        trim.setInterval(kTrimDelayMs);
        QObject::connect(&trim, &QTimer::timeout, [this] {
            // Once the closed documents are freed, and on the pool: trimming a large heap
            // takes a while.
            if (DocumentsBeingFreed() > 0) {
                // The timer is single shot, so it is armed again until no closed document is still
                // being freed.
                trim.start();
                return;
            }
            pool.Submit([] {
                // Buffers first, so that the memory they give up is among what malloc_trim can
                // hand back.
                ReleaseSpareImageBuffers();
                malloc_trim(0);
            }, WorkerPool::Priority::Background);
        });
    }

    // Readers end before anything else, as their threads use this object's fonts, limits and
    // poster. Their callbacks are not called, and a delivery already posted is dropped by Qt
    // together with the poster. The documents are then closed without the background option, while
    // the pool their environment points to still exists.
    ~Impl() {
        for (auto& entry : opening) {
            entry.second->cancel = true;
            Finish(*entry.second, false);
        }
        for (auto& entry : documents)
            entry.second->Close();
    }

    // A file read into a document ready to join the registry, or why there is none. Runs on
    // any thread: the document's pages are found and proved here, before the GUI thread sees it.
    struct Reading {
        Mu::OpenResult result = Mu::OpenResult::Failed;
        FileProblem problem = FileProblem::None;
        std::shared_ptr<DocumentCore> core;
    };

    // Returns a core only when every step succeeded; otherwise result, and problem when the file
    // itself could not be opened, say why. A null `cancel` means the read cannot be cancelled.
    Reading Read(const ioPath& path, const std::string& password, const std::atomic<bool>* cancel) {
        Reading reading;
        // The file is identified, and read, through one descriptor: a file put in its place
        // meanwhile is not taken for it.
        std::unique_ptr<SourceFile> source = SourceFile::Open(path.utf8string(), &reading.problem);
        if (!source) {
            LOG(WARNING) << "Cannot open " << path << ": " << Describe(reading.problem);
            return reading;
        }
        if (const auto hook = ReadHook())
            hook();
        fz_context* ctx = Mu::Context();
        // Peeks at the next id for the log without taking it; Make takes one only once the
        // document has opened, so a failed read uses none up.
        Mu::LogScope scope(nextId.load());
        Mu::Opened opened;
        const Mu::Format format = Mu::SniffFile(ctx, source->ReadPath());
        const bool image = format == Mu::Format::Image;
        if (format == Mu::Format::Pdf) {
            // Comes before ReadPath is asked for again, so that MuPDF opens the file by the path
            // valid after this call.
            source->KeepPrivateCopy(privateCopyLimit);
            reading.result = Mu::OpenPdf(ctx, source->ReadPath(), password, &opened);
        } else if (image) {
            reading.result = Mu::OpenImages(ctx, source->ReadPath(), &opened, imageLimits, cancel);
        }
        // Opening a PDF does not look at `cancel`, so a request made meanwhile is noticed here.
        // The document has no owner yet and must be dropped by hand.
        if (reading.result == Mu::OpenResult::Opened && cancel && *cancel) {
            Mu::DropDocument(ctx, opened.doc);
            reading.result = Mu::OpenResult::Cancelled;
        }
        if (reading.result == Mu::OpenResult::NeedsPassword)
            LOG(INFO) << "A password is needed for " << path;
        else if (reading.result == Mu::OpenResult::Failed || reading.result == Mu::OpenResult::TooLarge)
            LOG(WARNING) << "Cannot open " << path
                         << (reading.result == Mu::OpenResult::TooLarge ? ": beyond the image limits" : "");
        if (reading.result != Mu::OpenResult::Opened)
            return reading;
        // An image's pages hold their bytes: the document has no file.
        reading.core = image ? Make(opened.doc, opened.owner, {}, nullptr) : Make(opened.doc, opened.owner, path, std::move(source));
        // Make has already dropped the MuPDF document when it returns null.
        if (!reading.core)
            reading.result = Mu::OpenResult::Failed;
        return reading;
    }

    static const char* Describe(FileProblem problem) {
        switch (problem) {
        case FileProblem::Missing: return "no such file";
        case FileProblem::Folder: return "a folder";
        case FileProblem::NotAFile: return "not a file";
        case FileProblem::NoPermission: return "no permission to read it";
        case FileProblem::None: break;
        }
        return "unreadable";
    }

    // A file being read apart from the GUI thread.
    struct Opening {
        // Set on the GUI thread, read by the reader.
        std::atomic<bool> cancel{false};
        std::thread thread;
        ioPath path;
        std::string password;
        OpenedCallback opened;  // empty once cancelled
        // Written by the reader thread; the GUI thread may touch it only after joining that
        // thread.
        Reading reading;
    };

    // Waits for the reader and drops what it made and nobody took.
    static void Finish(Opening& job, bool inBackground) {
        // Not joinable when Deliver has joined it already. The join must come before `reading` is
        // looked at.
        if (job.thread.joinable())
            job.thread.join();
        if (job.reading.core)
            job.reading.core->Close(inBackground);
        job.reading.core.reset();
    }

    // Returns the ticket at once. Tickets count from 1, as OpenInBackground answers 0 for a
    // refused call. The thread holds its own reference to the job, so the job outlives the read
    // whatever happens to the map.
    int StartOpening(const ioPath& path, const std::string& password, OpenedCallback opened) {
        const int ticket = nextTicket++;
        auto job = std::make_shared<Opening>();
        job->path = path;
        job->password = password;
        job->opened = std::move(opened);
        opening[ticket] = job;
        job->thread = std::thread([this, job, ticket] {
            job->reading = Read(job->path, job->password, &job->cancel);
            std::fill(job->password.begin(), job->password.end(), '\0');
            // Queued, so Deliver runs from the GUI thread's event loop after StartOpening has
            // returned: the caller holds the ticket before its callback can run.
            QMetaObject::invokeMethod(&poster, [this, ticket] { Deliver(ticket); }, Qt::QueuedConnection);
        });
        return ticket;
    }

    void Deliver(int ticket) {
        const auto it = opening.find(ticket);
        if (it == opening.end())
            return;
        const std::shared_ptr<Opening> job = it->second;
        // Erased before the callback runs: the callback may start or cancel other openings, which
        // could invalidate the iterator, and cancelling this ticket then does nothing.
        opening.erase(it);
        if (job->thread.joinable())
            job->thread.join();
        const OpenedCallback opened = std::move(job->opened);
        // Cancelled, perhaps too late for the reader to notice, so a complete document may be
        // waiting here; it is closed rather than registered.
        if (!opened) {
            Finish(*job, true);
            trim.start();
            return;
        }
        IDocumentRegistry::OpenOutcome outcome;
        outcome.id = job->reading.core ? Register(std::move(job->reading.core)) : -1;
        outcome.needsPassword = job->reading.result == Mu::OpenResult::NeedsPassword;
        outcome.tooLarge = job->reading.result == Mu::OpenResult::TooLarge;
        outcome.problem = job->reading.problem;
        opened(outcome);
    }

    // The entry stays in the map, since its thread still has to be joined; Deliver or the
    // destructor does that. The emptied callback makes sure no answer follows, even when the read
    // had already finished.
    void CancelOpening(int ticket) {
        const auto it = opening.find(ticket);
        if (it == opening.end())
            return;
        it->second->cancel = true;
        it->second->opened = nullptr;
    }

    // An explicit count wins. Otherwise it is one less than the processors allowed, but at least
    // 1: 8 give 7, 1 gives 1, and so does the 0 that hardware_concurrency may answer when it
    // cannot tell.
    static unsigned PoolSize(const RegistryOptions& options) {
        if (options.renderThreads > 0)
            return options.renderThreads;
        // The processors this process may run on, which can be fewer than the machine's.
        cpu_set_t allowed;
        const unsigned cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                                   ? static_cast<unsigned>(CPU_COUNT(&allowed))
                                   : std::thread::hardware_concurrency();
        return cores > 1 ? cores - 1 : 1;
    }

    bool OnGuiThread(const char* call) const { return CalledOnGuiThread(guiThread, call); }

    // Any thread; null (the document dropped) when no id is left.
    std::shared_ptr<DocumentCore> Make(pdf_document* doc, bool owner, const ioPath& path,
                                       std::shared_ptr<const SourceFile> source) {
        const long long id = nextId++;
        // Ids are handled as long long but must fit 32 bits: 2147483647 is the last one given, and
        // each later call fails.
        if (id > std::numeric_limits<int32_t>::max()) {
            LOG(ERROR) << "No document ids left";
            Mu::DropDocument(Mu::Context(), doc);
            return nullptr;
        }
        // The environment points to this registry's poster and pool, so documents have to be
        // closed before those two go.
        DocumentCore::Environment env{guiThread, &poster, &pool, fonts, imageLimits};
        return std::make_shared<DocumentCore>(id, doc, owner, path, std::move(source), env);
    }

    long long Register(std::shared_ptr<DocumentCore> core) {
        // Read before the move empties `core`.
        const long long id = core->Id();
        documents[id] = std::move(core);
        return id;
    }

    std::shared_ptr<DocumentCore> Find(long long id) const {
        auto it = documents.find(id);
        return it == documents.end() ? nullptr : it->second;
    }

    // For calls where an unknown id is the caller's error: throws, with `what` naming the call,
    // where Find answers null.
    std::shared_ptr<DocumentCore> Require(long long id, const char* what) const {
        auto core = Find(id);
        if (!core)
            throw std::invalid_argument(std::string(what) + ": unknown document " + std::to_string(id));
        return core;
    }

    // Reads on the calling thread and blocks it until done. The bool tells only whether a password
    // is needed; other failures are just id -1.
    std::pair<long long, bool> Open(const ioPath& path, const std::string& password) {
        Reading reading = Read(path, password, nullptr);
        return {reading.core ? Register(std::move(reading.core)) : -1,
                reading.result == Mu::OpenResult::NeedsPassword};
    }

    const std::shared_ptr<IFontProviderFactory> fonts;
    QThread* const guiThread;
    const ImageLimits imageLimits;
    const std::uint64_t privateCopyLimit;
    // Declared before the pool, and the timer after it: members are destroyed in reverse, so the
    // timer stops before the pool it submits to goes, and the poster outlasts the pool.
    QObject poster;
    WorkerPool pool;
    std::unordered_map<long long, std::shared_ptr<DocumentCore>> documents;
    std::unordered_map<int, std::shared_ptr<Opening>> opening;
    int nextTicket = 1;
    // A closed tab lets its images go after the document. A moment later the kept image
    // buffers go, and the allocator gives the pages it freed back to the system; it would keep
    // them for reuse otherwise.
    static constexpr int kTrimDelayMs = 500;
    QTimer trim;
    // Shared by every registry of the process, so an id is never given twice in a run.
    static std::atomic<long long> nextId;
};

std::atomic<long long> DocumentRegistry::Impl::nextId{1};

DocumentRegistry::DocumentRegistry(std::shared_ptr<IFontProviderFactory> fontProviderFactory, RegistryOptions options)
    : impl(std::make_unique<Impl>(std::move(fontProviderFactory), options)) {}

// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
DocumentRegistry::~DocumentRegistry() = default;

unsigned DocumentRegistry::RenderThreadCount() const { return impl->pool.Size(); }

std::pair<long long, bool> DocumentRegistry::Open(const ioPath& path, const std::string& password) {
    if (!impl->OnGuiThread("Open"))
        return {-1, false};
    return impl->Open(path, password);
}

std::pair<long long, bool> DocumentRegistry::Open(const ioPath& path) { return Open(path, std::string()); }

int DocumentRegistry::OpenInBackground(const ioPath& path, const std::string& password, OpenedCallback opened) {
    if (!impl->OnGuiThread("OpenInBackground"))
        return 0;
    return impl->StartOpening(path, password, std::move(opened));
}

ImageLimits DocumentRegistry::GetImageLimits() const { return impl->imageLimits; }

void DocumentRegistry::CancelOpen(int ticket) {
    if (impl->OnGuiThread("CancelOpen"))
        impl->CancelOpening(ticket);
}

long long DocumentRegistry::Create() {
    if (!impl->OnGuiThread("Create"))
        return -1;
    pdf_document* doc = Mu::CreateEmpty(Mu::Context());
    auto core = doc ? impl->Make(doc, true, {}, nullptr) : nullptr;
    return core ? impl->Register(std::move(core)) : -1;
}

void DocumentRegistry::Close(long long id) {
    if (!impl->OnGuiThread("Close"))
        return;
    auto it = impl->documents.find(id);
    if (it == impl->documents.end())
        return;
    // Out of the map before Close runs, so that anything called during closing no longer finds the
    // id.
    auto core = std::move(it->second);
    impl->documents.erase(it);
    core->Close(true);
    // Starting a running timer restarts its delay, so closing several documents in quick
    // succession leads to one trim.
    impl->trim.start();
}

std::shared_ptr<IDocumentView> DocumentRegistry::GetView(long long id) {
    // An unknown id or a call from another thread passes null on instead of throwing, as in the
    // two getters below.
    return MakeDocumentView(impl->OnGuiThread("GetView") ? impl->Find(id) : nullptr);
}

std::shared_ptr<IDocumentController> DocumentRegistry::GetController(long long id) {
    return MakeDocumentController(impl->OnGuiThread("GetController") ? impl->Find(id) : nullptr);
}

std::shared_ptr<IUndoRedoController> DocumentRegistry::GetUndoRedoController(long long id) {
    return MakeUndoRedoController(impl->OnGuiThread("GetUndoRedoController") ? impl->Find(id) : nullptr);
}

// Throws for an unknown document, page or position, all checked before the target is changed. An
// empty list succeeds and changes nothing. Indexes are passed on in the order given, repeats
// included.
bool DocumentRegistry::ImportPages(long long source, long long target, const std::vector<uint32_t>& indexes,
                                   uint32_t position) {
    if (!impl->OnGuiThread("ImportPages"))
        return false;
    auto from = impl->Require(source, "ImportPages");
    auto to = impl->Require(target, "ImportPages");
    const int count = from->PageCount();
    std::vector<int> pages;
    for (uint32_t index : indexes) {
        if (index >= static_cast<uint32_t>(count))
            throw std::out_of_range("ImportPages: page " + std::to_string(index) + " out of range");
        pages.push_back(static_cast<int>(index));
    }
    // The page count itself is allowed and appends: with 5 pages, position 5 is valid and 6
    // throws.
    if (position > static_cast<uint32_t>(to->PageCount()))
        throw std::out_of_range("ImportPages: position " + std::to_string(position) + " past the end");
    return pages.empty() || DocumentCore::ImportPages(from, to, pages, static_cast<int>(position));
}

bool DocumentRegistry::ImportAllPages(long long source, long long target, uint32_t position) {
    if (!impl->OnGuiThread("ImportAllPages"))
        return false;
    auto from = impl->Require(source, "ImportAllPages");
    std::vector<uint32_t> all(static_cast<size_t>(from->PageCount()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint32_t>(i);
    // Looked up only so that an unknown target is reported under this call's name; ImportPages
    // would report its own.
    impl->Require(target, "ImportAllPages");
    return ImportPages(source, target, all, position);
}

bool DocumentRegistry::AppendToMerge(long long source, long long target, const std::string& title) {
    if (!impl->OnGuiThread("AppendToMerge"))
        return false;
    auto from = impl->Require(source, "AppendToMerge");
    auto to = impl->Require(target, "AppendToMerge");
    std::vector<int> all(static_cast<size_t>(from->PageCount()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    // The position is the target's current page count, so successive calls line sources up in call
    // order. Passing the title is what makes this a merge's import; a source without pages returns
    // true and its title goes unused.
    return all.empty() || DocumentCore::ImportPages(from, to, all, to->PageCount(), &title);
}

}  // namespace Zarvel::PDF::Core
