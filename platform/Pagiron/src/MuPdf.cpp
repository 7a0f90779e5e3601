#include "MuPdf.h"

#include "MuChecks.h"
#include "MuCookie.h"
#include "MuDestinations.h"
#include "MuShownPage.h"
#include "ObjectStreams.h"
#include "ImageFrames.h"
#include "MuForms.h"

#include <Foundation/Memory.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <set>
#include <atomic>
#include <limits>
#include <malloc.h>
#include <memory>
#include <pthread.h>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

extern "C" pdf_processor* __real_pdf_new_run_processor(fz_context* ctx, fz_device* dev, fz_matrix ctm,
                                                       const char* usage, pdf_gstate* gstate,
                                                       fz_default_colorspaces* defaults, fz_cookie* cookie);

namespace Zarvel::PDF::Core::Mu {
namespace {

// ---- Contexts and messages ----------------------------------------------------------------

// MuPDF takes its allocation lock around every allocation, reference count and store lookup,
// and its glyph-cache lock for every glyph drawn: millions of short sections a second, nearly
// always free. A free lock is taken with one compare-exchange and given back with a plain store,
// no call into the system: a locked instruction costs tens of cycles, and giving back took half
// of the locks' time. A waiter spins briefly, as the holder is nearly always about to give it
// back, then sleeps on a futex: spinning or yielding on, it would take a whole core from the
// holder where threads outnumber the cores.
struct alignas(64) Lock {
    std::atomic<int> state{0};  // 1 while held
    std::atomic<int> sleepers{0};  // threads about to sleep on `state`, or asleep
};
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "a futex word is a plain int");
std::array<Lock, FZ_LOCK_MAX> locks;

// Pauses of a waiter before it sleeps: a few microseconds.
constexpr int kSpins = 100;

inline void PauseToSpin() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void Futex(std::atomic<int>& word, int operation, int value, const timespec* timeout = nullptr) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word), operation, value, timeout, nullptr, 0);
}

// A holder gives a lock back with a store and then reads whether anyone sleeps on it; nothing
// orders the read after the store but a barrier the waiter makes every running thread of the
// process pass (membarrier) between counting itself a sleeper and looking at the lock: either
// the holder's read comes after that barrier and sees the sleeper, or its store came before it
// and the waiter sees the lock free. Where the system has no such barrier, the holder fences.
bool MakeProcessBarriers() {
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}
const bool processBarriers = MakeProcessBarriers();

