#include "MuDestinations.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Zarvel::PDF::Core::Mu {

// ---- Scratch edits --------------------------------------------------------------------------

struct ScratchEdits::Change {
    pdf_obj* container;  // kept
    pdf_obj* key;        // kept; null for an array
    int index;
    pdf_obj* old;        // kept; null where the key was absent
    bool inserted;       // an array element was removed: restoring inserts it again
};

// MuPDF refuses a change outside an operation while the document keeps a journal; these
// changes are not the user's, so the journal is set aside while they are made or taken back.
class ScratchEdits::Unjournaled {
public:
    explicit Unjournaled(pdf_document* d) : doc(d), journal(d->journal) { doc->journal = nullptr; }
    ~Unjournaled() { doc->journal = journal; }
    Unjournaled(const Unjournaled&) = delete;
    Unjournaled& operator=(const Unjournaled&) = delete;

private:
    pdf_document* const doc;
    pdf_journal* const journal;
};

ScratchEdits::ScratchEdits(fz_context* c, pdf_document* d) : ctx(c), doc(d) {}

ScratchEdits::~ScratchEdits() { Restore(); }

void ScratchEdits::Record(pdf_obj* container, pdf_obj* key, int index, bool inserted) {
    pdf_obj* old = key ? pdf_dict_get(ctx, container, key) : pdf_array_get(ctx, container, index);
    changes.push_back({pdf_keep_obj(ctx, container), pdf_keep_obj(ctx, key), index, pdf_keep_obj(ctx, old), inserted});
}

void ScratchEdits::Put(pdf_obj* dict, pdf_obj* key, pdf_obj* value) {
    Unjournaled scope(doc);
    Record(dict, key, 0, false);
    pdf_dict_put(ctx, dict, key, value);
}

void ScratchEdits::Delete(pdf_obj* dict, pdf_obj* key) {
    if (!pdf_dict_get(ctx, dict, key))
        return;
    Unjournaled scope(doc);
    Record(dict, key, 0, false);
    pdf_dict_del(ctx, dict, key);
}

void ScratchEdits::PutAt(pdf_obj* array, int index, pdf_obj* value) {
    Unjournaled scope(doc);
    Record(array, nullptr, index, false);
    pdf_array_put(ctx, array, index, value);
}

void ScratchEdits::RemoveAt(pdf_obj* array, int index) {
    Unjournaled scope(doc);
    Record(array, nullptr, index, true);
    pdf_array_delete(ctx, array, index);
}

void ScratchEdits::Restore() {
    Unjournaled scope(doc);
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        fz_try(ctx) {
            if (it->key && it->old)
                pdf_dict_put(ctx, it->container, it->key, it->old);
            else if (it->key)
                pdf_dict_del(ctx, it->container, it->key);
            else if (it->inserted)
                pdf_array_insert(ctx, it->container, it->old, it->index);
            else
                pdf_array_put(ctx, it->container, it->index, it->old);
        }
        fz_catch(ctx) {}
        pdf_drop_obj(ctx, it->old);
        pdf_drop_obj(ctx, it->key);
        pdf_drop_obj(ctx, it->container);
    }
    changes.clear();
}

namespace {

// ---- Destinations -------------------------------------------------------------------------

// What an outline entry or link goes to: its /Dest, or the /D of its GoTo action.
pdf_obj* TargetOf(fz_context* ctx, pdf_obj* item) {
    if (pdf_obj* dest = pdf_dict_get(ctx, item, PDF_NAME(Dest)))
        return dest;
    pdf_obj* action = pdf_dict_get(ctx, item, PDF_NAME(A));
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
        return pdf_dict_get(ctx, action, PDF_NAME(D));
    return nullptr;
}

// The explicit destination array a destination comes to: named ones looked up, a dictionary's /D.
pdf_obj* ExplicitDestination(fz_context* ctx, pdf_document* doc, pdf_obj* dest) {
    for (int hop = 0; hop < 3 && dest; ++hop) {
        if (pdf_is_array(ctx, dest))
            return dest;
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        else if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, doc, dest);
        else
            return nullptr;
    }
    return pdf_is_array(ctx, dest) ? dest : nullptr;
}

