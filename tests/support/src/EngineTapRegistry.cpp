/*
 * Wraps a real document registry so that a test can see which calls reach the engine and make
 * chosen ones fail. The registry and the controller and undo wrappers it hands out share one
 * Recorder, so their calls end up in a single ordered log. A logged call goes to Recorder::Call
 * first, which writes the line and may throw or refuse, and then on to the real object. Answers of
 * background saves travel back through the same Recorder, which can hold them until
 * HoldSaveAnswers(false). Failures and refusals have to be set before the call they are meant for.
 */
#include "TestSupport/EngineTapRegistry.h"

#include <Pagiron/IDocumentController.h>
#include <Pagiron/IUndoRedoController.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Zarvel::Test {

using namespace PDF;

// The state shared by the registry and its wrappers, with one mutex over all of it. Wrappers own
// it through a shared_ptr, so a controller that outlives the registry can still record.
class EngineTapRegistry::Recorder {
public:
    // Records the call; throws when a failure was injected for its name, and answers false
    // when a refusal was.
    bool Call(const std::string& name, const std::string& details = {}) {
        // Held over both the log and the injections, because TakeOne changes the sets without
        // locking anything itself.
        std::lock_guard<std::mutex> lock(mutex);
        // Logged before the injections are looked at, so a call that fails or is refused still
        // counts. Name "SaveAs" with details "7 /tmp/a.pdf" becomes "SaveAs 7 /tmp/a.pdf".
        calls.push_back(details.empty() ? name : name + " " + details);
        // Failures go first: with both kinds set for one name, this call throws and the refusal
        // stays for the next call.
        if (TakeOne(failing, name))
            throw std::runtime_error("injected failure: " + name);
        return !TakeOne(refusing, name);
    }

    // Each injection serves one call.
    static bool TakeOne(std::multiset<std::string>& names, const std::string& name) {
        const auto found = names.find(name);
        if (found == names.end())
            return false;
        // Erasing by iterator removes a single entry, while erasing by name would remove all equal
        // ones. Two FailNext("Save") therefore fail two saves.
        names.erase(found);
        return true;
    }

    // An answer of a background save, delivered now or, while answers are held, when they are
    // let go; on the GUI thread either way.
    void Answer(std::function<void()> answer) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Tested and queued under one lock, so an answer cannot slip into the queue after
            // HoldSaveAnswers(false) has emptied it.
            if (holdingAnswers) {
                heldAnswers.push_back(std::move(answer));
                return;
            }
        }
        // Run with the mutex released: the answer may call a wrapper, whose Call would lock the
        // same non-recursive mutex again.
        answer();
    }

    mutable std::mutex mutex;
    std::vector<std::string> calls;
    std::multiset<std::string> failing;
    std::multiset<std::string> refusing;
    bool holdingAnswers = false;
    std::vector<std::function<void()>> heldAnswers;
};

namespace {

// Puts commas without spaces between the values, so a list stays one word of the log line: {3, 5,
// 8} gives "3,5,8" and an empty list gives "".
template <typename List>
std::string Joined(const List& values) {
    std::ostringstream text;
    for (auto value = values.begin(); value != values.end(); ++value)
        text << (value == values.begin() ? "" : ",") << *value;
    return text.str();
}

// Records the calls made to one document's controller, the document's id first.
class DocumentCalls {
protected:
    DocumentCalls(std::shared_ptr<EngineTapRegistry::Recorder> recorder_, long long id)
        : recorder(std::move(recorder_)), document(std::to_string(id)) {}

    // Const so that const queries such as CanUndo can be logged too. The id follows the name, as
    // in "DeletePages 7 0,2", which lets Count("DeletePages 7") pick out one document.
    bool Call(const std::string& name, const std::string& details = {}) const {
        return recorder->Call(name, document + (details.empty() ? "" : " " + details));
    }
    const std::shared_ptr<EngineTapRegistry::Recorder>& Records() const { return recorder; }

private:
    std::shared_ptr<EngineTapRegistry::Recorder> recorder;
    std::string document;
};

// Logs each call and forwards it to the real controller. Methods that join Call with && or ?:
// honour a refusal. Those that use a comma or a separate statement drop Call's answer, so a
// refusal is used up there without stopping the call, while an injected failure still throws
// before the real controller is reached.
class TapController final : public IDocumentController, private DocumentCalls {
public:
    TapController(std::shared_ptr<EngineTapRegistry::Recorder> recorder, std::shared_ptr<IDocumentController> real_,
                  long long id)
        : DocumentCalls(std::move(recorder), id), real(std::move(real_)) {}

