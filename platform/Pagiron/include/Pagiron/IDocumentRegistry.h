#pragma once

#include <Foundation/ioPath.h>
#include <Pagiron/FileIdentity.h>
#include <Pagiron/ImageLimits.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zarvel::PDF {

class IDocumentController;
class IDocumentView;
class IUndoRedoController;

// The open documents, by id. Every call comes from the GUI thread.
class IDocumentRegistry {
public:
    virtual ~IDocumentRegistry() = default;

    // (id, false) on success; (-1, true) when the password does not authenticate; (-1, false)
    // when the file cannot be opened. PDF files and PNG, JPEG, BMP and TIFF images open.
    virtual std::pair<long long, bool> Open(const ioPath& path, const std::string& password) = 0;
    virtual std::pair<long long, bool> Open(const ioPath& path) = 0;

    // How an open in the background ended: the new document's id, or why there is none.
    struct OpenOutcome {
        long long id = -1;
        bool needsPassword = false;
        bool tooLarge = false;  // an image beyond the limits every road shares (ImageLimits)
        FileProblem problem = FileProblem::None;  // the file itself could not be read
    };
    using OpenedCallback = std::function<void(const OpenOutcome&)>;
    // Open for a file that may take long to read: the file and its pages are read apart from
    // the GUI thread, which stays free meanwhile. `opened` runs later on the GUI thread, never
    // inside this call and never once CancelOpen took the ticket back. Returns the ticket.
    // Here: Open itself, run from the event loop; callers cancel what is pending before
    // letting go of the registry.
    virtual int OpenInBackground(const ioPath& path, const std::string& password, OpenedCallback opened);
    virtual void CancelOpen(int ticket);
    // What an image file may hold to open here; the shared rule unless the engine narrows it.
    virtual ImageLimits GetImageLimits() const { return {}; }
    // An empty PDF without a file.
    virtual long long Create() = 0;
    virtual void Close(long long id) = 0;

    // Never null; inert for an unknown or closed id.
    virtual std::shared_ptr<IDocumentView> GetView(long long id) = 0;
    virtual std::shared_ptr<IDocumentController> GetController(long long id) = 0;
    virtual std::shared_ptr<IUndoRedoController> GetUndoRedoController(long long id) = 0;

    // Deep copies of source pages (duplicates kept) inserted at position, without reports.
    // Throw std::invalid_argument or std::out_of_range before changing anything; false when the
    // engine could not copy the pages, which leaves the target as it was.
    virtual bool ImportPages(long long source, long long target, const std::vector<uint32_t>& indexes,
                             uint32_t position) = 0;
    virtual bool ImportAllPages(long long source, long long target, uint32_t position) = 0;
    // ImportAllPages at the end of target, for a merge: the source's outline comes along as one
    // top entry named `title` holding its entries, and the first document merged gives the target
    // its document information. No plain form: a wrapper that left it out would merge without
    // them.
    virtual bool AppendToMerge(long long source, long long target, const std::string& title) = 0;
};

}  // namespace Zarvel::PDF