// The page a destination lands on, as a reference; null for none of this file.
pdf_obj* DestinationPage(fz_context* ctx, pdf_document* doc, pdf_obj* dest) {
    pdf_obj* page = pdf_array_get(ctx, ExplicitDestination(ctx, doc, dest), 0);
    return pdf_is_indirect(ctx, page) ? page : nullptr;
}

// The name a named destination is known by, as bytes; empty for other destinations.
std::string NameOf(fz_context* ctx, pdf_obj* dest) {
    if (pdf_is_name(ctx, dest))
        return pdf_to_name(ctx, dest);
    if (pdf_is_string(ctx, dest))
        return std::string(pdf_to_str_buf(ctx, dest), pdf_to_str_len(ctx, dest));
    return {};
}

// Visits each pair of the /Names arrays of a name tree, however deep, each node once:
// visit(names array, index of the key).
// Pairs are visited from the last, so a visit may remove its own pair.
template <class Visit>
void ForEachNameTreePair(fz_context* ctx, pdf_obj* root, Visit visit) {
    std::vector<pdf_obj*> stack{root};
    std::unordered_set<int> seen;
    while (!stack.empty()) {
        pdf_obj* node = stack.back();
        stack.pop_back();
        if (!pdf_is_dict(ctx, node) || (pdf_is_indirect(ctx, node) && !seen.insert(pdf_to_num(ctx, node)).second))
            continue;
        pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
        for (int i = (pdf_array_len(ctx, names) / 2 - 1) * 2; i >= 0; i -= 2)
            visit(names, i);
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i)
            stack.push_back(pdf_array_get(ctx, kids, i));
    }
}

pdf_obj* NamedDestinationTree(fz_context* ctx, pdf_document* doc) {
    return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names/Dests");
}

// ---- Outline --------------------------------------------------------------------------------

// An outline read whole: node 0 is the outline dictionary, every entry comes after its parent,
// each listed once however the file links them.
struct OutlineNode {
    pdf_obj* ref;  // as found in its parent or sibling, so links to it stay references
    std::vector<size_t> kids;
};

std::vector<OutlineNode> ReadOutline(fz_context* ctx, pdf_obj* root) {
    std::vector<OutlineNode> nodes;
    if (!pdf_is_dict(ctx, root))
        return nodes;
    std::unordered_set<const void*> seen;
    std::unordered_set<int> seenNums;
    auto firstVisit = [&](pdf_obj* item) {
        return pdf_is_indirect(ctx, item) ? seenNums.insert(pdf_to_num(ctx, item)).second : seen.insert(item).second;
    };
    firstVisit(root);
    nodes.push_back({root, {}});
    std::vector<size_t> open{0};
    while (!open.empty()) {
        const size_t parent = open.back();
        open.pop_back();
        for (pdf_obj* item = pdf_dict_get(ctx, nodes[parent].ref, PDF_NAME(First));
             pdf_is_dict(ctx, item) && firstVisit(item); item = pdf_dict_get(ctx, item, PDF_NAME(Next))) {
            nodes[parent].kids.push_back(nodes.size());
            open.push_back(nodes.size());
            nodes.push_back({item, {}});
        }
    }
    return nodes;
}

// The /Count of each node for these kids, keeping each entry open or closed; 0 where the node
// has no kids (then it has no /Count). Node 0, the outline, counts every entry shown.
std::vector<int> OutlineCounts(fz_context* ctx, const std::vector<OutlineNode>& nodes,
                               const std::vector<std::vector<size_t>>& kids) {
    std::vector<int> counts(nodes.size(), 0), shown(nodes.size(), 0);
    for (size_t i = nodes.size(); i-- > 0;) {
        int below = 0;
        for (size_t kid : kids[i])
            below += 1 + shown[kid];
        const bool open = i == 0 || pdf_to_int(ctx, pdf_dict_get(ctx, nodes[i].ref, PDF_NAME(Count))) > 0;
        shown[i] = open ? below : 0;
        counts[i] = kids[i].empty() ? 0 : open ? below : -below;
    }
    return counts;
}