void LockCallback(void*, int lock) {
    Lock& l = locks[static_cast<size_t>(lock)];
    int expected = 0;
    if (l.state.compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return;
    for (int spins = 0; spins < kSpins; ++spins) {
        PauseToSpin();
        expected = 0;
        if (l.state.load(std::memory_order_relaxed) == 0 &&
            l.state.compare_exchange_weak(expected, 1, std::memory_order_acquire))
            return;
    }
    l.sleepers.fetch_add(1, std::memory_order_seq_cst);
    // One barrier is enough: every give-back that reads after it sees this sleeper and wakes one.
    // Should the barrier fail (a process the registration did not reach), a wake-up may be
    // missed, and the sleep is bounded instead.
    static const timespec kMissedWakeBound{0, 1'000'000};
    const bool ordered = !processBarriers || syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
    for (;;) {
        expected = 0;
        if (l.state.compare_exchange_strong(expected, 1, std::memory_order_acquire))
            break;
        Futex(l.state, FUTEX_WAIT_PRIVATE, 1, ordered ? nullptr : &kMissedWakeBound);
    }
    l.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void UnlockCallback(void*, int lock) {
    Lock& l = locks[static_cast<size_t>(lock)];
    l.state.store(0, std::memory_order_release);
    if (processBarriers)
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
    if (l.sleepers.load(std::memory_order_relaxed) > 0)
        Futex(l.state, FUTEX_WAKE_PRIVATE, 1);
}

thread_local long long currentDocument = 0;

// A broken file may make MuPDF complain for every object; a few lines per document suffice.
bool TakeLogBudget() {
    static std::mutex mutex;
    static std::unordered_map<long long, int> used;
    std::lock_guard<std::mutex> guard(mutex);
    return used[currentDocument]++ < 5;
}

void WarningCallback(void*, const char* message) {
    if (VLOG_IS_ON(10) && TakeLogBudget())
        VLOG(10) << "MuPDF (document " << currentDocument << "): " << message;
}

void ErrorCallback(void*, const char* message) {
    if (TakeLogBudget())
        LOG(WARNING) << "MuPDF (document " << currentDocument << "): " << message;
}

void InstallCallbacks(fz_context* ctx) {
    fz_set_warning_callback(ctx, WarningCallback, nullptr);
    fz_set_error_callback(ctx, ErrorCallback, nullptr);
}

// A few hundred bytes of a hostile file can announce gigabytes (a TIFF's strip sizes, say).
// No single block beyond this is given to MuPDF; it then fails the document cleanly.
constexpr size_t kMaxAllocation = size_t(1) << 30;

// What all of MuPDF's contexts, page workers' included, may hold at once: an allocation past it
// fails, which MuPDF turns into an error of the page or document at hand (after emptying its
// store) rather than the process running out of memory. Small blocks may go past it by a
// reserve, so that MuPDF's error paths and a thread's first context are never refused.
constexpr size_t kSmallBlock = 1024;
constexpr size_t kSmallBlockReserve = size_t(64) << 20;

size_t DefaultBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const size_t physical = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : size_t(4) << 30;
    return std::clamp(physical / 10 * 6, size_t(512) << 20, size_t(4) << 30);
}

std::atomic<size_t> budget{DefaultBudget()};
std::atomic<size_t> budgeted{0};  // over every context

// What the shared contexts hold now, so their caches can be seen to let go.
std::atomic<size_t> allocated{0};

bool Reserve(size_t size) {
    const size_t limit = budget.load(std::memory_order_relaxed) + (size < kSmallBlock ? kSmallBlockReserve : 0);
    size_t now = budgeted.load(std::memory_order_relaxed);
    do {
        if (size > kMaxAllocation || size > limit || now > limit - size)
            return false;
    } while (!budgeted.compare_exchange_weak(now, now + size, std::memory_order_relaxed));
    return true;
}

// Turns the reservation of `reserved` bytes into the block's real size, less the `released`
// bytes of a block it replaces; gives it back without a block. One addition per counter, as
// every locked instruction costs tens of cycles: the sums are modular, so a net decrease wraps
// round as it should.
void* Settle(void* block, size_t reserved, size_t released, std::atomic<size_t>* counter) {
    const size_t real = block ? malloc_usable_size(block) : 0;
    budgeted.fetch_add(real - reserved - released, std::memory_order_relaxed);
    if (counter)
        counter->fetch_add(real - released, std::memory_order_relaxed);
    return block;
}

void Forget(void* block, std::atomic<size_t>* counter) {
    if (!block)
        return;
    const size_t real = malloc_usable_size(block);
    budgeted.fetch_sub(real, std::memory_order_relaxed);
    if (counter)
        counter->fetch_sub(real, std::memory_order_relaxed);
}

void* BudgetedMalloc(size_t size, std::atomic<size_t>* counter) {
    return Reserve(size) ? Settle(std::malloc(size), size, 0, counter) : nullptr;
}

void* BudgetedRealloc(void* old, size_t size, std::atomic<size_t>* counter) {
    if (!old)
        return BudgetedMalloc(size, counter);
    if (!Reserve(size))
        return nullptr;
    const size_t before = malloc_usable_size(old);
    void* block = std::realloc(old, size);
    if (!block && size != 0)
        return Settle(nullptr, size, 0, nullptr);  // the old block stays, and counted
    return Settle(block, size, before, counter);
}

void* Allocate(void*, size_t size) { return BudgetedMalloc(size, &allocated); }
void* Reallocate(void*, void* old, size_t size) { return BudgetedRealloc(old, size, &allocated); }
void Release(void*, void* block) {
    Forget(block, &allocated);
    std::free(block);
}

// A separate context is used by one thread at a time; its blocks count against the budget only.
void* AllocateApart(void*, size_t size) { return BudgetedMalloc(size, nullptr); }
void* ReallocateApart(void*, void* old, size_t size) { return BudgetedRealloc(old, size, nullptr); }
void ReleaseApart(void*, void* block) {
    Forget(block, nullptr);
    std::free(block);
}

// Lives for the whole process, so clones made on any thread stay valid.
fz_context* BaseContext() {
    static fz_alloc_context allocContext{nullptr, Allocate, Reallocate, Release};
    static fz_locks_context lockContext{nullptr, LockCallback, UnlockCallback};
    static fz_context* base = [] {
        // A search of groff's bash manual took 2,840 page faults with glibc's own limits, 1,327
        // with these.
        Zarvel::Core::Memory::KeepHeapTops();
        fz_context* ctx = fz_new_context(&allocContext, &lockContext, FZ_STORE_DEFAULT);
        CHECK(ctx) << "MuPDF context could not be made";
        InstallCallbacks(ctx);
        return ctx;
    }();
    return base;
}

struct ThreadContext {
    fz_context* ctx = nullptr;
    ~ThreadContext() {
        if (ctx)
            fz_drop_context(ctx);
    }
};

// ---- The bound on a page's work -------------------------------------------------------------

// Forms one run of a page may draw: 30 nested forms that each draw the next twice make 2^30
// runs from a few kilobytes, and each costs microseconds. Beyond, the run stops and the page
// shows what it drew so far, as too complex.
std::atomic<int> formsPerRun{100'000};
std::atomic<uint64_t> formsRun{0};  // over every thread

// MuPDF's own form and drop operations of its run processor, the same for all of them.
std::atomic<void (*)(fz_context*, pdf_processor*, const char*, pdf_obj*, pdf_obj*)> runForm{nullptr};
std::atomic<void (*)(fz_context*, pdf_processor*)> dropRun{nullptr};

// The run processors of this thread with a cookie, each with it. A processor runs and is
// dropped on the thread that made it.
thread_local std::vector<std::pair<pdf_processor*, Cookie*>> boundedRuns;

Cookie* CookieOf(pdf_processor* processor) {
    for (auto it = boundedRuns.rbegin(); it != boundedRuns.rend(); ++it)
        if (it->first == processor)
            return it->second;
    return nullptr;
}

void BoundedForm(fz_context* ctx, pdf_processor* processor, const char* name, pdf_obj* form, pdf_obj* resources) {
    Cookie* cookie = CookieOf(processor);
    if (cookie)
        formsRun.fetch_add(1, std::memory_order_relaxed);
    if (cookie && ++cookie->forms > formsPerRun.load(std::memory_order_relaxed)) {
        cookie->tooComplex = true;
        cookie->cookie.abort = 1;  // the interpreter stops at its next operator
        return;
    }
    runForm.load()(ctx, processor, name, form, resources);
}

void DropBoundedRun(fz_context* ctx, pdf_processor* processor) {
    boundedRuns.erase(std::remove_if(boundedRuns.begin(), boundedRuns.end(),
                                     [&](const auto& run) { return run.first == processor; }),
                      boundedRuns.end());
    if (auto drop = dropRun.load())
        drop(ctx, processor);
}

fz_rect Normalised(fz_rect r) {
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

bool Usable(const fz_rect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.x1) && std::isfinite(r.y0) && std::isfinite(r.y1) &&
           r.x1 - r.x0 >= 1 && r.y1 - r.y0 >= 1;
}

// ---- Images ---------------------------------------------------------------------------------

enum class Kind { Pdf, Image, Other };

Kind Sniff(const unsigned char* head, size_t n) {
    if (HasImageSignature(head, n))
        return Kind::Image;
    for (size_t i = 0; i + 5 <= n; ++i)
        if (!memcmp(head + i, "%PDF-", 5))
            return Kind::Pdf;
    return Kind::Other;
}

struct WriteState {
    WriteFn write;
    void* state;
    int64_t written;
};

void OutputWrite(fz_context* ctx, void* opaque, const void* data, size_t size) {
    auto* s = static_cast<WriteState*>(opaque);
    if (!s->write(s->state, data, size))
        fz_throw(ctx, FZ_ERROR_GENERIC, "write failed");
    s->written += static_cast<int64_t>(size);
}

// The writer asks for offsets; the output only appends, so the offset is what went out.
int64_t OutputTell(fz_context*, void* opaque) { return static_cast<WriteState*>(opaque)->written; }

bool WriteHere(fz_context* ctx, pdf_document* doc, const pdf_write_options* opts, WriteFn write, void* state) {
    WriteState s{write, state, 0};
    fz_output* out = nullptr;
    bool ok = false;
    fz_var(out);
    fz_var(ok);
    fz_try(ctx) {
        out = fz_new_output(ctx, 64 * 1024, &s, OutputWrite, nullptr, nullptr);
        out->tell = OutputTell;
        pdf_write_document(ctx, doc, out, opts);
        fz_close_output(ctx, out);
        ok = true;
    }
    fz_always(ctx) fz_drop_output(ctx, out);
    fz_catch(ctx) ok = false;
    return ok;
}

// Pages deleted from the tree stay objects of the document, for its undo; the file leaves them
// out, and whatever pointed at them. Where that cannot be done the file is written as it stands.
void LeaveOutDeadPages(fz_context* ctx, pdf_document* doc, ScratchEdits& edits) {
    PageTree tree;
    if (!ReadPageTree(ctx, doc, &tree))
        return;
    fz_try(ctx) CutDeadPages(ctx, doc, tree.pages, edits);
    fz_catch(ctx) {
        LOG(WARNING) << "Cannot leave the deleted pages out of the file: " << fz_caught_message(ctx);
        edits.Restore();
    }
}

bool AppendTo(void* state, const void* data, size_t size) {
    static_cast<std::string*>(state)->append(static_cast<const char*>(data), size);
    return true;
}

// Whether the file as opened kept objects in object streams: objects it did not change are still
// read from there.
bool PackedByProducer(fz_context* ctx, pdf_document* doc) {
    bool packed = false;
    fz_var(packed);
    fz_try(ctx) {
        const int n = pdf_xref_len(ctx, doc);
        for (int num = 1; num < n && !packed; ++num)
            packed = pdf_get_xref_entry(ctx, doc, num)->type == 'o';
    }
    fz_catch(ctx) packed = false;
    return packed;
}

// The stack any thread that writes has for it (the main thread's and pool threads' are 8 MiB).
constexpr size_t kCallerWriteStack = size_t(2) << 20;
// The most stack a write is given on a thread of its own: room for 4 million objects.
constexpr size_t kMaxWriteStack = size_t(2) << 30;

struct StackedWrite {
    pdf_document* doc;
    const pdf_write_options* opts;
    WriteFn write;
    void* state;
    long long documentId;
    bool ok = false;
};

void* RunStackedWrite(void* opaque) {
    auto* w = static_cast<StackedWrite*>(opaque);
    const LogScope scope(w->documentId);
    w->ok = WriteHere(Context(), w->doc, w->opts, w->write, w->state);
    return nullptr;
}

// Writes the document where MuPDF's marking of its objects finds stack enough: a document of
// many objects (an outline of a hundred thousand entries) on a thread with a stack sized to
// them, which the caller waits for; it holds the document meanwhile.
bool WriteThrough(fz_context* ctx, pdf_document* doc, const pdf_write_options* opts, WriteFn write, void* state) {
    const size_t stack = WriteStackBytes(ctx, doc);
    if (stack <= kCallerWriteStack)
        return WriteHere(ctx, doc, opts, write, state);
    if (stack > kMaxWriteStack) {
        LOG(WARNING) << "MuPDF (document " << currentDocument << "): the document holds too many objects to be written";
        return false;
    }
    StackedWrite job{doc, opts, write, state, currentDocument};
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    const bool started = pthread_attr_setstacksize(&attributes, stack + (size_t(1) << 20)) == 0 &&
                         pthread_create(&thread, &attributes, RunStackedWrite, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return false;
    pthread_join(thread, nullptr);
    return job.ok;
}

// A file whose producer packed its objects into object streams gets them again; MuPDF writes
// every object on its own. Packing holds the file in memory twice, so a very large one is not.
bool WriteFinal(fz_context* ctx, pdf_document* doc, const pdf_write_options& opts, WriteFn write, void* state) {
    constexpr size_t kMaxPacked = size_t(256) << 20;
    const bool encrypted = opts.do_encrypt == PDF_ENCRYPT_KEEP && pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt));
    if (encrypted || !PackedByProducer(ctx, doc))
        return WriteThrough(ctx, doc, &opts, write, state);
    std::string plain;
    if (!WriteThrough(ctx, doc, &opts, AppendTo, &plain))
        return false;
    const std::string packed = plain.size() <= kMaxPacked ? PackObjectStreams(plain.data(), plain.size()) : std::string();
    const std::string& bytes = packed.empty() ? plain : packed;
    return write(state, bytes.data(), bytes.size());
}

pdf_write_options WriteOptions(Encryption encryption) {
    pdf_write_options opts = pdf_default_write_options;
    opts.do_garbage = 1;
    opts.do_compress = 1;
    opts.do_compress_images = 1;
    opts.do_compress_fonts = 1;
    opts.do_encrypt = encryption == Encryption::Keep ? PDF_ENCRYPT_KEEP : PDF_ENCRYPT_NONE;
    return opts;
}

}  // namespace

