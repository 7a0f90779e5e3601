#pragma once

#include <Pagiron/ImageLimits.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/Types.h>

#include <memory>

namespace Zarvel::PDF::Core {

struct RegistryOptions {
    // Render threads shared by all documents; 0 means cores - 1, at least 1.
    unsigned renderThreads = 0;
    // What an image file may hold to open (the same rule as conversion's, unless a test narrows it).
    ImageLimits imageLimits;
};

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