// ---- Pages that are gone ------------------------------------------------------------------

// Pages kept under /Names/Templates are outside the page tree by design (a form makes pages
// from them) and stay with everything that names them.
std::unordered_set<int> KeptPages(fz_context* ctx, pdf_document* doc, const std::vector<int>& livePages) {
    std::unordered_set<int> kept(livePages.begin(), livePages.end());
    ForEachNameTreePair(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names/Templates"),
                        [&](pdf_obj* names, int i) {
                            pdf_obj* page = pdf_array_get(ctx, names, i + 1);
                            if (pdf_is_indirect(ctx, page))
                                kept.insert(pdf_to_num(ctx, page));
                        });
    return kept;
}

class DeadPages {
public:
    DeadPages(fz_context* c, pdf_document* doc, const std::vector<int>& livePages)
        : ctx(c), live(KeptPages(c, doc, livePages)) {}

    // A page object of the file that the page tree no longer holds.
    bool Is(pdf_obj* ref) {
        if (!pdf_is_indirect(ctx, ref))
            return false;
        const int num = pdf_to_num(ctx, ref);
        if (live.count(num))
            return false;
        auto known = verdicts.find(num);
        if (known != verdicts.end())
            return known->second;
        const bool dead = pdf_name_eq(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Type)), PDF_NAME(Page));
        verdicts.emplace(num, dead);
        return dead;
    }
    bool Lands(pdf_document* doc, pdf_obj* dest) { return dest && Is(DestinationPage(ctx, doc, dest)); }

private:
    fz_context* const ctx;
    const std::unordered_set<int> live;
    std::unordered_map<int, bool> verdicts;
};

// Outline entries on a page that is gone leave the outline; their own entries take their place.
void CutOutline(fz_context* ctx, pdf_document* doc, DeadPages& dead, ScratchEdits& edits) {
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    const std::vector<OutlineNode> nodes = ReadOutline(ctx, pdf_dict_get(ctx, catalog, PDF_NAME(Outlines)));
    if (nodes.empty())
        return;
    std::vector<bool> gone(nodes.size(), false);
    bool any = false;
    for (size_t i = 1; i < nodes.size(); ++i)
        any = (gone[i] = dead.Lands(doc, TargetOf(ctx, nodes[i].ref))) || any;
    if (!any)
        return;
    std::vector<std::vector<size_t>> kids(nodes.size());
    for (size_t i = nodes.size(); i-- > 0;)
        for (size_t kid : nodes[i].kids) {
            if (gone[kid])
                kids[i].insert(kids[i].end(), kids[kid].begin(), kids[kid].end());
            else
                kids[i].push_back(kid);
        }
    const std::vector<int> counts = OutlineCounts(ctx, nodes, kids);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (gone[i])
            continue;
        pdf_obj* node = nodes[i].ref;
        if (kids[i] != nodes[i].kids) {
            const std::vector<size_t>& list = kids[i];
            if (list.empty()) {
                edits.Delete(node, PDF_NAME(First));
                edits.Delete(node, PDF_NAME(Last));
            } else {
                edits.Put(node, PDF_NAME(First), nodes[list.front()].ref);
                edits.Put(node, PDF_NAME(Last), nodes[list.back()].ref);
            }
            for (size_t k = 0; k < list.size(); ++k) {
                pdf_obj* item = nodes[list[k]].ref;
                edits.Put(item, PDF_NAME(Parent), node);
                if (k > 0)
                    edits.Put(item, PDF_NAME(Prev), nodes[list[k - 1]].ref);
                else
                    edits.Delete(item, PDF_NAME(Prev));
                if (k + 1 < list.size())
                    edits.Put(item, PDF_NAME(Next), nodes[list[k + 1]].ref);
                else
                    edits.Delete(item, PDF_NAME(Next));
            }
        }
        pdf_obj* count = pdf_dict_get(ctx, node, PDF_NAME(Count));
        if (counts[i] == 0 && i > 0)
            edits.Delete(node, PDF_NAME(Count));
        else if (!pdf_is_int(ctx, count) || pdf_to_int(ctx, count) != counts[i]) {
            pdf_obj* value = pdf_new_int(ctx, counts[i]);
            fz_try(ctx) edits.Put(node, PDF_NAME(Count), value);
            fz_always(ctx) pdf_drop_obj(ctx, value);
            fz_catch(ctx) fz_rethrow(ctx);
        }
    }
    if (kids[0].empty())
        edits.Delete(catalog, PDF_NAME(Outlines));
}

