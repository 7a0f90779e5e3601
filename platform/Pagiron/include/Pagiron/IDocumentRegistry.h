#pragma once

#include <Foundation/ioPath.h>

#include <cstdint>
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
};

}  // namespace Zarvel::PDF
