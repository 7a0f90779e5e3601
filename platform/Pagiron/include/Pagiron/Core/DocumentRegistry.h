#pragma once

#include <Pagiron/ImageLimits.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/Types.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace Zarvel::PDF::Core {

struct RegistryOptions {
    // Render threads shared by all documents; 0 means cores - 1, at least 1.
    unsigned renderThreads = 0;
    // What an image file may hold to open (the same rule as conversion's, unless a test narrows it).
    ImageLimits imageLimits;
    // A PDF file up to this size is read from a private copy in the run's working folder, so
    // another program's rewrite of it in place leaves the document whole (SourceFile.h).
    std::uint64_t privateCopyLimit = std::uint64_t(512) << 20;
};

namespace Testing {
// Runs in every read of a file, once the file is open and before its pages are read, on the
// thread that reads it; null turns it off.
void OnRead(std::function<void()> hook);
}  // namespace Testing

// The engine over MuPDF. Made on the GUI thread; destroying it closes every document.
class DocumentRegistry : public IDocumentRegistry {
public:
    explicit DocumentRegistry(std::shared_ptr<IFontProviderFactory> fontProviderFactory,
                              RegistryOptions options = {});
    ~DocumentRegistry() override;
    DocumentRegistry(const DocumentRegistry&) = delete;
    DocumentRegistry& operator=(const DocumentRegistry&) = delete;

    std::pair<long long, bool> Open(const ioPath& path, const std::string& password) override;
    std::pair<long long, bool> Open(const ioPath& path) override;
    // The file is read, and its pages found, on a thread of its own.
    int OpenInBackground(const ioPath& path, const std::string& password, OpenedCallback opened) override;
    void CancelOpen(int ticket) override;
    ImageLimits GetImageLimits() const override;
    long long Create() override;
    void Close(long long id) override;
    std::shared_ptr<IDocumentView> GetView(long long id) override;
    std::shared_ptr<IDocumentController> GetController(long long id) override;
    std::shared_ptr<IUndoRedoController> GetUndoRedoController(long long id) override;
    bool ImportPages(long long source, long long target, const std::vector<uint32_t>& indexes,
                     uint32_t position) override;
    bool ImportAllPages(long long source, long long target, uint32_t position) override;
    bool AppendToMerge(long long source, long long target, const std::string& title) override;

    unsigned RenderThreadCount() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::Core