// Links on the pages that stay, to a page that is gone; the annotations those pages list.
void CutLinks(fz_context* ctx, pdf_document* doc, const std::vector<int>& livePages, DeadPages& dead,
              ScratchEdits& edits, std::unordered_set<int>* liveAnnotations) {
    for (int num : livePages) {
        pdf_obj* page = pdf_load_object(ctx, doc, num);
        fz_try(ctx) {
            pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
            for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
                pdf_obj* annot = pdf_array_get(ctx, annots, i);
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)) &&
                    dead.Lands(doc, TargetOf(ctx, annot)))
                    edits.RemoveAt(annots, i);
                else if (pdf_is_indirect(ctx, annot))
                    liveAnnotations->insert(pdf_to_num(ctx, annot));
            }
        }
        fz_always(ctx) pdf_drop_obj(ctx, page);
        fz_catch(ctx) fz_rethrow(ctx);
    }
}

// Named destinations on a page that is gone, in the catalog's /Dests and in the name tree, and
// names of such a page under /Names/Pages: each name leaves with its value, so the pairs stay
// pairs.
void CutNamedDestinations(fz_context* ctx, pdf_document* doc, DeadPages& dead, ScratchEdits& edits) {
    pdf_obj* dests = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Dests");
    for (int i = pdf_dict_len(ctx, dests) - 1; i >= 0; --i)
        if (dead.Lands(doc, pdf_dict_get_val(ctx, dests, i)))
            edits.Delete(dests, pdf_dict_get_key(ctx, dests, i));
    // A leaf's /Limits may then be wider than its keys, which still finds every key.
    const auto cutPairs = [&](pdf_obj* tree, auto gone) {
        ForEachNameTreePair(ctx, tree, [&](pdf_obj* names, int i) {
            if (!gone(pdf_array_get(ctx, names, i + 1)))
                return;
            edits.RemoveAt(names, i + 1);
            edits.RemoveAt(names, i);
        });
    };
    cutPairs(NamedDestinationTree(ctx, doc), [&](pdf_obj* value) { return dead.Lands(doc, value); });
    cutPairs(pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names/Pages"),
             [&](pdf_obj* value) { return dead.Is(value); });
}

