#include "MuPageTree.h"

#include "MuPdf.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <unordered_set>

namespace Zarvel::PDF::Core::Mu {
namespace {

const char* const kInheritable[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

// MuPDF follows a page's parents for what it inherits this many levels up, and fails the page
// beyond: a deeper tree is rebuilt.
constexpr size_t kMaxTreeDepth = 64;

// What the page inherits for the key, followed up its parents as far as they go.
pdf_obj* Inherited(fz_context* ctx, pdf_obj* page, pdf_obj* key) {
    std::unordered_set<pdf_obj*> seen;
    for (pdf_obj* node = page; pdf_is_dict(ctx, node) && seen.insert(pdf_resolve_indirect(ctx, node)).second;
         node = pdf_dict_get(ctx, node, PDF_NAME(Parent)))
        if (pdf_obj* value = pdf_dict_get(ctx, node, key))
            return value;
    return nullptr;
}

pdf_obj* PageTreeRoot(fz_context* ctx, pdf_document* doc) { return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"); }

// Whether MuPDF's page lookup steers into the kid by its /Count rather than taking it as a page.
bool IsTreeNode(fz_context* ctx, pdf_obj* kid) {
    pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
    if (type)
        return pdf_name_eq(ctx, type, PDF_NAME(Pages));
    return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

// Whether the node's /Count is the sum of what its kids claim, each kid an object of its own
// listed once, and no claim beyond what the file can hold. A kid node claiming no pages holds
// none: lookups never enter it, so nothing else would show the pages it hides. `flat` tells
// whether every kid is a page.
bool AddsUp(fz_context* ctx, pdf_obj* node, int64_t limit, bool* flat) {
    pdf_obj* count = pdf_dict_get(ctx, node, PDF_NAME(Count));
    if (!pdf_is_int(ctx, count))
        return false;
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int n = pdf_array_len(ctx, kids);
    std::unordered_set<int> listed;
    int64_t sum = 0;
    *flat = true;
    for (int i = 0; i < n && sum <= limit; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        const int num = pdf_to_num(ctx, kid);
        if (!pdf_is_dict(ctx, kid) || num <= 0 || num == pdf_to_num(ctx, node) || !listed.insert(num).second)
            return false;
        if (!IsTreeNode(ctx, kid)) {
            ++sum;
            continue;
        }
        *flat = false;
        pdf_obj* claim = pdf_dict_get(ctx, kid, PDF_NAME(Count));
        const int64_t claimed = pdf_to_int64(ctx, claim);
        if (!pdf_is_int(ctx, claim) || claimed < 0 || (claimed == 0) != (pdf_array_len(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids))) == 0))
            return false;
        sum += claimed;
    }
    return sum <= limit && sum == pdf_to_int64(ctx, count);
}

}  // namespace

void OwnInheritedAttributes(fz_context* ctx, pdf_obj* page) {
    for (const char* key : kInheritable) {
        pdf_obj* name = pdf_new_name(ctx, key);
        fz_try(ctx) {
            if (!pdf_dict_get(ctx, page, name)) {
                pdf_obj* value = Inherited(ctx, page, name);
                if (value)
                    pdf_dict_put(ctx, page, name, value);
            }
        }
        fz_always(ctx) pdf_drop_obj(ctx, name);
        fz_catch(ctx) fz_rethrow(ctx);
    }
}

void RebuildFlatTree(fz_context* ctx, pdf_document* doc, const std::vector<pdf_obj*>& leaves) {
    pdf_obj* root = PageTreeRoot(ctx, doc);
    pdf_obj* kids = pdf_new_array(ctx, doc, static_cast<int>(leaves.size()));
    fz_try(ctx) {
        for (pdf_obj* leaf : leaves) {
            OwnInheritedAttributes(ctx, leaf);
            if (!pdf_dict_get(ctx, leaf, PDF_NAME(Type)))
                pdf_dict_put(ctx, leaf, PDF_NAME(Type), PDF_NAME(Page));
            pdf_dict_put(ctx, leaf, PDF_NAME(Parent), root);
            pdf_array_push(ctx, kids, leaf);
        }
        pdf_dict_put(ctx, root, PDF_NAME(Kids), kids);
        pdf_dict_put_int(ctx, root, PDF_NAME(Count), static_cast<int64_t>(leaves.size()));
        pdf_dict_put(ctx, root, PDF_NAME(Type), PDF_NAME(Pages));
    }
    fz_always(ctx) pdf_drop_obj(ctx, kids);
    fz_catch(ctx) fz_rethrow(ctx);
}

bool ReadPageTree(fz_context* ctx, pdf_document* doc, PageTree* out) {
    struct Frame {
        pdf_obj* node;
        int next;
        size_t first;  // pages found before it
    };
    std::vector<Frame> stack;
    std::unordered_set<int> seen;
    out->pages.clear();
    out->agrees = true;
    bool ok = false;
    fz_var(ok);
    fz_try(ctx) {
        // Walked with a stack of its own: a tree may be any number of levels deep, though one
        // deeper than MuPDF follows parents does not agree.
        pdf_obj* root = PageTreeRoot(ctx, doc);
        if (pdf_is_dict(ctx, root)) {
            seen.insert(pdf_to_num(ctx, root));
            stack.push_back({root, 0, 0});
        }
        while (!stack.empty()) {
            Frame& frame = stack.back();
            pdf_obj* kids = pdf_dict_get(ctx, frame.node, PDF_NAME(Kids));
            if (frame.next >= pdf_array_len(ctx, kids)) {
                pdf_obj* count = pdf_dict_get(ctx, frame.node, PDF_NAME(Count));
                if (!pdf_is_int(ctx, count) || pdf_to_int64(ctx, count) != static_cast<int64_t>(out->pages.size() - frame.first))
                    out->agrees = false;
                stack.pop_back();
                continue;
            }
            pdf_obj* kid = pdf_array_get(ctx, kids, frame.next++);
            const int num = pdf_to_num(ctx, kid);
            // A page written inline has no number to be known by; one listed twice, or a kid
            // looping back up, is taken where it first shows.
            if (!pdf_is_dict(ctx, kid) || num <= 0 || !seen.insert(num).second) {
                out->agrees = false;
            } else if (IsTreeNode(ctx, kid)) {
                out->agrees = out->agrees && stack.size() < kMaxTreeDepth;
                stack.push_back({kid, 0, out->pages.size()});
            } else {
                out->pages.push_back(num);
            }
        }
        ok = true;
    }
    fz_catch(ctx) ok = false;
    if (!ok)
        out->pages.clear();
    return ok;
}

void RebuildFlatTree(fz_context* ctx, pdf_document* doc, const std::vector<int>& pages) {
    std::vector<pdf_obj*> leaves;
    fz_try(ctx) {
        for (int num : pages)
            leaves.push_back(pdf_new_indirect(ctx, doc, num, 0));
        RebuildFlatTree(ctx, doc, leaves);
    }
    fz_always(ctx) {
        for (pdf_obj* leaf : leaves)
            pdf_drop_obj(ctx, leaf);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

bool FlattenPageTree(fz_context* ctx, pdf_document* doc, const std::vector<int>& pages) {
    bool ok = false;
    bool begun = false;
    fz_var(ok);
    fz_var(begun);
    fz_try(ctx) {
        // Part of no undo step: the tree is as the file meant it, and no edit may take that back.
        pdf_begin_implicit_operation(ctx, doc);
        begun = true;
        if (!pdf_is_dict(ctx, PageTreeRoot(ctx, doc)))
            fz_throw(ctx, FZ_ERROR_GENERIC, "no page tree to rebuild");
        RebuildFlatTree(ctx, doc, pages);
        ok = true;
    }
    fz_catch(ctx) ok = false;
    if (begun)
        EndOperation(ctx, doc);
    return ok;
}

int CheckedPageCount(fz_context* ctx, pdf_document* doc, CheckedNodes* checked) {
    int count = -1;
    fz_var(count);
    fz_try(ctx) {
        pdf_obj* root = PageTreeRoot(ctx, doc);
        const int claimed = pdf_count_pages(ctx, doc);
        bool flat = false;
        if (claimed > 0 && pdf_to_num(ctx, root) > 0 && AddsUp(ctx, root, PageCountLimit(ctx, doc), &flat)) {
            count = claimed;
            (*checked)[pdf_to_num(ctx, root)] = flat;
        }
    }
    fz_catch(ctx) count = -1;
    return count;
}

int LookupCheckedPage(fz_context* ctx, pdf_document* doc, int index, CheckedNodes* checked) {
    int found = 0;
    std::unordered_set<int> path;
    fz_var(found);
    fz_try(ctx) {
        const int64_t limit = PageCountLimit(ctx, doc);
        pdf_obj* node = PageTreeRoot(ctx, doc);
        int skip = index;
        // Steered as MuPDF's lookup steers, each node on the way proven to add up first.
        while (node && index >= 0 && index < pdf_count_pages(ctx, doc)) {
            const int num = pdf_to_num(ctx, node);
            if (num <= 0 || !path.insert(num).second || path.size() > kMaxTreeDepth)
                break;
            auto known = checked->find(num);
            if (known == checked->end()) {
                bool flat = false;
                if (!AddsUp(ctx, node, limit, &flat))
                    break;
                known = checked->emplace(num, flat).first;
            }
            pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            if (known->second) {  // all pages, and as many as it claims
                found = pdf_to_num(ctx, pdf_array_get(ctx, kids, skip));
                break;
            }
            pdf_obj* next = nullptr;
            const int n = pdf_array_len(ctx, kids);
            for (int i = 0; i < n && !next && !found; ++i) {
                pdf_obj* kid = pdf_array_get(ctx, kids, i);
                if (IsTreeNode(ctx, kid)) {
                    const int claimed = pdf_dict_get_int(ctx, kid, PDF_NAME(Count));
                    if (skip < claimed)
                        next = kid;
                    else
                        skip -= claimed;
                } else if (skip == 0) {
                    found = pdf_to_num(ctx, kid);
                } else {
                    --skip;
                }
            }
            node = next;
        }
        if (found && pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, index)) != found)
            found = 0;
    }
    fz_catch(ctx) found = 0;
    return found;
}

int LookupPageObject(fz_context* ctx, pdf_document* doc, int index) {
    int object = 0;
    fz_var(object);
    fz_try(ctx) {
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
        if (pdf_is_dict(ctx, page) && !pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Pages)))
            object = pdf_to_num(ctx, page);
    }
    fz_catch(ctx) object = 0;
    return object;
}