bool StartOperation(fz_context* ctx, pdf_document* doc, const char* name) {
    fz_try(ctx) pdf_begin_operation(ctx, doc, name);
    fz_catch(ctx) return false;
    return true;
}

void EndOperation(fz_context* ctx, pdf_document* doc) {
    fz_try(ctx) pdf_end_operation(ctx, doc);
    fz_catch(ctx) {}
}

fz_context* Context() {
    thread_local ThreadContext local;
    if (!local.ctx) {
        local.ctx = fz_clone_context(BaseContext());
        CHECK(local.ctx) << "MuPDF context could not be cloned";
        InstallCallbacks(local.ctx);
    }
    return local.ctx;
}

fz_context* NewSeparateContext(size_t storeBytes) {
    static fz_alloc_context allocContext{nullptr, AllocateApart, ReallocateApart, ReleaseApart};
    fz_context* ctx = fz_new_context(&allocContext, nullptr, storeBytes);
    if (ctx)
        InstallCallbacks(ctx);
    return ctx;
}

void DropSeparateContext(fz_context* ctx) { fz_drop_context(ctx); }

void ReleaseCaches(fz_context* ctx) {
    fz_empty_store(ctx);
    fz_purge_glyph_cache(ctx);
}

size_t AllocatedBytes() { return allocated.load(std::memory_order_relaxed); }

size_t SetMemoryBudget(size_t bytes) { return budget.exchange(bytes); }

int SetFormBound(int forms) { return formsPerRun.exchange(forms); }
uint64_t FormsRun() { return formsRun.load(std::memory_order_relaxed); }

LogScope::LogScope(long long documentId) : previous(currentDocument) { currentDocument = documentId; }
LogScope::~LogScope() { currentDocument = previous; }

Format SniffFile(fz_context* ctx, const std::string& path) {
    unsigned char head[1024];
    size_t size = 0;
    fz_stream* stream = nullptr;
    const char* file = path.c_str();
    fz_var(stream);
    fz_var(size);
    fz_try(ctx) {
        stream = fz_open_file(ctx, file);
        size = fz_read(ctx, stream, head, sizeof head);
    }
    fz_always(ctx) fz_drop_stream(ctx, stream);
    fz_catch(ctx) size = 0;
    switch (Sniff(head, size)) {
    case Kind::Pdf: return Format::Pdf;
    case Kind::Image: return Format::Image;
    default: return Format::Other;
    }
}

