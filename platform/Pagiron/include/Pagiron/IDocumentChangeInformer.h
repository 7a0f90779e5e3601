#pragma once

#include <Pagiron/Types.h>

#include <QImage>

#include <memory>
#include <vector>

namespace Zarvel::PDF {

class ITextObject;

// Receives a document's change reports and asynchronous answers, always on the GUI thread.
class IDocumentChangeInformer {
public:
    virtual ~IDocumentChangeInformer() = default;
    virtual void OnPageAdded(unsigned index) = 0;
    virtual void OnPageContentChanged(unsigned index) = 0;
    virtual void OnPageRotated(unsigned index, Rotation rotation) = 0;
    // Pages a up to b (exclusive) changed.
    virtual void OnPagesContentChanged(unsigned a, unsigned b) = 0;
    // Indexes highest first.
    virtual void OnPagesDeleted(const std::vector<unsigned>& indexes) = 0;
    virtual void OnFormChanged() = 0;
    virtual void OnSearchedDataFound(long long searchId, unsigned page,
                                     const std::vector<SearchResultInfo>& results,
                                     const std::shared_ptr<ITextObject>& text) = 0;
    virtual void OnPageInfoUpdated(unsigned index) = 0;
    virtual void OnPageImageRendered(unsigned index, ViewType type, const QImage& image) = 0;
};

}  // namespace Zarvel::PDF