// Any other reference to a page that is gone, or to an annotation of one (form fields, the
// structure tree, article beads, actions), found by a walk over everything the file keeps.
void CutStrayReferences(fz_context* ctx, pdf_document* doc, DeadPages& dead,
                        const std::unordered_set<int>& liveAnnotations, ScratchEdits& edits) {
    auto cut = [&](pdf_obj* value) {
        if (!pdf_is_indirect(ctx, value))
            return false;
        if (dead.Is(value))
            return true;
        return !liveAnnotations.count(pdf_to_num(ctx, value)) && pdf_dict_get(ctx, value, PDF_NAME(Subtype)) &&
               dead.Is(pdf_dict_get(ctx, value, PDF_NAME(P)));
    };
    std::vector<pdf_obj*> stack{pdf_trailer(ctx, doc)};
    std::unordered_set<int> seen;
    auto follow = [&](pdf_obj* value) {
        if (pdf_is_indirect(ctx, value)) {
            if (seen.insert(pdf_to_num(ctx, value)).second)
                stack.push_back(pdf_resolve_indirect(ctx, value));
        } else if (pdf_is_dict(ctx, value) || pdf_is_array(ctx, value)) {
            stack.push_back(value);
        }
    };
    while (!stack.empty()) {
        pdf_obj* obj = stack.back();
        stack.pop_back();
        if (pdf_is_dict(ctx, obj)) {
            for (int i = pdf_dict_len(ctx, obj) - 1; i >= 0; --i) {
                pdf_obj* value = pdf_dict_get_val(ctx, obj, i);
                if (cut(value))
                    edits.Delete(obj, pdf_dict_get_key(ctx, obj, i));
                else
                    follow(value);
            }
        } else if (pdf_is_array(ctx, obj)) {
            const int n = pdf_array_len(ctx, obj);
            for (int i = n - 1; i >= 0; --i) {
                pdf_obj* value = pdf_array_get(ctx, obj, i);
                if (!cut(value))
                    follow(value);
                else if (i == 0 && n > 1 && pdf_is_name(ctx, pdf_array_get(ctx, obj, 1)))
                    edits.PutAt(obj, 0, PDF_NULL);  // a destination keeps its shape
                else
                    edits.RemoveAt(obj, i);
            }
        }
    }
}

}  // namespace

void CutDeadPages(fz_context* ctx, pdf_document* doc, const std::vector<int>& livePages, ScratchEdits& edits) {
    DeadPages dead(ctx, doc, livePages);
    std::unordered_set<int> liveAnnotations;
    // Entries and links are judged while the names they use still resolve.
    CutOutline(ctx, doc, dead, edits);
    CutLinks(ctx, doc, livePages, dead, edits, &liveAnnotations);
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    pdf_obj* openAction = pdf_dict_gets(ctx, catalog, "OpenAction");
    const bool goTo = pdf_name_eq(ctx, pdf_dict_get(ctx, openAction, PDF_NAME(S)), PDF_NAME(GoTo));
    if (dead.Lands(doc, goTo ? pdf_dict_get(ctx, openAction, PDF_NAME(D)) : openAction)) {
        pdf_obj* key = pdf_new_name(ctx, "OpenAction");
        fz_try(ctx) edits.Delete(catalog, key);
        fz_always(ctx) pdf_drop_obj(ctx, key);
        fz_catch(ctx) fz_rethrow(ctx);
    }
    CutNamedDestinations(ctx, doc, dead, edits);
    CutStrayReferences(ctx, doc, dead, liveAnnotations, edits);
}

// ---- Imports --------------------------------------------------------------------------------

struct DestinationImport::Impl {
    fz_context* ctx;
    pdf_graft_map* map;
    pdf_document* target;
    pdf_document* source;
    const PageMap& pages;
    std::set<std::string> taken;                     // names the target has or is given
    std::map<std::string, std::string> names;        // source name → target name; empty: none
    std::vector<std::pair<std::string, pdf_obj*>> added;  // target name → destination (owned)

    // The explicit destination on the copied page, a new array; null when its page was not copied.
    pdf_obj* MapArray(pdf_obj* dest) {
        auto it = pages.find(pdf_to_num(ctx, pdf_array_get(ctx, dest, 0)));
        if (!pdf_is_indirect(ctx, pdf_array_get(ctx, dest, 0)) || it == pages.end())
            return nullptr;
        const int n = pdf_array_len(ctx, dest);
        pdf_obj* mapped = pdf_new_array(ctx, target, n);
        fz_try(ctx) {
            pdf_array_push(ctx, mapped, it->second);
            for (int i = 1; i < n; ++i)
                pdf_array_push_drop(ctx, mapped, pdf_graft_mapped_object(ctx, map, pdf_array_get(ctx, dest, i)));
        }
        fz_catch(ctx) {
            pdf_drop_obj(ctx, mapped);
            fz_rethrow(ctx);
        }
        return mapped;
    }