OpenResult OpenPdf(fz_context* ctx, const std::string& path, const std::string& password, Opened* out) {
    pdf_document* doc = nullptr;
    OpenResult result = OpenResult::Failed;
    bool owner = false;
    const char* file = path.c_str();
    const char* pw = password.c_str();
    fz_var(doc);
    fz_var(result);
    fz_var(owner);
    fz_try(ctx) {
        doc = pdf_open_document(ctx, file);
        if (!doc->crypt) {
            owner = true;
            result = OpenResult::Opened;
        } else {
            int rights = *pw ? pdf_authenticate_password(ctx, doc, pw) : 0;
            if (!rights && !pdf_needs_password(ctx, doc))
                rights = pdf_authenticate_password(ctx, doc, "");
            owner = (rights & 4) != 0;
            result = rights ? OpenResult::Opened : OpenResult::NeedsPassword;
        }
        if (result == OpenResult::Opened)
            pdf_count_pages(ctx, doc);  // a file that cannot be repaired fails here
    }
    fz_catch(ctx) result = OpenResult::Failed;
    if (result != OpenResult::Opened) {
        DropDocument(ctx, doc);
        return result;
    }
    out->doc = doc;
    out->owner = owner;
    return result;
}

pdf_document* CreateEmpty(fz_context* ctx) {
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) doc = pdf_create_document(ctx);
    fz_catch(ctx) doc = nullptr;
    return doc;
}

void DropDocument(fz_context* ctx, pdf_document* doc) {
    if (!doc)
        return;
    fz_try(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) {}
}

bool Unchanged(fz_context* ctx, pdf_document* doc) {
    bool unchanged = false;
    fz_var(unchanged);
    fz_try(ctx) unchanged = !pdf_has_unsaved_changes(ctx, doc);
    fz_catch(ctx) unchanged = false;
    return unchanged;
}

int64_t PageCountLimit(fz_context* ctx, pdf_document* doc) {
    int64_t limit = 0;
    fz_var(limit);
    fz_try(ctx) {
        // Every page is an object of its own (object 0 is never one) and takes at least a
        // byte of the file.
        limit = std::max(0, pdf_xref_len(ctx, doc) - 1);
        if (doc->file_size > 0)
            limit = std::min<int64_t>(limit, doc->file_size);
    }
    fz_catch(ctx) limit = 0;
    return std::min<int64_t>(limit, std::numeric_limits<int>::max());
}

Geometry PageGeometry(fz_context* ctx, pdf_document* doc, int pageObject) {
    Geometry g;
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        const int degrees = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
        g.rotation = ((degrees / 90) % 4 + 4) % 4;
        fz_rect media = Normalised(pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox))));
        pdf_obj* cropObj = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox));
        fz_rect box = media;
        if (pdf_is_array(ctx, cropObj))
            box = fz_intersect_rect(Normalised(pdf_to_rect(ctx, cropObj)), media);
        if (!Usable(box))
            box = Usable(media) ? media : fz_make_rect(0, 0, 612, 792);
        g.left = box.x0;
        g.right = box.x1;
        g.bottom = box.y0;
        g.top = box.y1;
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) g = Geometry{};
    return g;
}

bool Metadata(fz_context* ctx, pdf_document* doc, std::vector<std::pair<std::string, std::string>>* out) {
    static const char* const keys[] = {"Title",   "Author",   "Subject",      "Keywords",
                                       "Creator", "Producer", "CreationDate", "ModDate"};
    const char* values[8] = {};
    bool ok = false;
    fz_var(ok);
    fz_try(ctx) {
        pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
        for (int i = 0; i < 8; ++i) {
            pdf_obj* value = pdf_dict_gets(ctx, info, keys[i]);
            if (pdf_is_string(ctx, value))
                values[i] = pdf_to_text_string(ctx, value);
        }
        ok = true;
    }
    fz_catch(ctx) ok = false;
    if (!ok)
        return false;
    for (int i = 0; i < 8; ++i)
        if (values[i])
            out->emplace_back(keys[i], values[i]);
    return true;
}

Permissions ReadPermissions(fz_context* ctx, pdf_document* doc) {
    Permissions p;
    if (!doc->crypt)
        return p;
    fz_try(ctx) {
        p.revision = pdf_crypt_revision(ctx, doc->crypt);
        p.bits = static_cast<uint32_t>(pdf_crypt_permissions(ctx, doc->crypt));
        p.encrypted = true;
    }
    fz_catch(ctx) p = Permissions{};
    return p;
}

namespace {

// A page holding an object MuPDF must not be trusted with fails as a damaged page.
void RefuseHostileObjects(fz_context* ctx, pdf_obj* page) {
    if (const char* fault = HostileObject(ctx, page))
        fz_throw(ctx, FZ_ERROR_GENERIC, "a page is not drawn: %s", fault);
}

}  // namespace

fz_display_list* BuildDisplayList(fz_context* ctx, pdf_document* doc, int pageIndex, int pageObject, bool print,
                                  Cookie* cookie) {
    ShownPage shown;
    fz_display_list* list = nullptr;
    fz_device* device = nullptr;
    fz_var(shown);
    fz_var(list);
    fz_var(device);
    fz_try(ctx) {
        LoadShownPage(ctx, doc, pageIndex, pageObject, &shown);
        list = fz_new_display_list(ctx, shown.bounds);
        device = fz_new_list_device(ctx, list);
        RunShownPage(ctx, doc, shown, device, fz_identity, print ? "Print" : "View", &cookie->cookie);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        DropShownPage(ctx, &shown);
    }
    fz_catch(ctx) {
        fz_drop_display_list(ctx, list);
        list = nullptr;
    }
    return list;
}

void DropDisplayList(fz_context* ctx, fz_display_list* list) { fz_drop_display_list(ctx, list); }
fz_display_list* KeepDisplayList(fz_context* ctx, fz_display_list* list) { return fz_keep_display_list(ctx, list); }

namespace {

// RGBA pixels to BGRA in place.
void SwapRedAndBlue(unsigned char* data, int width, int height, std::ptrdiff_t stride) {
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            row[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        }
    }
}

bool IsRgb(fz_context* ctx, fz_colorspace* cs) { return cs && fz_colorspace_type(ctx, cs) == FZ_COLORSPACE_RGB; }

// The colours a page's transparency group blends in: its group's, else the output intent that
// stands for a missing one; null for neither or one that cannot be read.
fz_colorspace* GroupColors(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    fz_colorspace* colorspace = nullptr;
    fz_var(colorspace);
    fz_try(ctx) {
        pdf_obj* cs = pdf_dict_getp(ctx, page, "Group/CS");
        colorspace = cs ? pdf_load_colorspace(ctx, cs) : fz_keep_colorspace(ctx, pdf_document_output_intent(ctx, doc));
    }
    fz_catch(ctx) colorspace = nullptr;
    return colorspace;
}

