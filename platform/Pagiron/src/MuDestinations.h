#pragma once

// What points at pages from outside the page tree: the outline, named destinations, links and
// any other reference. Called inside MuPDF try blocks; every call here may throw.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct fz_context;
struct pdf_document;
struct pdf_obj;
struct pdf_graft_map;

namespace Zarvel::PDF::Core::Mu {

// Changes made to a document for one write only: outside its undo history (a new operation would
// drop the steps the user may still redo), and taken back in reverse order by Restore, leaving the
// same objects holding the same values, so pages and annotations MuPDF holds stay valid.
class ScratchEdits {
public:
    ScratchEdits(fz_context* ctx, pdf_document* doc);
    ~ScratchEdits();  // restores what Restore did not
    ScratchEdits(const ScratchEdits&) = delete;
    ScratchEdits& operator=(const ScratchEdits&) = delete;

    void Put(pdf_obj* dict, pdf_obj* key, pdf_obj* value);
    void Delete(pdf_obj* dict, pdf_obj* key);
    void PutAt(pdf_obj* array, int index, pdf_obj* value);
    void RemoveAt(pdf_obj* array, int index);
    // Takes every change back; never throws.
    void Restore();

private:
    struct Change;
    class Unjournaled;
    void Record(pdf_obj* container, pdf_obj* key, int index, bool inserted);

    fz_context* const ctx;
    pdf_document* const doc;
    std::vector<Change> changes;
};

// Cuts, for the file about to be written, every reference to a page object that is no longer
// in the page tree (`livePages`), so the file neither keeps such a page nor names it:
// - outline entries that land on one go, their own entries taking their place;
// - links on the pages that stay and named destinations that land on one go;
// - any other reference to one, or to an annotation of one, is removed.
void CutDeadPages(fz_context* ctx, pdf_document* doc, const std::vector<int>& livePages, ScratchEdits& edits);

// Source page object → its copy in the target.
using PageMap = std::unordered_map<int, pdf_obj*>;

// Carries destinations into the target of an import: explicit ones are mapped to the copied
// pages, named ones that land on a copied page come along under a name of their own there (a
// name the target already uses gets a suffix).
class DestinationImport {
public:
    DestinationImport(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_document* source,
                      const PageMap& pages);
    ~DestinationImport();
    DestinationImport(const DestinationImport&) = delete;
    DestinationImport& operator=(const DestinationImport&) = delete;

    // The destination for the target, a new reference: an array on the copied page, or the
    // target's name of a named one. Null when it does not land on a copied page.
    pdf_obj* Map(pdf_obj* destination);
    // Enters the source's named destinations that land on copied pages into the target's name
    // tree.
    void Finish();
    // Adds the source's outline to the target's as one last top entry titled `title`, on the
    // first copied page, holding the source's entries.
    void ImportOutline(const std::string& title, pdf_obj* firstPage);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Gives the target the source's document information and XMP metadata.
void CopyDocumentInfo(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_document* source);

}  // namespace Zarvel::PDF::Core::Mu