    // The && stops a refused save here: the caller gets false and the real document is not
    // touched.
    bool Save() override { return Call("Save") && real->Save(); }
    bool SaveAs(const ioPath& path) override { return Call("SaveAs", path.utf8string()) && real->SaveAs(path); }
    bool SaveCopy(const ioPath& path) override { return Call("SaveCopy", path.utf8string()) && real->SaveCopy(path); }
    bool SaveDecryptedCopy(const ioPath& path) override {
        return Call("SaveDecryptedCopy", path.utf8string()) && real->SaveDecryptedCopy(path);
    }
    // Recorded as the Save, Save As or SaveCopy it is.
    bool SaveInBackground(const ioPath& path, SavedCallback saved) override {
        // An empty path is logged as a plain Save, any other as SaveAs. A refusal returns before
        // the callback is passed on, so `saved` is never called for it.
        if (!(path.empty() ? Call("Save") : Call("SaveAs", path.utf8string())))
            return false;
        return real->SaveInBackground(path, Held(std::move(saved)));
    }
    bool SaveCopyInBackground(const ioPath& path, SavedCallback saved) override {
        return Call("SaveCopy", path.utf8string()) && real->SaveCopyInBackground(path, Held(std::move(saved)));
    }
    // The answer waits while the recorder holds answers.
    SavedCallback Held(SavedCallback saved) {
        // Weak, so that a save still running does not keep the recorder alive.
        std::weak_ptr<EngineTapRegistry::Recorder> records = Records();
        return [records, saved = std::move(saved)](bool ok, const std::string& problem) {
            // The lock keeps the recorder alive while Answer runs. The inner lambda copies
            // `problem`, since a held answer may run long after the referenced string is gone.
            // Without a recorder there is nothing to hold the answer, and it is delivered at once.
            if (auto recorder = records.lock())
                recorder->Answer([saved, ok, problem] { saved(ok, problem); });
            else
                saved(ok, problem);
        };
    }
    void RotatePage(int index, Rotation rotation) override {
        Call("RotatePage", std::to_string(index) + " " + std::to_string(static_cast<int>(rotation)));
        real->RotatePage(index, rotation);
    }
    bool DeletePages(const std::vector<int>& indexes) override {
        return Call("DeletePages", Joined(indexes)) && real->DeletePages(indexes);
    }
    void InsertBlankPage(int index, const QSizeF& points) override {
        // The page size is left out of the log; only the document and the index appear.
        Call("InsertBlankPage", std::to_string(index));
        real->InsertBlankPage(index, points);
    }
    void MovePages(const std::vector<unsigned>& indexes, int destination) override {
        Call("MovePages", Joined(indexes) + " " + std::to_string(destination));
        real->MovePages(indexes, destination);
    }
    bool SavePages(const std::vector<unsigned>& indexes, const ioPath& path) override {
        return Call("SavePages", Joined(indexes) + " " + path.utf8string()) && real->SavePages(indexes, path);
    }
    void FinishMerge() override { Call("FinishMerge"), real->FinishMerge(); }
    bool AddImage(int page, std::unique_ptr<IBitmap> bitmap, const TransformMatrix& matrix) override {
        return Call("AddImage", std::to_string(page)) && real->AddImage(page, std::move(bitmap), matrix);
    }
    void RemoveImageObject(int page, const QPointF& point) override {
        Call("RemoveImageObject", std::to_string(page));
        real->RemoveImageObject(page, point);
    }
    int AddText(int page, const ITextModel& model) override {
        // A refusal gives 0 without calling the real controller.
        return Call("AddText", std::to_string(page)) ? real->AddText(page, model) : 0;
    }
    bool RemoveTextObject(int page, const ITextModel& model, const Box& bounds, const std::wstring& text) override {
        return Call("RemoveTextObject", std::to_string(page)) && real->RemoveTextObject(page, model, bounds, text);
    }
    bool AddAnnotation(int page, uint32_t type, const AnnotationProperties& properties) override {
        return Call("AddAnnotation", std::to_string(page) + " " + std::to_string(type)) &&
               real->AddAnnotation(page, type, properties);
    }
    bool FocusFormField(int page, const QPointF& point, KeyModifiers modifiers) override {
        // The comma runs Call first and drops its bool, so the returned value is the real
        // controller's own.
        return Call("FocusFormField", std::to_string(page)), real->FocusFormField(page, point, modifiers);
    }
    bool FormFieldKey(int key, KeyModifiers modifiers, bool pressed) override {
        return Call("FormFieldKey"), real->FormFieldKey(key, modifiers, pressed);
    }
    bool FormFieldChar(char16_t character, KeyModifiers modifiers) override {
        return Call("FormFieldChar"), real->FormFieldChar(character, modifiers);
    }
    void FormFieldPaste(const std::wstring& text) override { Call("FormFieldPaste"), real->FormFieldPaste(text); }
    void FormFieldCut() override { Call("FormFieldCut"), real->FormFieldCut(); }
    std::optional<int> GetFocusedFormFieldPage() const override {
        return Call("GetFocusedFormFieldPage"), real->GetFocusedFormFieldPage();
    }
    void CommitFormField() override { Call("CommitFormField"), real->CommitFormField(); }
    std::vector<std::wstring> GetFormFieldOptions(int* chosen) const override {
        return Call("GetFormFieldOptions"), real->GetFormFieldOptions(chosen);
    }
    bool ChooseFormFieldOption(int index) override {
        return Call("ChooseFormFieldOption"), real->ChooseFormFieldOption(index);
    }

private:
    std::shared_ptr<IDocumentController> real;
};

// Logs each undo call and forwards it whatever Call answers, so only an injected failure, which
// throws, keeps a call from the real controller. Queries such as CanUndo leave lines in the log as
// well.
class TapUndoRedo final : public IUndoRedoController, private DocumentCalls {
public:
    TapUndoRedo(std::shared_ptr<EngineTapRegistry::Recorder> recorder, std::shared_ptr<IUndoRedoController> real_,
                long long id)
        : DocumentCalls(std::move(recorder), id), real(std::move(real_)) {}

