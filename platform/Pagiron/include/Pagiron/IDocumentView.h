#pragma once

#include <Foundation/ioPath.h>
#include <Pagiron/FileIdentity.h>

#include <map>
#include <memory>
#include <string>

namespace Zarvel::PDF {

class IDocumentChangeInformer;
class IPageView;

// Read access to one open document.
class IDocumentView {
public:
    virtual ~IDocumentView() = default;

    // Several informers may listen; none is called after its removal returns.
    virtual void AddChangeInformer(IDocumentChangeInformer* informer) = 0;
    virtual void RemoveChangeInformer(IDocumentChangeInformer* informer) = 0;

    virtual int GetPageCount() const = 0;
    // "Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate" and
    // "ModDate", those present, in UTF-8; dates in the PDF date syntax.
    virtual std::map<std::string, std::string> GetMetadata() const = 0;
    // Empty for a document without a file.
    virtual ioPath GetFilePath() const = 0;
    // The file at GetFilePath as the engine read it (from the descriptor it read) or last saved
    // it; none for a document without a file.
    virtual FileIdentity GetFileIdentity() const { return {}; }
    // Whether the document's bytes are its own, out of reach of a rewrite of that file in place
    // (a private copy, or a file a save has replaced since); true without a file.
    virtual bool KeepsItsBytes() const { return true; }

    // True when the document forbids it; always false without restrictions.
    virtual bool IsEditContentProtected() const = 0;
    virtual bool IsEditPagesProtected() const = 0;
    virtual bool IsCopyTextAndGraphicsProtected() const = 0;
    virtual bool IsExtractingPagesProtected() const = 0;
    virtual bool IsPrintProtected() const = 0;
    virtual bool IsPrintLowResolution() const = 0;

    // A new search id; hits arrive through OnSearchedDataFound.
    virtual long long StartSearch(int firstPage, const std::wstring& text) = 0;
    virtual void StopSearch(long long searchId) = 0;

    // Never null; an index out of range gives an inert view.
    virtual std::shared_ptr<IPageView> GetPage(int index) = 0;
};

}  // namespace Zarvel::PDF