    std::string FreeName(const std::string& name) {
        std::string candidate = name;
        for (int n = 2; taken.count(candidate); ++n)
            candidate = name + "-" + std::to_string(n);
        taken.insert(candidate);
        return candidate;
    }

    // The target's name for a source name, entering its destination the first time.
    std::string NameFor(pdf_obj* dest) {
        const std::string name = NameOf(ctx, dest);
        auto known = names.find(name);
        if (known != names.end())
            return known->second;
        pdf_obj* mapped = nullptr;
        if (pdf_obj* array = ExplicitDestination(ctx, source, dest))
            mapped = MapArray(array);
        std::string given = mapped ? FreeName(name) : std::string();
        if (mapped)
            added.emplace_back(given, mapped);
        names.emplace(name, given);
        return given;
    }
};

DestinationImport::DestinationImport(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_document* source,
                                     const PageMap& pages)
    : impl(new Impl{ctx, map, target, source, pages, {}, {}, {}}) {
    pdf_obj* dests = pdf_dict_getp(ctx, pdf_trailer(ctx, target), "Root/Dests");
    for (int i = 0; i < pdf_dict_len(ctx, dests); ++i)
        impl->taken.insert(pdf_to_name(ctx, pdf_dict_get_key(ctx, dests, i)));
    ForEachNameTreePair(ctx, NamedDestinationTree(ctx, target), [&](pdf_obj* names, int i) {
        impl->taken.insert(NameOf(ctx, pdf_array_get(ctx, names, i)));
    });
}

DestinationImport::~DestinationImport() {
    for (auto& entry : impl->added)
        pdf_drop_obj(impl->ctx, entry.second);
}

pdf_obj* DestinationImport::Map(pdf_obj* dest) {
    fz_context* ctx = impl->ctx;
    if (pdf_is_array(ctx, dest))
        return impl->MapArray(dest);
    if (pdf_is_dict(ctx, dest))
        return Map(pdf_dict_get(ctx, dest, PDF_NAME(D)));
    if (!pdf_is_name(ctx, dest) && !pdf_is_string(ctx, dest))
        return nullptr;
    const std::string name = impl->NameFor(dest);
    return name.empty() ? nullptr : pdf_new_string(ctx, name.data(), name.size());
}

void DestinationImport::Finish() {
    fz_context* ctx = impl->ctx;
    pdf_document* target = impl->target;
    // Every named destination on a copied page comes along, used here or not: other files may
    // link to it by its name.
    pdf_obj* dests = pdf_dict_getp(ctx, pdf_trailer(ctx, impl->source), "Root/Dests");
    for (int i = 0; i < pdf_dict_len(ctx, dests); ++i)
        impl->NameFor(pdf_dict_get_key(ctx, dests, i));
    ForEachNameTreePair(ctx, NamedDestinationTree(ctx, impl->source),
                        [&](pdf_obj* names, int i) { impl->NameFor(pdf_array_get(ctx, names, i)); });
    if (impl->added.empty())
        return;
    // The target's tree and the new names, as one leaf in the order of the keys' bytes.
    std::map<std::string, pdf_obj*> entries;  // borrowed
    ForEachNameTreePair(ctx, NamedDestinationTree(ctx, target), [&](pdf_obj* names, int i) {
        entries.emplace(NameOf(ctx, pdf_array_get(ctx, names, i)), pdf_array_get(ctx, names, i + 1));
    });
    for (const auto& entry : impl->added)
        entries.emplace(entry.first, entry.second);
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, target), PDF_NAME(Root));
    pdf_obj* leaf = pdf_new_dict(ctx, target, 1);
    pdf_obj* list = nullptr;
    fz_var(list);
    fz_try(ctx) {
        list = pdf_dict_put_array(ctx, leaf, PDF_NAME(Names), static_cast<int>(entries.size() * 2));
        for (const auto& entry : entries) {
            pdf_array_push_drop(ctx, list, pdf_new_string(ctx, entry.first.data(), entry.first.size()));
            pdf_array_push(ctx, list, entry.second);
        }
        pdf_obj* names = pdf_dict_get(ctx, catalog, PDF_NAME(Names));
        if (!pdf_is_dict(ctx, names))
            names = pdf_dict_put_dict(ctx, catalog, PDF_NAME(Names), 1);
        pdf_dict_put_drop(ctx, names, PDF_NAME(Dests), pdf_add_object(ctx, target, leaf));
    }
    fz_always(ctx) pdf_drop_obj(ctx, leaf);
    fz_catch(ctx) fz_rethrow(ctx);
}

