#pragma once

#include <Foundation/WorkFolder.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>

#include <cstdlib>
#include <memory>

// The document one run of a benchmark child measures: opened from path in a registry of its own
// that draws on `threads` threads. View() is null when the file did not open. An edited
// document has its last page turned a quarter: it is no longer what its file holds, so every
// page is drawn on the engine's shared context, under MuPDF's process-wide locks. The run's work
// folder (the document's private copy) goes once the registry has, as when the program quits.
class ChildDocument {
public:
    ChildDocument(const char* path, const char* threads, bool edited = false) : registry(nullptr, Options(threads)) {
        const long long id = registry.Open(path).first;
        if (id < 0)
            return;
        view = registry.GetView(id);
        if (edited && view->GetPageCount() > 0)
            registry.GetController(id)->RotatePage(view->GetPageCount() - 1, Zarvel::PDF::Rotation90);
    }
    const std::shared_ptr<Zarvel::PDF::IDocumentView>& View() const { return view; }

private:
    static Zarvel::PDF::Core::RegistryOptions Options(const char* threads) {
        Zarvel::PDF::Core::RegistryOptions options;
        options.renderThreads = static_cast<unsigned>(std::atoi(threads));
        return options;
    }

    struct RunFolderRemoval {
        ~RunFolderRemoval() { Zarvel::Core::RemoveRunWorkFolder(); }
    } runFolderRemoval;
    Zarvel::PDF::Core::DocumentRegistry registry;
    std::shared_ptr<Zarvel::PDF::IDocumentView> view;
};