    // The observer itself is registered with the real controller, so its notifications do not pass
    // through this wrapper or the log.
    void AddObserver(IUndoRedoObserver* observer) override { Call("AddObserver"), real->AddObserver(observer); }
    void RemoveObserver(IUndoRedoObserver* observer) override {
        Call("RemoveObserver"), real->RemoveObserver(observer);
    }
    bool CanUndo() const override { return Call("CanUndo"), real->CanUndo(); }
    bool CanRedo() const override { return Call("CanRedo"), real->CanRedo(); }
    void Undo() override { Call("Undo"), real->Undo(); }
    void Redo() override { Call("Redo"), real->Redo(); }
    void BeginBlock() override { Call("BeginBlock"), real->BeginBlock(); }
    void EndBlock(bool keep) override { Call("EndBlock", keep ? "keep" : "discard"), real->EndBlock(keep); }
    bool IsBlocked() const override { return Call("IsBlocked"), real->IsBlocked(); }
    uint64_t HistoryMark() const override { return Call("HistoryMark"), real->HistoryMark(); }

private:
    std::shared_ptr<IUndoRedoController> real;
};

}  // namespace

EngineTapRegistry::EngineTapRegistry(std::shared_ptr<IDocumentRegistry> real_)
    : real(std::move(real_)), recorder(std::make_shared<Recorder>()) {}

EngineTapRegistry::~EngineTapRegistry() = default;

// Returns a copy made under the lock, which later calls cannot change while a test reads it.
std::vector<std::string> EngineTapRegistry::Calls() const {
    std::lock_guard<std::mutex> lock(recorder->mutex);
    return recorder->calls;
}

// Counts lines that equal `call` or go on after it with a space. "Save" matches "Save 7" but not
// "SaveAs 7 /tmp/a.pdf", and "Save 7" does not match "Save 70".
int EngineTapRegistry::Count(const std::string& call) const {
    std::lock_guard<std::mutex> lock(recorder->mutex);
    const auto& calls = recorder->calls;
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& line) {
        return line == call || line.rfind(call + " ", 0) == 0;
    }));
}

// Empties only the log; pending failures, refusals and held answers stay.
void EngineTapRegistry::ClearCalls() {
    std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->calls.clear();
}

// Takes the bare name, such as "Save", since Call compares it without the details; "Save 7" would
// match nothing. It hits the next call of that name on any document and waits until one comes.
void EngineTapRegistry::FailNext(const std::string& name) {
    std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->failing.insert(name);
}

void EngineTapRegistry::HoldSaveAnswers(bool hold) {
    std::vector<std::function<void()>> answers;
    {
        std::lock_guard<std::mutex> lock(recorder->mutex);
        recorder->holdingAnswers = hold;
        // Swapped out under the lock and run after it is released, in the order they arrived and
        // on the calling thread. An answer can thus call back into the wrappers without a
        // deadlock.
        if (!hold)
            answers.swap(recorder->heldAnswers);
    }
    for (const auto& answer : answers)
        answer();
}