void DestinationImport::ImportOutline(const std::string& title, pdf_obj* firstPage) {
    fz_context* ctx = impl->ctx;
    pdf_document* target = impl->target;
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, target), PDF_NAME(Root));
    pdf_obj* outlines = pdf_dict_get(ctx, catalog, PDF_NAME(Outlines));
    if (!pdf_is_dict(ctx, outlines)) {
        pdf_obj* fresh = pdf_new_dict(ctx, target, 2);
        fz_try(ctx) {
            pdf_dict_put(ctx, fresh, PDF_NAME(Type), PDF_NAME(Outlines));
            pdf_dict_put_drop(ctx, catalog, PDF_NAME(Outlines), pdf_add_object(ctx, target, fresh));
        }
        fz_always(ctx) pdf_drop_obj(ctx, fresh);
        fz_catch(ctx) fz_rethrow(ctx);
        outlines = pdf_dict_get(ctx, catalog, PDF_NAME(Outlines));
    }
    const std::vector<OutlineNode> from = ReadOutline(
        ctx, pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, impl->source), PDF_NAME(Root)), PDF_NAME(Outlines)));
    // One new entry per source entry; the top entry stands for the source's outline itself.
    std::vector<pdf_obj*> copies;
    fz_try(ctx) {
        const size_t n = std::max<size_t>(from.size(), 1);
        for (size_t i = 0; i < n; ++i) {
            pdf_obj* item = pdf_new_dict(ctx, target, 6);
            fz_try(ctx) copies.push_back(pdf_add_object(ctx, target, item));
            fz_always(ctx) pdf_drop_obj(ctx, item);
            fz_catch(ctx) fz_rethrow(ctx);
        }
        pdf_obj* top = copies[0];
        pdf_dict_put_text_string(ctx, top, PDF_NAME(Title), title.c_str());
        pdf_obj* fit = pdf_dict_put_array(ctx, top, PDF_NAME(Dest), 2);
        pdf_array_push(ctx, fit, firstPage);
        pdf_array_push(ctx, fit, PDF_NAME(Fit));
        for (size_t i = 1; i < from.size(); ++i) {
            pdf_obj* source = from[i].ref;
            pdf_obj* copy = copies[i];
            if (pdf_obj* text = pdf_dict_get(ctx, source, PDF_NAME(Title)))
                pdf_dict_put_drop(ctx, copy, PDF_NAME(Title), pdf_graft_mapped_object(ctx, impl->map, text));
            for (pdf_obj* key : {PDF_NAME(C), PDF_NAME(F)})
                if (pdf_obj* value = pdf_dict_get(ctx, source, key))
                    pdf_dict_put_drop(ctx, copy, key, pdf_graft_mapped_object(ctx, impl->map, value));
            if (pdf_obj* dest = TargetOf(ctx, source)) {
                if (pdf_obj* mapped = Map(dest))
                    pdf_dict_put_drop(ctx, copy, PDF_NAME(Dest), mapped);
            } else {
                pdf_obj* action = pdf_dict_get(ctx, source, PDF_NAME(A));
                pdf_obj* kind = pdf_dict_get(ctx, action, PDF_NAME(S));
                if (pdf_name_eq(ctx, kind, PDF_NAME(URI)) || pdf_name_eq(ctx, kind, PDF_NAME(GoToR)))
                    pdf_dict_put_drop(ctx, copy, PDF_NAME(A), pdf_graft_mapped_object(ctx, impl->map, action));
            }
            // Kept open or closed as in the source; the counts follow below.
            if (pdf_to_int(ctx, pdf_dict_get(ctx, source, PDF_NAME(Count))) > 0)
                pdf_dict_put_int(ctx, copy, PDF_NAME(Count), 1);
        }
        pdf_dict_put_int(ctx, top, PDF_NAME(Count), 1);  // open: the source's top entries show
        for (size_t i = 0; i < from.size(); ++i) {
            const std::vector<size_t>& kids = from[i].kids;
            if (kids.empty())
                continue;
            pdf_dict_put(ctx, copies[i], PDF_NAME(First), copies[kids.front()]);
            pdf_dict_put(ctx, copies[i], PDF_NAME(Last), copies[kids.back()]);
            for (size_t k = 0; k < kids.size(); ++k) {
                pdf_obj* item = copies[kids[k]];
                pdf_dict_put(ctx, item, PDF_NAME(Parent), copies[i]);
                if (k > 0)
                    pdf_dict_put(ctx, item, PDF_NAME(Prev), copies[kids[k - 1]]);
                if (k + 1 < kids.size())
                    pdf_dict_put(ctx, item, PDF_NAME(Next), copies[kids[k + 1]]);
            }
        }
        // The top entry goes last among the target's.
        pdf_dict_put(ctx, top, PDF_NAME(Parent), outlines);
        pdf_obj* last = pdf_dict_get(ctx, outlines, PDF_NAME(Last));
        if (pdf_is_dict(ctx, last)) {
            pdf_dict_put(ctx, last, PDF_NAME(Next), top);
            pdf_dict_put(ctx, top, PDF_NAME(Prev), last);
        } else {
            pdf_dict_put(ctx, outlines, PDF_NAME(First), top);
        }
        pdf_dict_put(ctx, outlines, PDF_NAME(Last), top);
        // Every count of the target's outline, read again as it now stands.
        const std::vector<OutlineNode> all = ReadOutline(ctx, outlines);
        std::vector<std::vector<size_t>> kids;
        for (const OutlineNode& node : all)
            kids.push_back(node.kids);
        const std::vector<int> counts = OutlineCounts(ctx, all, kids);
        for (size_t i = 0; i < all.size(); ++i) {
            if (counts[i] != 0 || i == 0)
                pdf_dict_put_int(ctx, all[i].ref, PDF_NAME(Count), counts[i]);
            else
                pdf_dict_del(ctx, all[i].ref, PDF_NAME(Count));
        }
    }
    fz_always(ctx) {
        for (pdf_obj* copy : copies)
            pdf_drop_obj(ctx, copy);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

void CopyDocumentInfo(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_document* source) {
    pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, source), PDF_NAME(Info));
    if (pdf_is_dict(ctx, info)) {
        pdf_obj* copy = pdf_graft_mapped_object(ctx, map, info);
        if (!pdf_is_indirect(ctx, copy)) {
            pdf_obj* direct = copy;
            fz_try(ctx) copy = pdf_add_object(ctx, target, direct);
            fz_always(ctx) pdf_drop_obj(ctx, direct);
            fz_catch(ctx) fz_rethrow(ctx);
        }
        pdf_dict_put_drop(ctx, pdf_trailer(ctx, target), PDF_NAME(Info), copy);
    }
    pdf_obj* metadata = pdf_dict_getp(ctx, pdf_trailer(ctx, source), "Root/Metadata");
    if (pdf_is_stream(ctx, metadata))
        pdf_dict_put_drop(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, target), PDF_NAME(Root)), PDF_NAME(Metadata),
                          pdf_graft_mapped_object(ctx, map, metadata));
}

}  // namespace Zarvel::PDF::Core::Mu