// Whether a page blends in RGB; false for a group that cannot be read, which costs only speed.
bool GroupIsRgb(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    fz_colorspace* colorspace = GroupColors(ctx, doc, page);
    const bool rgb = IsRgb(ctx, colorspace);
    fz_drop_colorspace(ctx, colorspace);
    return rgb;
}

// Whether any annotation of the page shows: links and popups draw nothing, and MuPDF parses
// every link's destination (a named one through the document's name tree) when it loads a page.
// A page of more annotations than are drawn shows its content alone: MuPDF would load them all,
// and make an appearance for each that has none (200,000 of them take a gigabyte).
bool ShowsAnnotations(fz_context* ctx, pdf_obj* page) {
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    if (pdf_array_len(ctx, annots) > kMaxDrawnAnnotations)
        return false;
    for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
        pdf_obj* subtype = pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(Subtype));
        if (!pdf_name_eq(ctx, subtype, PDF_NAME(Link)) && !pdf_name_eq(ctx, subtype, PDF_NAME(Popup)))
            return true;
    }
    return false;
}

bool BlendsOrMasks(fz_context* ctx, pdf_obj* resources, std::set<int>* seen);

// Whether a dictionary of resources of this kind (forms, patterns, Type 3 fonts) holds content
// that blends or masks.
bool ChildrenBlend(fz_context* ctx, pdf_obj* dict, std::set<int>* seen) {
    for (int i = 0, n = pdf_dict_len(ctx, dict); i < n; ++i) {
        pdf_obj* child = pdf_dict_get_val(ctx, dict, i);
        if (pdf_is_indirect(ctx, child) && !seen->insert(pdf_to_num(ctx, child)).second)
            continue;
        if (pdf_name_eq(ctx, pdf_dict_getp(ctx, child, "Group/S"), PDF_NAME(Transparency)) ||
            BlendsOrMasks(ctx, pdf_dict_get(ctx, child, PDF_NAME(Resources)), seen))
            return true;
    }
    return false;
}

// Whether content under these resources uses a blend mode other than Normal or a soft mask.
bool BlendsOrMasks(fz_context* ctx, pdf_obj* resources, std::set<int>* seen) {
    if (!pdf_is_dict(ctx, resources) || (pdf_is_indirect(ctx, resources) && !seen->insert(pdf_to_num(ctx, resources)).second))
        return false;
    pdf_obj* states = pdf_dict_get(ctx, resources, PDF_NAME(ExtGState));
    for (int i = 0, n = pdf_dict_len(ctx, states); i < n; ++i) {
        pdf_obj* state = pdf_dict_get_val(ctx, states, i);
        pdf_obj* mode = pdf_dict_get(ctx, state, PDF_NAME(BM));
        if (pdf_is_array(ctx, mode))
            mode = pdf_array_get(ctx, mode, 0);
        if (mode && !pdf_name_eq(ctx, mode, PDF_NAME(Normal)) && strcmp(pdf_to_name(ctx, mode), "Compatible") != 0)
            return true;
        pdf_obj* mask = pdf_dict_get(ctx, state, PDF_NAME(SMask));
        if (mask && !pdf_name_eq(ctx, mask, PDF_NAME(None)))
            return true;
    }
    return ChildrenBlend(ctx, pdf_dict_get(ctx, resources, PDF_NAME(XObject)), seen) ||
           ChildrenBlend(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Pattern)), seen) ||
           ChildrenBlend(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Font)), seen);
}

// Whether the page's transparency group blends in colours of its own: any but device RGB, or
// the output intent where the group names none.
bool GroupHasOwnColours(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    pdf_obj* group = pdf_dict_get(ctx, page, PDF_NAME(Group));
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, group, PDF_NAME(S)), PDF_NAME(Transparency)))
        return false;
    pdf_obj* cs = pdf_dict_get(ctx, group, PDF_NAME(CS));
    return cs ? !pdf_name_eq(ctx, cs, PDF_NAME(DeviceRGB)) : pdf_document_output_intent(ctx, doc) != nullptr;
}

// Whether the page's content needs an isolated group of its own: its content blends or masks,
// or the page names a transparency group that blends in colours of its own. Content that does
// neither composites within a device-RGB group as straight onto the page (normal compositing
// is associative), so such a group (on every page groff's PDF writer makes) is left out: it
// costs a page-sized layer cleared and composited again, more than drawing a page of text.
// True where that cannot be read: the group only costs a little speed and rounding.
bool NeedsOwnGroup(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* resources) {
    std::set<int> seen;  // outside fz_try: a throw inside must not skip its destructor
    bool grouped = true;
    fz_var(grouped);
    fz_try(ctx) grouped = GroupHasOwnColours(ctx, doc, page) || BlendsOrMasks(ctx, resources, &seen);
    fz_catch(ctx) grouped = true;
    return grouped;
}

// Whether the page is drawn inside an RGB group: MuPDF's loaded page (for pages that show
// annotations) opens the page's group, the content alone only where it needs one.
bool DrawnInRgbGroup(fz_context* ctx, pdf_document* doc, pdf_obj* page, bool loaded) {
    return GroupIsRgb(ctx, doc, page) &&
           (loaded || NeedsOwnGroup(ctx, doc, page, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources))));
}