int LookupPageIndex(fz_context* ctx, pdf_document* doc, int pageObject) {
    int index = -1;
    pdf_obj* page = nullptr;
    fz_var(index);
    fz_var(page);
    fz_try(ctx) {
        page = pdf_new_indirect(ctx, doc, pageObject, 0);
        index = pdf_lookup_page_number(ctx, doc, page);
    }
    fz_always(ctx) pdf_drop_obj(ctx, page);
    fz_catch(ctx) index = -1;
    return index;
}

int DocumentTree::CheckedCount() { return doc ? CheckedPageCount(ctx, doc, &checked) : -1; }

int DocumentTree::Lookup(int index) { return doc ? LookupCheckedPage(ctx, doc, index, &checked) : 0; }

int DocumentTree::Find(int pageObject) { return doc ? LookupPageIndex(ctx, doc, pageObject) : -1; }

bool DocumentTree::ReadWhole(std::vector<int>* pages, bool* agrees) {
    PageTree tree;
    if (!doc || !ReadPageTree(ctx, doc, &tree))
        return false;
    *pages = std::move(tree.pages);
    *agrees = tree.agrees;
    return true;
}

bool DocumentTree::Rebuild(const std::vector<int>& pages) { return doc && FlattenPageTree(ctx, doc, pages); }

}  // namespace Zarvel::PDF::Core::Mu
