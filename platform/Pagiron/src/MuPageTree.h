#pragma once

// The walks of the page tree: reading it whole, checking its counts on the way to one page,
// and rebuilding it flat. Like MuPdf.h, the functions below catch every MuPDF error and answer
// with a status, except the two marked as parts of a MuPDF sequence.

#include "PageList.h"

#include <unordered_map>
#include <vector>

struct fz_context;
struct pdf_document;
struct pdf_obj;

namespace Zarvel::PDF::Core::Mu {

// The pages reachable in the page tree, by object number, in order, each once (where it first
// shows), however deep the tree; `agrees` when every node's /Count is exactly the pages under
// it and no kid is inline, listed twice or loops back up, so MuPDF finds page i by its counts
// where the walk does.
struct PageTree {
    std::vector<int> pages;
    bool agrees = false;
};
bool ReadPageTree(fz_context* ctx, pdf_document* doc, PageTree* out);
// Rebuilds the tree one level deep with these pages, outside the undo history.
bool FlattenPageTree(fz_context* ctx, pdf_document* doc, const std::vector<int>& pages);

// Tree nodes found to add up, each with whether its kids are all pages.
using CheckedNodes = std::unordered_map<int, bool>;
// The page count of the tree's root when the counts of its kids add up to it within
// PageCountLimit, read from the root's kids alone; the root then joins `checked`. -1
// otherwise (the tree must then be read whole).
int CheckedPageCount(fz_context* ctx, pdf_document* doc, CheckedNodes* checked);
// The object number of the page at index as MuPDF finds it by the counts, each node on the way
// checked first to add up (nodes in `checked` were, and the new ones join it); 0 when a node
// on the way does not add up, loops, or MuPDF finds another page: the tree must then be read
// whole.
int LookupCheckedPage(fz_context* ctx, pdf_document* doc, int index, CheckedNodes* checked);
// The object number of the page at index by MuPDF's walk of the tree; 0 when there is none.
int LookupPageObject(fz_context* ctx, pdf_document* doc, int index);
// The index of the page object by MuPDF's walk up the tree; -1 when it is no page of it.
int LookupPageIndex(fz_context* ctx, pdf_document* doc, int pageObject);

// The tree of an open document as the page list reads it, for the length of one call under the
// document's lock; `doc` may be null (a closed document has no pages).
class DocumentTree final : public PageList::Tree {
public:
    DocumentTree(fz_context* ctx_, pdf_document* doc_, CheckedNodes& checked_) : ctx(ctx_), doc(doc_), checked(checked_) {}
    int CheckedCount() override;
    int Lookup(int index) override;
    int Find(int pageObject) override;
    bool ReadWhole(std::vector<int>* pages, bool* agrees) override;
    bool Rebuild(const std::vector<int>& pages) override;
    void Forget() override { checked.clear(); }

private:
    fz_context* const ctx;
    pdf_document* const doc;
    CheckedNodes& checked;
};

// Parts of MuPDF sequences, run inside their fz_try: they throw MuPDF's errors.
// Copies the attributes a page inherits into its own dictionary, so it may change parent.
void OwnInheritedAttributes(fz_context* ctx, pdf_obj* page);
// Makes the tree one level deep with exactly these leaves.
void RebuildFlatTree(fz_context* ctx, pdf_document* doc, const std::vector<pdf_obj*>& leaves);
// The same with the pages by object number.
void RebuildFlatTree(fz_context* ctx, pdf_document* doc, const std::vector<int>& pages);

}  // namespace Zarvel::PDF::Core::Mu