// The page's content alone, run as MuPDF runs a loaded page's: in the page's default colour
// spaces, inside an isolated group only where it needs one (above), so that blend modes see a
// transparent backdrop and every other page draws the same pixels as through the loaded page.
void RunContent(fz_context* ctx, pdf_document* doc, pdf_obj* page, fz_device* device, fz_matrix ctm,
                const char* usage, fz_cookie* cookie) {
    fz_rect mediabox;
    fz_matrix pageCtm;
    pdf_page_obj_transform(ctx, page, &mediabox, &pageCtm);
    ctm = fz_concat(pageCtm, ctm);
    pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    fz_default_colorspaces* defaults = nullptr;
    fz_default_colorspaces* pageDefaults = nullptr;
    fz_colorspace* groupColors = nullptr;
    pdf_processor* processor = nullptr;
    const bool grouped = NeedsOwnGroup(ctx, doc, page, resources);
    fz_var(defaults);
    fz_var(pageDefaults);
    fz_var(groupColors);
    fz_var(processor);
    fz_try(ctx) {
        defaults = fz_new_default_colorspaces(ctx);
        if (fz_colorspace* intent = pdf_document_output_intent(ctx, doc))
            fz_set_default_output_intent(ctx, defaults, intent);
        pageDefaults = pdf_update_default_colorspaces(ctx, defaults, resources);
        fz_set_default_colorspaces(ctx, device, pageDefaults);
        if (grouped) {
            groupColors = GroupColors(ctx, doc, page);
            fz_begin_group(ctx, device, fz_transform_rect(mediabox, ctm), groupColors, 1, 0, 0, 1);
        }
        processor = pdf_new_run_processor(ctx, device, ctm, usage, nullptr, pageDefaults, cookie);
        pdf_process_contents(ctx, processor, doc, resources, pdf_dict_get(ctx, page, PDF_NAME(Contents)), cookie);
        pdf_close_processor(ctx, processor);
        if (grouped)
            fz_end_group(ctx, device);
    }
    fz_always(ctx) {
        pdf_drop_processor(ctx, processor);
        fz_drop_colorspace(ctx, groupColors);
        fz_drop_default_colorspaces(ctx, pageDefaults);
        fz_drop_default_colorspaces(ctx, defaults);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// Draws through run, which sends the content to a device under a matrix, scaled from the page
// bounds to width x height into the BGRA buffer, in RGB (then swapped) when rgb is set.
template <typename Run>
void DrawScaled(fz_context* ctx, fz_rect bounds, bool rgb, int width, int height, unsigned char* data,
                std::ptrdiff_t stride, Run run) {
    const float w = bounds.x1 - bounds.x0;
    const float h = bounds.y1 - bounds.y0;
    if (w <= 0 || h <= 0)
        return;
    const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(width / w, height / h));
    fz_pixmap* pixmap = fz_new_pixmap_with_data(ctx, rgb ? fz_device_rgb(ctx) : fz_device_bgr(ctx), width, height,
                                                nullptr, 1, stride, data);
    fz_device* device = nullptr;
    fz_var(device);
    fz_try(ctx) {
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        run(device, ctm);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        if (rgb)
            SwapRedAndBlue(data, width, height, stride);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

bool BlendsInRgb(fz_context* ctx, pdf_document* doc, int pageObject) {
    pdf_obj* page = nullptr;
    bool rgb = false;
    fz_var(page);
    fz_var(rgb);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        rgb = DrawnInRgbGroup(ctx, doc, page, ShowsAnnotations(ctx, page));
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) rgb = false;
    return rgb;
}

namespace {

// The largest image under these resources, forms followed as far as `depth` and each once.
int64_t LargestImageIn(fz_context* ctx, pdf_obj* resources, int depth, std::set<int>* seen) {
    int64_t largest = 0;
    pdf_obj* objects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    for (int i = 0, n = pdf_dict_len(ctx, objects); i < n; ++i) {
        pdf_obj* object = pdf_dict_get_val(ctx, objects, i);
        if (pdf_is_indirect(ctx, object) && !seen->insert(pdf_to_num(ctx, object)).second)
            continue;
        pdf_obj* subtype = pdf_dict_get(ctx, object, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            const int64_t width = std::max(0, pdf_dict_get_int(ctx, object, PDF_NAME(Width)));
            const int64_t height = std::max(0, pdf_dict_get_int(ctx, object, PDF_NAME(Height)));
            largest = std::max(largest, width * height);
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) && depth > 0) {
            largest = std::max(largest, LargestImageIn(ctx, pdf_dict_get(ctx, object, PDF_NAME(Resources)), depth - 1, seen));
        }
    }
    return largest;
}

}  // namespace

int64_t LargestImagePixels(fz_context* ctx, pdf_document* doc, int pageObject) {
    std::set<int> seen;  // outside fz_try: a throw inside must not skip its destructor
    pdf_obj* page = nullptr;
    int64_t largest = 0;
    fz_var(page);
    fz_var(largest);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        largest = LargestImageIn(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), 8, &seen);
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) largest = 0;
    return largest;
}

bool RenderDisplayList(fz_context* ctx, fz_display_list* list, bool rgb, int width, int height, unsigned char* data,
                       std::ptrdiff_t stride, Cookie* cookie) {
    fz_try(ctx) {
        DrawScaled(ctx, fz_bound_display_list(ctx, list), rgb, width, height, data, stride,
                   [&](fz_device* device, fz_matrix ctm) {
                       fz_run_display_list(ctx, list, device, ctm, fz_infinite_rect, &cookie->cookie);
                   });
    }
    fz_catch(ctx) return false;
    return true;
}

void LoadShownPage(fz_context* ctx, pdf_document* doc, int pageIndex, int pageObject, ShownPage* out) {
    out->object = pdf_load_object(ctx, doc, pageObject);
    RefuseHostileObjects(ctx, out->object);
    if (const int annotations = pdf_array_len(ctx, pdf_dict_get(ctx, out->object, PDF_NAME(Annots)));
        annotations > kMaxDrawnAnnotations && TakeLogBudget())
        LOG(WARNING) << "MuPDF (document " << currentDocument << "): a page of " << annotations
                     << " annotations is drawn without them";
    if (ShowsAnnotations(ctx, out->object)) {
        out->page = pdf_load_page(ctx, doc, pageIndex);
        out->bounds = pdf_bound_page(ctx, out->page);
    } else {
        fz_rect mediabox;
        fz_matrix pageCtm;
        pdf_page_obj_transform(ctx, out->object, &mediabox, &pageCtm);
        out->bounds = fz_transform_rect(mediabox, pageCtm);
    }
}

void RunShownPage(fz_context* ctx, pdf_document* doc, const ShownPage& shown, fz_device* device, fz_matrix ctm,
                  const char* usage, fz_cookie* cookie) {
    if (shown.page)
        pdf_run_page_with_usage(ctx, shown.page, device, ctm, usage, cookie);
    else
        RunContent(ctx, doc, shown.object, device, ctm, usage, cookie);
}

void DropShownPage(fz_context* ctx, ShownPage* shown) {
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(shown->page));
    pdf_drop_obj(ctx, shown->object);
    *shown = ShownPage{};
}

bool RenderPage(fz_context* ctx, pdf_document* doc, int pageIndex, int pageObject, bool print, int width, int height,
                unsigned char* data, std::ptrdiff_t stride, Cookie* cookie) {
    ShownPage shown;
    bool ok = false;
    fz_var(shown);
    fz_var(ok);
    fz_try(ctx) {
        LoadShownPage(ctx, doc, pageIndex, pageObject, &shown);
        const bool rgb = DrawnInRgbGroup(ctx, doc, shown.object, shown.page != nullptr);
        DrawScaled(ctx, shown.bounds, rgb, width, height, data, stride, [&](fz_device* device, fz_matrix ctm) {
            RunShownPage(ctx, doc, shown, device, ctm, print ? "Print" : "View", &cookie->cookie);
        });
        ok = true;
    }
    fz_always(ctx) DropShownPage(ctx, &shown);
    fz_catch(ctx) ok = false;
    return ok;
}

