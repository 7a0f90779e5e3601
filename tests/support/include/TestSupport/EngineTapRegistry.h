#pragma once

#include <TestSupport/EngineTap.h>

#include <Pagiron/IDocumentRegistry.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zarvel::Test {

// A forwarding wrapper around a real registry. It records the registry's calls and those of
// the controllers it hands out ("Open /path", "Open /path with a password", "Create",
// "Close 3", "GetView 3", "DeletePages 3 2,4", "Undo 3", …), hands out each document's view
// through an EngineTap (Tap(id)), and, for tests that inject a failure, makes a named call
// throw or answer its failure.
class EngineTapRegistry final : public PDF::IDocumentRegistry {
public:
    explicit EngineTapRegistry(std::shared_ptr<PDF::IDocumentRegistry> real);
    ~EngineTapRegistry() override;

    std::vector<std::string> Calls() const;
    // Calls whose line is exactly this text or starts with it and a space.
    int Count(const std::string& call) const;
    void ClearCalls();
    // The next call of that name (the first word of its log line) throws std::runtime_error
    // "injected failure: NAME" after it was recorded, without reaching the real registry.
    void FailNext(const std::string& name);
    // The next call of that name answers its failure (false; 0 for AddText) after it was
    // recorded, without reaching the real engine: Save, SaveAs, SaveCopy, SaveDecryptedCopy,
    // SavePages, AddText, AddImage, AddAnnotation, DeletePages, ImportPages, ImportAllPages,
    // AppendToMerge.
    void RefuseNext(const std::string& name);
    // While held, the answers of background saves wait (the engine has written, or failed),
    // and come when they are let go; HeldSaveAnswers counts those waiting.
    void HoldSaveAnswers(bool hold);
    int HeldSaveAnswers() const;
    // The tap of an open document's view; made at the first GetView of that id.
    EngineTap& Tap(long long id);

    std::pair<long long, bool> Open(const ioPath& path, const std::string& password) override;
    std::pair<long long, bool> Open(const ioPath& path) override;
    // The real registry's road: files are read on its thread, as in the program.
    int OpenInBackground(const ioPath& path, const std::string& password, OpenedCallback opened) override;
    void CancelOpen(int ticket) override;
    long long Create() override;
    void Close(long long id) override;
    std::shared_ptr<PDF::IDocumentView> GetView(long long id) override;
    std::shared_ptr<PDF::IDocumentController> GetController(long long id) override;
    std::shared_ptr<PDF::IUndoRedoController> GetUndoRedoController(long long id) override;
    bool ImportPages(long long source, long long target, const std::vector<uint32_t>& indexes,
                     uint32_t position) override;
    bool ImportAllPages(long long source, long long target, uint32_t position) override;
    bool AppendToMerge(long long source, long long target, const std::string& title) override;
    PDF::ImageLimits GetImageLimits() const override { return real->GetImageLimits(); }

    // Shared with the controllers handed out; defined in the source.
    class Recorder;

private:
    std::shared_ptr<PDF::IDocumentRegistry> real;
    std::shared_ptr<Recorder> recorder;
    std::map<long long, std::unique_ptr<EngineTap>> taps;
};

}  // namespace Zarvel::Test