int EngineTapRegistry::HeldSaveAnswers() const {
    std::lock_guard<std::mutex> lock(recorder->mutex);
    return static_cast<int>(recorder->heldAnswers.size());
}

// Shows only in methods that use Call's answer, such as Save or ImportPages. Undo or Open would
// use the refusal up and go ahead.
void EngineTapRegistry::RefuseNext(const std::string& name) {
    std::lock_guard<std::mutex> lock(recorder->mutex);
    recorder->refusing.insert(name);
}

// Makes the tap on first use and returns the same one for that id afterwards. The view is taken
// from the real registry directly, so this leaves no GetView line in the log.
EngineTap& EngineTapRegistry::Tap(long long id) {
    std::unique_ptr<EngineTap>& tap = taps[id];
    if (!tap)
        tap = std::make_unique<EngineTap>(real->GetView(id));
    return *tap;
}

std::pair<long long, bool> EngineTapRegistry::Open(const ioPath& path, const std::string& password) {
    recorder->Call("Open", path.utf8string() + " with a password");  // the password stays out of the log
    // Call's answer is not used here: an injected failure throws before the real registry is
    // reached, but a refusal has no effect.
    return real->Open(path, password);
}

std::pair<long long, bool> EngineTapRegistry::Open(const ioPath& path) {
    recorder->Call("Open", path.utf8string());
    return real->Open(path);
}

int EngineTapRegistry::OpenInBackground(const ioPath& path, const std::string& password, OpenedCallback opened) {
    // Logged as the plain road's Open with a password, which the tests count.
    recorder->Call("Open", path.utf8string() + " with a password");
    // The callback goes to the real registry as it is; HoldSaveAnswers holds only the answers of
    // saves.
    return real->OpenInBackground(path, password, std::move(opened));
}

// Forwarded without a log line, so it can be neither counted nor made to fail.
void EngineTapRegistry::CancelOpen(int ticket) { real->CancelOpen(ticket); }

long long EngineTapRegistry::Create() {
    recorder->Call("Create");
    return real->Create();
}

void EngineTapRegistry::Close(long long id) {
    recorder->Call("Close", std::to_string(id));
    real->Close(id);
}

std::shared_ptr<IDocumentView> EngineTapRegistry::GetView(long long id) {
    recorder->Call("GetView", std::to_string(id));
    // The view comes from the tap, so callers of GetView and tests using Tap(id) share one
    // EngineTap.
    return Tap(id).View();
}

std::shared_ptr<IDocumentController> EngineTapRegistry::GetController(long long id) {
    recorder->Call("GetController", std::to_string(id));
    // Each call builds a new wrapper, so two results for one id are different pointers, though
    // both log to the same recorder.
    return std::make_shared<TapController>(recorder, real->GetController(id), id);
}

std::shared_ptr<IUndoRedoController> EngineTapRegistry::GetUndoRedoController(long long id) {
    recorder->Call("GetUndoRedoController", std::to_string(id));
    return std::make_shared<TapUndoRedo>(recorder, real->GetUndoRedoController(id), id);
}

bool EngineTapRegistry::ImportPages(long long source, long long target, const std::vector<uint32_t>& indexes,
                                    uint32_t position) {
    // Source, target, pages and position in that order: importing pages {0, 2} of document 3 into
    // 4 at 1 logs "ImportPages 3 4 0,2 1". A refusal returns false and leaves the target as it
    // was.
    return recorder->Call("ImportPages", std::to_string(source) + " " + std::to_string(target) + " " +
                                             Joined(indexes) + " " + std::to_string(position)) &&
           real->ImportPages(source, target, indexes, position);
}

bool EngineTapRegistry::ImportAllPages(long long source, long long target, uint32_t position) {
    return recorder->Call("ImportAllPages",
                          std::to_string(source) + " " + std::to_string(target) + " " + std::to_string(position)) &&
           real->ImportAllPages(source, target, position);
}

bool EngineTapRegistry::AppendToMerge(long long source, long long target, const std::string& title) {
    // The title comes last because it may contain spaces, and so cannot blur the two ids before
    // it.
    return recorder->Call("AppendToMerge", std::to_string(source) + " " + std::to_string(target) + " " + title) &&
           real->AppendToMerge(source, target, title);
}

}  // namespace Zarvel::Test