Cookie* NewCookie() { return new Cookie; }
void AbortCookie(Cookie* cookie) { cookie->cookie.abort = 1; }
void CancelCookie(Cookie* cookie) {
    cookie->cancelled = true;
    cookie->cookie.abort = 1;
}
bool WasCancelled(const Cookie* cookie) { return cookie->cancelled; }
bool WasTooComplex(const Cookie* cookie) { return cookie->tooComplex; }
void DeleteCookie(Cookie* cookie) { delete cookie; }

bool EnableJournal(fz_context* ctx, pdf_document* doc) {
    fz_try(ctx) pdf_enable_journal(ctx, doc);
    fz_catch(ctx) return false;
    return true;
}

bool RotatePage(fz_context* ctx, pdf_document* doc, int pageObject, int quarterTurns) {
    if (!StartOperation(ctx, doc, "Rotate page"))
        return false;
    pdf_obj* page = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(ok);
    fz_try(ctx) {
        page = pdf_load_object(ctx, doc, pageObject);
        pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), quarterTurns * 90);
        ok = true;
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok;
}

bool DeletePages(fz_context* ctx, pdf_document* doc, const std::vector<int>& descending) {
    if (!StartOperation(ctx, doc, "Delete pages"))
        return false;
    bool ok = false;
    fz_var(ok);
    fz_try(ctx) {
        for (int index : descending)
            pdf_delete_page(ctx, doc, index);
        ok = true;
    }
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok;
}

bool InsertBlankPage(fz_context* ctx, pdf_document* doc, int at, double width, double height, int* pageObject) {
    if (!StartOperation(ctx, doc, "Insert page"))
        return false;
    pdf_obj* resources = nullptr;
    pdf_obj* page = nullptr;
    fz_buffer* contents = nullptr;
    bool ok = false;
    fz_var(resources);
    fz_var(page);
    fz_var(contents);
    fz_var(ok);
    fz_try(ctx) {
        resources = pdf_new_dict(ctx, doc, 1);
        contents = fz_new_buffer(ctx, 1);
        page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, width, height), 0, resources, contents);
        pdf_insert_page(ctx, doc, at, page);
        *pageObject = pdf_to_num(ctx, page);
        ok = true;
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, page);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, resources);
    }
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok;
}

bool ReorderPages(fz_context* ctx, pdf_document* doc, const std::vector<int>& pageObjects) {
    if (!StartOperation(ctx, doc, "Move pages"))
        return false;
    bool ok = false;
    fz_var(ok);
    fz_try(ctx) {
        RebuildFlatTree(ctx, doc, pageObjects);
        ok = true;
    }
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok;
}

namespace {

// Copies one annotation for the new page. Keys that point back into the source's page tree
// are left out (a deep copy would follow them through every page); destinations are mapped
// to the copied pages. Null when the annotation is not carried over.
pdf_obj* CopyAnnotation(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_obj* annot,
                        pdf_obj* newPage, DestinationImport& dests) {
    if (!pdf_is_dict(ctx, annot))
        return nullptr;
    pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
    // Form widgets come with their fields, popups with their markup annotation.
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Widget)) || pdf_name_eq(ctx, subtype, PDF_NAME(Popup)))
        return nullptr;
    pdf_obj* copy = pdf_copy_dict(ctx, annot);
    pdf_obj* action = nullptr;
    pdf_obj* dest = nullptr;
    pdf_obj* grafted = nullptr;
    pdf_obj* result = nullptr;
    fz_var(action);
    fz_var(dest);
    fz_var(grafted);
    fz_var(result);
    fz_try(ctx) {
        pdf_dict_del(ctx, copy, PDF_NAME(P));
        pdf_dict_del(ctx, copy, PDF_NAME(Popup));
        pdf_dict_del(ctx, copy, PDF_NAME(Parent));
        pdf_dict_del(ctx, copy, PDF_NAME(IRT));
        bool keep = true;
        pdf_obj* oldDest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
        if (oldDest) {
            pdf_dict_del(ctx, copy, PDF_NAME(Dest));
            dest = dests.Map(oldDest);
            keep = dest != nullptr;
        }
        pdf_obj* oldAction = pdf_dict_get(ctx, annot, PDF_NAME(A));
        if (pdf_is_dict(ctx, oldAction)) {
            pdf_dict_del(ctx, copy, PDF_NAME(A));
            action = pdf_copy_dict(ctx, oldAction);
            pdf_dict_del(ctx, action, PDF_NAME(Next));
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)) &&
                pdf_dict_get(ctx, action, PDF_NAME(D))) {
                pdf_obj* mapped = dests.Map(pdf_dict_get(ctx, oldAction, PDF_NAME(D)));
                pdf_dict_del(ctx, action, PDF_NAME(D));
                keep = keep && mapped != nullptr;
                grafted = pdf_graft_mapped_object(ctx, map, action);
                if (mapped)
                    pdf_dict_put_drop(ctx, grafted, PDF_NAME(D), mapped);
            } else {
                grafted = pdf_graft_mapped_object(ctx, map, action);
            }
        }
        if (keep) {
            pdf_obj* direct = pdf_graft_mapped_object(ctx, map, copy);
            fz_try(ctx) {
                if (dest)
                    pdf_dict_put(ctx, direct, PDF_NAME(Dest), dest);
                if (grafted)
                    pdf_dict_put(ctx, direct, PDF_NAME(A), grafted);
                pdf_dict_put(ctx, direct, PDF_NAME(P), newPage);
                result = pdf_add_object(ctx, target, direct);
            }
            fz_always(ctx) pdf_drop_obj(ctx, direct);
            fz_catch(ctx) fz_rethrow(ctx);
        }
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, grafted);
        pdf_drop_obj(ctx, dest);
        pdf_drop_obj(ctx, action);
        pdf_drop_obj(ctx, copy);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return result;
}

