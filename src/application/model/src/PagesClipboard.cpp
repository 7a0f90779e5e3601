/*
 * Holds copied pages in a document of its own in the registry; a negative id means there is none.
 * SetPages closes the previous document, creates a new one and imports the pages into it, and
 * signals both the emptying and the outcome. The destructor closes the document that is left.
 */
#include <Foliandra/Model/PagesClipboard.h>

#include <Pagiron/IDocumentRegistry.h>

#include <glog/logging.h>

#include <exception>

namespace Zarvel::PDF {

PagesClipboard::PagesClipboard(std::shared_ptr<IDocumentRegistry> registry, QObject* parent)
    : QObject(parent), documentRegistry(std::move(registry)) {}

PagesClipboard::~PagesClipboard() {
    if (clipboardDocumentId >= 0)
        documentRegistry->Close(clipboardDocumentId);
    clipboardDocumentId = -1;
    emit EmptyChanged();
}

void PagesClipboard::SetPages(long long sourceDocumentId, const std::vector<uint32_t>& pages) {
    if (clipboardDocumentId >= 0)
        documentRegistry->Close(clipboardDocumentId);
    clipboardDocumentId = -1;
    emit EmptyChanged();
    clipboardDocumentId = documentRegistry->Create();
    bool copied = false;
    // An exception leaves `copied` false, so it ends the same way as a copy the engine refused.
    try {
        copied = documentRegistry->ImportPages(sourceDocumentId, clipboardDocumentId, pages, 0);
    } catch (const std::exception& e) {
        LOG(WARNING) << "Copying pages failed: " << e.what();
    }
    // Pages the engine could not copy leave the clipboard empty rather than holding half of them.
    if (!copied && clipboardDocumentId >= 0) {
        documentRegistry->Close(clipboardDocumentId);
        clipboardDocumentId = -1;
    }
    emit EmptyChanged();
}

}  // namespace Zarvel::PDF