void CopyAnnotations(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_obj* sourcePage,
                     pdf_obj* newPage, const PageMap& pages, FieldImport* fields, DestinationImport& dests) {
    // A page imported twice in one call keeps its widgets on its first copy only.
    const bool first = pages.at(pdf_to_num(ctx, sourcePage)) == newPage;
    pdf_obj* annots = pdf_dict_get(ctx, sourcePage, PDF_NAME(Annots));
    if (!pdf_is_array(ctx, annots))
        return;
    pdf_obj* copies = pdf_new_array(ctx, target, pdf_array_len(ctx, annots));
    fz_try(ctx) {
        for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
            pdf_obj* annot = pdf_array_get(ctx, annots, i);
            pdf_obj* copy = nullptr;
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget)))
                copy = first ? fields->CopyWidget(annot, newPage) : nullptr;
            else
                copy = CopyAnnotation(ctx, map, target, annot, newPage, dests);
            if (copy)
                pdf_array_push_drop(ctx, copies, copy);
        }
        if (pdf_array_len(ctx, copies) > 0)
            pdf_dict_put(ctx, newPage, PDF_NAME(Annots), copies);
    }
    fz_always(ctx) pdf_drop_obj(ctx, copies);
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

bool ImportPages(fz_context* ctx, pdf_document* target, pdf_document* source, const std::vector<int>& sourceIndexes,
                 int position, std::vector<int>* added, const std::string* mergeTitle) {
    if (!StartOperation(ctx, target, "Import pages"))
        return false;
    pdf_graft_map* map = nullptr;
    PageMap pages;  // the first copy of each source page; links go there
    std::vector<std::pair<pdf_obj*, pdf_obj*>> copied;
    FieldImport fields(ctx, target, pages);
    std::unique_ptr<DestinationImport> dests;
    bool ok = false;
    fz_var(map);
    fz_var(ok);
    fz_try(ctx) {
        const bool firstMerged = mergeTitle && pdf_count_pages(ctx, target) == 0;
        map = pdf_new_graft_map(ctx, target);
        fields.Begin(map);
        dests = std::make_unique<DestinationImport>(ctx, map, target, source, pages);
        int at = position;
        for (int index : sourceIndexes) {
            // Within one document the pages inserted so far push the later ones back.
            const int fromIndex = source == target && index >= position ? index + (at - position) : index;
            pdf_obj* from = pdf_lookup_page_obj(ctx, source, fromIndex);
            pdf_graft_mapped_page(ctx, map, at, source, fromIndex);
            pdf_obj* to = pdf_lookup_page_obj(ctx, target, at++);
            pages.emplace(pdf_to_num(ctx, from), to);
            copied.emplace_back(from, to);
        }
        added->clear();
        for (const auto& pair : copied)
            added->push_back(pdf_to_num(ctx, pair.second));
        for (const auto& pair : copied)
            CopyAnnotations(ctx, map, target, pair.first, pair.second, pages, &fields, *dests);
        fields.Finish(source);
        if (mergeTitle && !copied.empty())
            dests->ImportOutline(*mergeTitle, copied.front().second);
        dests->Finish();
        if (firstMerged)
            CopyDocumentInfo(ctx, map, target, source);
        ok = true;
    }
    fz_always(ctx) {
        dests.reset();
        pdf_drop_graft_map(ctx, map);
    }
    fz_catch(ctx) ok = false;
    EndOperation(ctx, target);
    return ok;
}

int JournalPosition(fz_context* ctx, pdf_document* doc) {
    int position = -1;
    int steps = 0;
    fz_var(position);
    fz_try(ctx) position = pdf_undoredo_state(ctx, doc, &steps);
    fz_catch(ctx) position = -1;
    return position;
}

bool Undo(fz_context* ctx, pdf_document* doc) {
    fz_try(ctx) pdf_undo(ctx, doc);
    fz_catch(ctx) return false;
    return true;
}

bool Redo(fz_context* ctx, pdf_document* doc) {
    fz_try(ctx) pdf_redo(ctx, doc);
    fz_catch(ctx) return false;
    return true;
}

bool Write(fz_context* ctx, pdf_document* doc, Encryption encryption, WriteFn write, void* state) {
    const pdf_write_options opts = WriteOptions(encryption);
    ScratchEdits edits(ctx, doc);
    LeaveOutDeadPages(ctx, doc, edits);
    return WriteFinal(ctx, doc, opts, write, state);
}

bool WritePages(fz_context* ctx, pdf_document* doc, const std::vector<int>& pageIndexes, WriteFn write, void* state) {
    // Rearranged inside one journal operation that is taken back at once, so the encryption
    // of the document is written unchanged.
    const int before = JournalPosition(ctx, doc);
    if (!StartOperation(ctx, doc, "Save pages"))
        return false;
    std::vector<pdf_obj*> leaves;
    std::unordered_set<int> used;
    bool arranged = false;
    fz_var(arranged);
    fz_try(ctx) {
        for (int index : pageIndexes) {
            pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
            OwnInheritedAttributes(ctx, page);
            if (used.insert(pdf_to_num(ctx, page)).second) {
                leaves.push_back(pdf_keep_obj(ctx, page));
            } else {
                pdf_obj* copy = pdf_copy_dict(ctx, page);
                fz_try(ctx) leaves.push_back(pdf_add_object(ctx, doc, copy));
                fz_always(ctx) pdf_drop_obj(ctx, copy);
                fz_catch(ctx) fz_rethrow(ctx);
            }
        }
        RebuildFlatTree(ctx, doc, leaves);
        arranged = true;
    }
    fz_catch(ctx) arranged = false;
    for (pdf_obj* leaf : leaves)
        pdf_drop_obj(ctx, leaf);
    EndOperation(ctx, doc);
    bool ok = false;
    if (arranged) {
        const pdf_write_options opts = WriteOptions(Encryption::Keep);
        ScratchEdits edits(ctx, doc);
        LeaveOutDeadPages(ctx, doc, edits);
        ok = WriteFinal(ctx, doc, opts, write, state);
    }
    // MuPDF drops an operation that changed nothing, so only a recorded one is taken back.
    if (JournalPosition(ctx, doc) > before && !Undo(ctx, doc))
        return false;
    return ok;
}

}  // namespace Zarvel::PDF::Core::Mu

// Every run of PDF content through a device, MuPDF's own included (pages, annotations,
// patterns, glyphs), comes here: one with a cookie is bounded in the forms it runs.
extern "C" pdf_processor* __wrap_pdf_new_run_processor(fz_context* ctx, fz_device* dev, fz_matrix ctm,
                                                       const char* usage, pdf_gstate* gstate,
                                                       fz_default_colorspaces* defaults, fz_cookie* cookie) {
    using namespace Zarvel::PDF::Core::Mu;
    pdf_processor* processor = __real_pdf_new_run_processor(ctx, dev, ctm, usage, gstate, defaults, cookie);
    if (cookie) {
        runForm = processor->op_Do_form;
        dropRun = processor->drop_processor;
        boundedRuns.emplace_back(processor, reinterpret_cast<Cookie*>(cookie));
        processor->op_Do_form = BoundedForm;
        processor->drop_processor = DropBoundedRun;
    }
    return processor;
}
