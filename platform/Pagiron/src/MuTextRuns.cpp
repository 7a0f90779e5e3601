// Text runs: the glyphs a page draws with what it takes to draw them again, their removal by
// identity, and text written in the page's own fonts or in added (subset) ones.
#include "MuContent.h"
#include "MuPageWrite.h"
#include "MuPdf.h"

#include <Foundation/DyLib.h>

#include <glog/logging.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <hb-ot.h>
#include <hb-subset.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace Zarvel::PDF::Core::Mu {
namespace {

// Two origins closer than this (points) are one glyph's.
constexpr double kSamePlace = 0.05;
// Fonts whose coverage is listed for typing: the few thousand glyphs of a subset are enough.
constexpr int kMaxCoverage = 8192;

TransformMatrix FromFz(const fz_matrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

fz_matrix ToFzMatrix(const PageTransform& t) {
    return fz_make_matrix(static_cast<float>(t.a), static_cast<float>(t.b), static_cast<float>(t.c),
                          static_cast<float>(t.d), static_cast<float>(t.e), static_cast<float>(t.f));
}

// ---- Reading the glyphs drawn -------------------------------------------------------------

struct RawGlyph {
    fz_font* font;
    int gid;
    int ucs;
    fz_matrix matrix;  // glyph space at size 1 to user space
    bool invisible;
};

struct GlyphDevice {
    fz_device super;
    fz_matrix toUser;
    std::vector<RawGlyph>* out;
};

void Collect(fz_device* device, const fz_text* text, fz_matrix ctm, bool invisible) {
    auto* d = reinterpret_cast<GlyphDevice*>(device);
    const fz_matrix toUser = fz_concat(ctm, d->toUser);
    for (const fz_text_span* span = text->head; span; span = span->next)
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& item = span->items[i];
            if (item.gid < 0)
                continue;  // the further characters of a ligature share its glyph
            fz_matrix m = span->trm;
            m.e = item.x;
            m.f = item.y;
            d->out->push_back({span->font, item.gid, item.ucs, fz_concat(m, toUser), invisible});
        }
}

void FillText(fz_context*, fz_device* d, const fz_text* t, fz_matrix ctm, fz_colorspace*, const float*, float,
              fz_color_params) {
    Collect(d, t, ctm, false);
}
void StrokeText(fz_context*, fz_device* d, const fz_text* t, const fz_stroke_state*, fz_matrix ctm, fz_colorspace*,
                const float*, float, fz_color_params) {
    Collect(d, t, ctm, false);
}
void ClipText(fz_context*, fz_device* d, const fz_text* t, fz_matrix ctm, fz_rect) { Collect(d, t, ctm, false); }
void ClipStrokeText(fz_context*, fz_device* d, const fz_text* t, const fz_stroke_state*, fz_matrix ctm, fz_rect) {
    Collect(d, t, ctm, false);
}
void IgnoreText(fz_context*, fz_device* d, const fz_text* t, fz_matrix ctm) { Collect(d, t, ctm, true); }

// A font of the page's resources, loaded as the interpreter loads it.
struct PageFont {
    int object = 0;
    pdf_font_desc* desc = nullptr;
    bool type0 = false;
};

// Every font of the page's resources and of the forms it draws; throws MuPDF errors.
void CollectFonts(fz_context* ctx, pdf_obj* resources, std::set<int>* seen, std::vector<PageFont>* fonts, int depth) {
    if (!pdf_is_dict(ctx, resources) || depth > 16)
        return;
    pdf_obj* dict = pdf_dict_get(ctx, resources, PDF_NAME(Font));
    for (int i = 0, n = pdf_dict_len(ctx, dict); i < n; ++i) {
        pdf_obj* font = pdf_dict_get_val(ctx, dict, i);
        const int object = pdf_to_num(ctx, font);
        if (!pdf_is_dict(ctx, font) || object <= 0 || !seen->insert(object).second)
            continue;
        pdf_font_desc* desc = nullptr;
        fz_try(ctx) desc = pdf_load_font(ctx, pdf_get_bound_document(ctx, font), resources, font);
        fz_catch(ctx) desc = nullptr;
        if (desc)
            fonts->push_back({object, desc, pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type0)) != 0});
    }
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    for (int i = 0, n = pdf_dict_len(ctx, xobjects); i < n; ++i) {
        pdf_obj* xobject = pdf_dict_get_val(ctx, xobjects, i);
        const int object = pdf_to_num(ctx, xobject);
        if (object <= 0 || !pdf_name_eq(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Subtype)), PDF_NAME(Form)) ||
            !seen->insert(-object).second)
            continue;
        CollectFonts(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Resources)), seen, fonts, depth + 1);
    }
}

// The code of a CID in the font's encoding, as the bytes a string shows it with; empty when the
// encoding has none.
std::string BytesOf(const pdf_cmap* cmap, int cid, bool type0) {
    if (!type0)
        return cid >= 0 && cid < 256 ? std::string(1, static_cast<char>(cid)) : std::string();
    for (const pdf_cmap* c = cmap; c; c = c->usecmap) {
        long long code = -1;
        for (int i = 0; i < c->rlen && code < 0; ++i)
            if (cid >= c->ranges[i].out && cid <= c->ranges[i].out + (c->ranges[i].high - c->ranges[i].low))
                code = c->ranges[i].low + (cid - c->ranges[i].out);
        for (int i = 0; i < c->xlen && code < 0; ++i)
            if (static_cast<unsigned>(cid) >= c->xranges[i].out &&
                static_cast<unsigned>(cid) <= c->xranges[i].out + (c->xranges[i].high - c->xranges[i].low))
                code = c->xranges[i].low + (cid - c->xranges[i].out);
        if (code < 0)
            continue;
        for (int s = 0; s < cmap->codespace_len; ++s)
            if (code >= cmap->codespace[s].low && code <= cmap->codespace[s].high) {
                std::string bytes;
                for (int b = cmap->codespace[s].n - 1; b >= 0; --b)
                    bytes += static_cast<char>((code >> (8 * b)) & 0xFF);
                return bytes;
            }
    }
    return {};
}

// The first code point a CID stands for; -1 for none.
int UnicodeOf(const pdf_font_desc* desc, int cid) {
    if (desc->to_unicode) {
        int out[8];
        if (pdf_lookup_cmap_full(desc->to_unicode, static_cast<unsigned>(cid), out) > 0)
            return out[0];
    }
    if (cid >= 0 && static_cast<size_t>(cid) < desc->cid_to_ucs_len && desc->cid_to_ucs[cid])
        return desc->cid_to_ucs[cid];
    return -1;
}

// The CIDs a font maps to code points: every code of a simple font, the ToUnicode entries of a
// composite one.
std::vector<int> MappedCids(const pdf_font_desc* desc, bool type0) {
    std::vector<int> cids;
    if (!type0) {
        for (int c = 0; c < 256; ++c)
            cids.push_back(c);
        return cids;
    }
    if (desc->to_unicode)
        for (const pdf_cmap* c = desc->to_unicode; c; c = c->usecmap) {
            for (int i = 0; i < c->rlen && static_cast<int>(cids.size()) < kMaxCoverage; ++i)
                for (int k = c->ranges[i].low; k <= c->ranges[i].high; ++k)
                    cids.push_back(k);
            for (int i = 0; i < c->xlen && static_cast<int>(cids.size()) < kMaxCoverage; ++i)
                for (unsigned k = c->xranges[i].low; k <= c->xranges[i].high && cids.size() < kMaxCoverage; ++k)
                    cids.push_back(static_cast<int>(k));
            for (int i = 0; i < c->mlen; ++i)
                cids.push_back(static_cast<int>(c->mranges[i].low));
        }
    for (size_t c = 0; c < desc->cid_to_ucs_len && cids.size() < kMaxCoverage; ++c)
        cids.push_back(static_cast<int>(c));
    std::sort(cids.begin(), cids.end());
    cids.erase(std::unique(cids.begin(), cids.end()), cids.end());
    return cids;
}

// Whether the font draws something for the glyph: a subset's missing glyphs are empty.
bool HasGlyph(fz_context* ctx, fz_font* font, int gid, int ucs) {
    if (gid <= 0)
        return false;
    if (ucs == ' ' || ucs == 0xA0)
        return true;
    fz_rect box = fz_empty_rect;
    fz_try(ctx) box = fz_bound_glyph(ctx, font, gid, fz_identity);
    fz_catch(ctx) box = fz_empty_rect;
    return !fz_is_empty_rect(box);
}

double Advance(fz_context* ctx, pdf_font_desc* desc, int cid) {
    return pdf_lookup_hmtx(ctx, desc, cid).w / 1000.0;
}

// What the font can draw, by code point.
void Coverage(fz_context* ctx, pdf_font_desc* desc, bool type0, RunFont* out) {
    if (fz_font_t3_procs(ctx, desc->font))
        return;  // a Type 3 font's widths are in its own glyph space: only its drawn glyphs are used
    for (int cid : MappedCids(desc, type0)) {
        const int ucs = UnicodeOf(desc, cid);
        if (ucs <= 0 || out->glyphs.count(static_cast<uint32_t>(ucs)))
            continue;
        if (!HasGlyph(ctx, desc->font, pdf_font_cid_to_gid(ctx, desc, cid), ucs))
            continue;
        std::string bytes = BytesOf(desc->encoding, cid, type0);
        if (!bytes.empty())
            out->glyphs[static_cast<uint32_t>(ucs)] = {std::move(bytes), Advance(ctx, desc, cid)};
    }
}

}  // namespace

bool ReadDrawnGlyphs(fz_context* ctx, pdf_document* doc, fz_display_list* list, int pageObject,
                     const PageTransform& toUser, const std::vector<GlyphKey>& near, std::vector<DrawnGlyph>* out,
                     std::map<int, RunFont>* fonts) {
    std::vector<RawGlyph> raw;
    std::vector<PageFont> pageFonts;
    std::set<int> seen;
    fz_device* device = nullptr;
    pdf_obj* page = nullptr;
    bool ok = false;
    fz_var(device);
    fz_var(page);
    fz_var(ok);
    fz_try(ctx) {
        auto* d = fz_new_derived_device(ctx, GlyphDevice);
        device = &d->super;
        device->fill_text = FillText;
        device->stroke_text = StrokeText;
        device->clip_text = ClipText;
        device->clip_stroke_text = ClipStrokeText;
        device->ignore_text = IgnoreText;
        d->toUser = ToFzMatrix(toUser);
        d->out = &raw;
        fz_run_display_list(ctx, list, device, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, device);
        page = pdf_load_object(ctx, doc, pageObject);
        CollectFonts(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), &seen, &pageFonts, 0);
        ok = true;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx) ok = false;

    if (ok) {
        // The interpreter and the walk above load a font once through the store; a font dropped
        // from the store meanwhile is known by its name.
        std::unordered_map<const fz_font*, size_t> byFont;
        std::map<std::string, size_t> byName;
        for (size_t i = 0; i < pageFonts.size(); ++i) {
            byFont[pageFonts[i].desc->font] = i;
            byName.emplace(fz_font_name(ctx, pageFonts[i].desc->font), i);
        }
        std::vector<char> covered(pageFonts.size(), 0);
        // Per font, the CIDs of each glyph index, made when a glyph of the font is first met.
        std::vector<std::unordered_map<int, std::vector<int>>> cidsOf(pageFonts.size());
        std::vector<char> mapped(pageFonts.size(), 0);
        for (const RawGlyph& g : raw) {
            if (std::none_of(near.begin(), near.end(), [&](const GlyphKey& k) {
                    return std::abs(k.x - g.matrix.e) <= kSamePlace && std::abs(k.y - g.matrix.f) <= kSamePlace;
                }))
                continue;
            DrawnGlyph& drawn = out->emplace_back();
            drawn.code = g.ucs > 0 ? static_cast<uint32_t>(g.ucs) : 0xFFFD;
            drawn.x = g.matrix.e;
            drawn.y = g.matrix.f;
            drawn.matrix = FromFz(g.matrix);
            drawn.invisible = g.invisible;
            auto it = byFont.find(g.font);
            auto named = it == byFont.end() ? byName.find(fz_font_name(ctx, g.font)) : byName.end();
            if (it == byFont.end() && named == byName.end())
                continue;
            const size_t index = it != byFont.end() ? it->second : named->second;
            const PageFont& font = pageFonts[index];
            // The CID that shows this glyph and character: a simple font's code, or a composite
            // font's CID by its ToUnicode entry.
            if (!mapped[index]) {
                mapped[index] = 1;
                for (int candidate : MappedCids(font.desc, font.type0))
                    cidsOf[index][pdf_font_cid_to_gid(ctx, font.desc, candidate)].push_back(candidate);
            }
            int cid = -1;
            for (int candidate : cidsOf[index][g.gid]) {
                const bool same = UnicodeOf(font.desc, candidate) == g.ucs;
                if (same || cid < 0)
                    cid = candidate;
                if (same)
                    break;
            }
            if (cid < 0 && font.type0 && !font.desc->cid_to_gid)
                cid = g.gid;  // an identity CIDToGIDMap without ToUnicode
            if (cid < 0)
                continue;
            drawn.bytes = BytesOf(font.desc->encoding, cid, font.type0);
            if (drawn.bytes.empty())
                continue;
            drawn.fontObject = font.object;
            drawn.advance = Advance(ctx, font.desc, cid);
            if (fonts && !covered[index]) {
                covered[index] = 1;
                Coverage(ctx, font.desc, font.type0, &(*fonts)[font.object]);
            }
        }
    }
    for (PageFont& f : pageFonts)
        pdf_drop_font(ctx, f.desc);
    return ok;
}

// ---- Removing glyphs by identity ----------------------------------------------------------

namespace {

// The text state a show operator needs to place its glyphs.
struct TextState {
    fz_matrix ctm = fz_identity;
    pdf_font_desc* font = nullptr;  // kept by the pass
    float size = 0, charSpace = 0, wordSpace = 0, scale = 1, leading = 0, rise = 0;
};

// One pass over a page's content: every operator goes on to the writer unchanged but the text
// shows holding a glyph to remove, where that glyph becomes the move it made, so nothing else
// on the page changes place. MuPDF's own text filter moves the next text object when it drops
// a whole one.
struct RemovalPass {
    pdf_processor writer;  // the writer's own operators
    const std::vector<GlyphKey>* keys = nullptr;
    std::vector<char> matched;
    std::vector<TextState> stack{TextState{}};
    fz_matrix tm = fz_identity, tlm = fz_identity;
    pdf_document* doc = nullptr;
    std::vector<pdf_font_desc*> fonts;  // kept while the states name them
};

thread_local RemovalPass* pass = nullptr;

TextState& State() { return pass->stack.back(); }

void OnQ(fz_context* ctx, pdf_processor* p) {
    pass->stack.push_back(State());
    pass->writer.op_q(ctx, p);
}
void OnUnQ(fz_context* ctx, pdf_processor* p) {
    if (pass->stack.size() > 1)
        pass->stack.pop_back();
    pass->writer.op_Q(ctx, p);
}
void OnCm(fz_context* ctx, pdf_processor* p, float a, float b, float c, float d, float e, float f) {
    State().ctm = fz_concat(fz_make_matrix(a, b, c, d, e, f), State().ctm);
    pass->writer.op_cm(ctx, p, a, b, c, d, e, f);
}
void OnBT(fz_context* ctx, pdf_processor* p) {
    pass->tm = pass->tlm = fz_identity;
    pass->writer.op_BT(ctx, p);
}
void OnTm(fz_context* ctx, pdf_processor* p, float a, float b, float c, float d, float e, float f) {
    pass->tm = pass->tlm = fz_make_matrix(a, b, c, d, e, f);
    pass->writer.op_Tm(ctx, p, a, b, c, d, e, f);
}
void Translate(float tx, float ty) {
    pass->tlm = fz_pre_translate(pass->tlm, tx, ty);
    pass->tm = pass->tlm;
}
void OnTd(fz_context* ctx, pdf_processor* p, float tx, float ty) {
    Translate(tx, ty);
    pass->writer.op_Td(ctx, p, tx, ty);
}
void OnTD(fz_context* ctx, pdf_processor* p, float tx, float ty) {
    State().leading = -ty;
    Translate(tx, ty);
    pass->writer.op_TD(ctx, p, tx, ty);
}
void OnTstar(fz_context* ctx, pdf_processor* p) {
    Translate(0, -State().leading);
    pass->writer.op_Tstar(ctx, p);
}
void OnTf(fz_context* ctx, pdf_processor* p, const char* name, pdf_font_desc* font, float size) {
    pass->fonts.push_back(pdf_keep_font(ctx, font));
    State().font = font;
    State().size = size;
    pass->writer.op_Tf(ctx, p, name, font, size);
}
void OnTc(fz_context* ctx, pdf_processor* p, float v) {
    State().charSpace = v;
    pass->writer.op_Tc(ctx, p, v);
}
void OnTw(fz_context* ctx, pdf_processor* p, float v) {
    State().wordSpace = v;
    pass->writer.op_Tw(ctx, p, v);
}
void OnTz(fz_context* ctx, pdf_processor* p, float v) {
    State().scale = v / 100;
    pass->writer.op_Tz(ctx, p, v);
}
void OnTL(fz_context* ctx, pdf_processor* p, float v) {
    State().leading = v;
    pass->writer.op_TL(ctx, p, v);
}
void OnTs(fz_context* ctx, pdf_processor* p, float v) {
    State().rise = v;
    pass->writer.op_Ts(ctx, p, v);
}

// Places the glyphs of one string, advancing the text matrix; drops those that are keys and
// appends what is shown to the array, a dropped glyph as the move it made. True when a glyph
// was dropped.
bool ShowString(fz_context* ctx, const unsigned char* s, size_t len, pdf_obj* array) {
    const TextState& st = State();
    pdf_font_desc* font = st.font;
    const float th = st.scale;
    if (!font || font->wmode || st.size == 0 || th == 0)
        return false;  // passed on as it is; a key in it stays unmatched
    bool dropped = false;
    size_t runStart = 0;
    const unsigned char* end = s + len;
    const unsigned char* at = s;
    auto flush = [&](const unsigned char* upTo) {
        if (upTo > s + runStart)
            pdf_array_push_drop(ctx, array, pdf_new_string(ctx, reinterpret_cast<const char*>(s + runStart),
                                                           static_cast<size_t>(upTo - (s + runStart))));
    };
    while (at < end) {
        unsigned int code = 0;
        const int n = pdf_decode_cmap(font->encoding, const_cast<unsigned char*>(at), const_cast<unsigned char*>(end), &code);
        if (n <= 0)
            break;
        const int cid = pdf_lookup_cmap(font->encoding, code);
        int ucs = UnicodeOf(font, cid);
        if (ucs <= 0)
            ucs = FZ_REPLACEMENT_CHARACTER;
        const fz_matrix trm = fz_concat(fz_make_matrix(st.size * th, 0, 0, st.size, 0, st.rise), pass->tm);
        const fz_point origin = fz_transform_point(fz_make_point(0, 0), fz_concat(trm, st.ctm));
        const double w = Advance(ctx, font, cid >= 0 ? cid : 0);
        float tx = static_cast<float>(w * st.size) + st.charSpace;
        if (n == 1 && code == 32)
            tx += st.wordSpace;
        tx *= th;
        bool drop = false;
        for (size_t k = 0; k < pass->keys->size(); ++k) {
            const GlyphKey& key = (*pass->keys)[k];
            if (key.code == static_cast<uint32_t>(ucs) && std::abs(key.x - origin.x) <= kSamePlace &&
                std::abs(key.y - origin.y) <= kSamePlace) {
                pass->matched[k] = 1;
                drop = true;
            }
        }
        if (drop) {
            flush(at);
            runStart = static_cast<size_t>(at + n - s);
            // A negative number moves on by its thousandths of the font size.
            pdf_array_push_real(ctx, array, -tx * 1000 / (st.size * th));
            dropped = true;
        }
        pass->tm = fz_pre_translate(pass->tm, tx, 0);
        at += n;
    }
    flush(end);
    return dropped;
}

void OnTJ(fz_context* ctx, pdf_processor* p, pdf_obj* array) {
    pdf_obj* shown = pdf_new_array(ctx, pass->doc, pdf_array_len(ctx, array));
    bool dropped = false;
    fz_try(ctx) {
        for (int i = 0, n = pdf_array_len(ctx, array); i < n; ++i) {
            pdf_obj* item = pdf_array_get(ctx, array, i);
            if (pdf_is_string(ctx, item)) {
                dropped = ShowString(ctx, reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, item)),
                                     pdf_to_str_len(ctx, item), shown) || dropped;
            } else if (pdf_is_number(ctx, item)) {
                const float adjust = pdf_to_real(ctx, item);
                pass->tm = fz_pre_translate(pass->tm, -adjust / 1000 * State().size * State().scale, 0);
                pdf_array_push_real(ctx, shown, adjust);
            }
        }
        pass->writer.op_TJ(ctx, p, dropped ? shown : array);
    }
    fz_always(ctx) pdf_drop_obj(ctx, shown);
    fz_catch(ctx) fz_rethrow(ctx);
}

void ShowOne(fz_context* ctx, pdf_processor* p, char* str, size_t len, void (*plain)(fz_context*, pdf_processor*, char*, size_t)) {
    pdf_obj* shown = pdf_new_array(ctx, pass->doc, 4);
    fz_try(ctx) {
        if (ShowString(ctx, reinterpret_cast<const unsigned char*>(str), len, shown))
            pass->writer.op_TJ(ctx, p, shown);
        else
            plain(ctx, p, str, len);
    }
    fz_always(ctx) pdf_drop_obj(ctx, shown);
    fz_catch(ctx) fz_rethrow(ctx);
}

void OnTj(fz_context* ctx, pdf_processor* p, char* str, size_t len) { ShowOne(ctx, p, str, len, pass->writer.op_Tj); }

void OnSquote(fz_context* ctx, pdf_processor* p, char* str, size_t len) {
    Translate(0, -State().leading);
    pass->writer.op_Tstar(ctx, p);
    ShowOne(ctx, p, str, len, pass->writer.op_Tj);
}

void OnDquote(fz_context* ctx, pdf_processor* p, float aw, float ac, char* str, size_t len) {
    State().wordSpace = aw;
    State().charSpace = ac;
    pass->writer.op_Tw(ctx, p, aw);
    pass->writer.op_Tc(ctx, p, ac);
    Translate(0, -State().leading);
    pass->writer.op_Tstar(ctx, p);
    ShowOne(ctx, p, str, len, pass->writer.op_Tj);
}

}  // namespace

bool RemoveGlyphs(fz_context* ctx, pdf_document* doc, int pageIndex, const std::vector<GlyphKey>& keys, bool* found) {
    *found = false;
    if (keys.empty() || !StartOperation(ctx, doc, "Remove text"))
        return false;
    RemovalPass state;
    state.keys = &keys;
    state.matched.assign(keys.size(), 0);
    state.doc = doc;
    pdf_obj* page = nullptr;
    fz_buffer* content = nullptr;
    pdf_processor* writer = nullptr;
    pdf_obj* stream = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(content);
    fz_var(writer);
    fz_var(stream);
    fz_var(ok);
    pass = &state;
    fz_try(ctx) {
        page = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, doc, pageIndex));
        content = fz_new_buffer(ctx, 4096);
        writer = pdf_new_buffer_processor(ctx, content, 0);
        state.writer = *writer;
        writer->op_q = OnQ;
        writer->op_Q = OnUnQ;
        writer->op_cm = OnCm;
        writer->op_BT = OnBT;
        writer->op_Tm = OnTm;
        writer->op_Td = OnTd;
        writer->op_TD = OnTD;
        writer->op_Tstar = OnTstar;
        writer->op_Tf = OnTf;
        writer->op_Tc = OnTc;
        writer->op_Tw = OnTw;
        writer->op_Tz = OnTz;
        writer->op_TL = OnTL;
        writer->op_Ts = OnTs;
        writer->op_TJ = OnTJ;
        writer->op_Tj = OnTj;
        writer->op_squote = OnSquote;
        writer->op_dquote = OnDquote;
        pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        pdf_process_contents(ctx, writer, doc, resources, pdf_dict_get(ctx, page, PDF_NAME(Contents)), nullptr);
        pdf_close_processor(ctx, writer);
        *found = std::all_of(state.matched.begin(), state.matched.end(), [](char m) { return m != 0; });
        if (*found) {
            stream = pdf_add_stream(ctx, doc, content, nullptr, 0);
            pdf_dict_put(ctx, page, PDF_NAME(Contents), stream);
        }
        ok = true;
    }
    fz_always(ctx) {
        pass = nullptr;
        for (pdf_font_desc* font : state.fonts)
            pdf_drop_font(ctx, font);
        pdf_drop_obj(ctx, stream);
        pdf_drop_processor(ctx, writer);
        fz_drop_buffer(ctx, content);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok && *found;
}

// ---- Writing text -------------------------------------------------------------------------

namespace {

// The name the page's fonts give that font object, added when it has none.
void NameOf(fz_context* ctx, pdf_document* doc, pdf_obj* fontDict, int object, char (&name)[32]) {
    pdf_obj* font = pdf_load_object(ctx, doc, object);
    const bool there = pdf_is_dict(ctx, font) && pdf_dict_get(ctx, font, PDF_NAME(Subtype));
    pdf_drop_obj(ctx, font);
    if (!there)
        fz_throw(ctx, FZ_ERROR_GENERIC, "font object %d is gone", object);
    for (int i = 0, n = pdf_dict_len(ctx, fontDict); i < n; ++i)
        if (pdf_to_num(ctx, pdf_dict_get_val(ctx, fontDict, i)) == object) {
            std::snprintf(name, sizeof name, "%s", pdf_to_name(ctx, pdf_dict_get_key(ctx, fontDict, i)));
            return;
        }
    pdf_obj* ref = pdf_new_indirect(ctx, doc, object, 0);
    fz_try(ctx) PutUnused(ctx, fontDict, "FvF", ref, name);
    fz_always(ctx) pdf_drop_obj(ctx, ref);
    fz_catch(ctx) fz_rethrow(ctx);
}

// HarfBuzz's subsetter is loaded the first time a font is cut, not with the engine: it is a
// megabyte of relocated code in every start, and only added text uses it.
struct Subsetter {
    Zarvel::Core::DyLib library;
    decltype(&hb_subset_input_create_or_fail) createInput = nullptr;
    decltype(&hb_subset_input_unicode_set) unicodeSet = nullptr;
    decltype(&hb_subset_input_set_flags) setFlags = nullptr;
    decltype(&hb_subset_or_fail) subset = nullptr;
    decltype(&hb_subset_input_destroy) destroyInput = nullptr;

    Subsetter() {
        library.OpenSystemWith(FOLVANE_HB_SUBSET_LIBRARY, "fonts added to pages are embedded whole",
                               &createInput, "hb_subset_input_create_or_fail", &unicodeSet, "hb_subset_input_unicode_set",
                               &setFlags, "hb_subset_input_set_flags", &subset, "hb_subset_or_fail",
                               &destroyInput, "hb_subset_input_destroy");
    }
};

// Loaded once, by the first font cut, and kept for the rest of the run.
const Subsetter& TheSubsetter() {
    static const Subsetter* subsetter = new Subsetter;
    return *subsetter;
}

// The font file cut down to the glyphs of those code points, glyph indexes kept; null when it
// cannot be cut (the whole file is embedded then).
fz_buffer* SubsetFont(fz_context* ctx, fz_buffer* whole, int index, const std::set<uint32_t>& codes) {
    const Subsetter& hb = TheSubsetter();
    if (!hb.createInput)
        return nullptr;
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, whole, &data);
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
    hb_subset_input_t* input = hb.createInput();
    hb_face_t* cut = nullptr;
    fz_buffer* out = nullptr;
    if (input) {
        hb_set_t* unicodes = hb.unicodeSet(input);
        for (uint32_t c : codes)
            hb_set_add(unicodes, c);
        // Kept glyph indexes: MuPDF writes them as the CIDs of an Identity-H font.
        hb.setFlags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
        cut = hb.subset(face, input);
    }
    if (cut) {
        hb_blob_t* result = hb_face_reference_blob(cut);
        unsigned length = 0;
        const char* bytes = hb_blob_get_data(result, &length);
        if (bytes && length > 0) {
            fz_try(ctx) out = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes), length);
            fz_catch(ctx) out = nullptr;
        }
        hb_blob_destroy(result);
        hb_face_destroy(cut);
    }
    if (input)
        hb.destroyInput(input);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

// MuPDF keeps the fonts it added by digest and hands the same object out again; an undo, a
// redo or a save can leave that object gone or another one's. Every added font is a new object.
void ForgetAddedFonts(fz_context* ctx, pdf_document* doc) {
    fz_drop_hash_table(ctx, doc->resources.fonts);
    doc->resources.fonts = nullptr;
}

// Names a font added as a subset the way readers tell subsets: "ABCDEF+Name", the tag made
// from the code points it holds.
void TagSubset(fz_context* ctx, pdf_obj* font, const std::set<uint32_t>& codes) {
    uint32_t hash = 2166136261u;
    for (uint32_t c : codes)
        hash = (hash ^ c) * 16777619u;
    char tag[8];
    for (int i = 0; i < 6; ++i) {
        tag[i] = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    tag[6] = '+';
    tag[7] = 0;
    auto retag = [&](pdf_obj* dict, pdf_obj* key) {
        const char* name = pdf_to_name(ctx, pdf_dict_get(ctx, dict, key));
        if (!name[0])
            return;
        char tagged[256];
        std::snprintf(tagged, sizeof tagged, "%s%s", tag, name);
        pdf_dict_put_name(ctx, dict, key, tagged);
    };
    retag(font, PDF_NAME(BaseFont));
    pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
    retag(descendant, PDF_NAME(BaseFont));
    retag(pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor)), PDF_NAME(FontName));
}

// A font program held in a buffer, as harfbuzz reads it; the buffer outlives it.
class HbFace {
public:
    HbFace(fz_context* ctx, fz_buffer* buffer, int index) {
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(ctx, buffer, &data);
        blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                              HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face = hb_face_create(blob, static_cast<unsigned>(index));
        font = hb_font_create(face);
    }
    ~HbFace() {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    HbFace(const HbFace&) = delete;
    HbFace& operator=(const HbFace&) = delete;

    std::string PostScriptName() const {
        char name[128];
        unsigned size = sizeof name;
        if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name) == 0)
            return {};
        return name;
    }
    hb_codepoint_t Glyph(uint32_t code) const {
        hb_codepoint_t gid = 0;
        return hb_font_get_nominal_glyph(font, code, &gid) ? gid : 0;
    }
    std::set<uint32_t> Codes() const {
        std::set<uint32_t> codes;
        hb_set_t* set = hb_set_create();
        hb_face_collect_unicodes(face, set);
        for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(set, &c);)
            codes.insert(c);
        hb_set_destroy(set);
        return codes;
    }

private:
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
};

// A font added to the page earlier, by its name in the page's fonts.
struct AddedCut {
    std::string name;
    int object = 0;
    std::set<uint32_t> codes;  // what its program holds
};

// Among the fonts this editor added to the page (written with Identity-H, glyph indexes kept),
// one cut from the same face: its program has the face's PostScript name and draws each of its
// code points with the face's glyph.
std::optional<AddedCut> FindAddedCut(fz_context* ctx, pdf_obj* fontDict, const HbFace& whole) {
    const std::string wanted = whole.PostScriptName();
    if (wanted.empty())
        return std::nullopt;
    for (int i = 0, n = pdf_dict_len(ctx, fontDict); i < n; ++i) {
        const char* name = pdf_to_name(ctx, pdf_dict_get_key(ctx, fontDict, i));
        pdf_obj* font = pdf_dict_get_val(ctx, fontDict, i);
        if (std::strncmp(name, "FvF", 3) != 0 || !pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type0)) ||
            !pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Encoding)), PDF_NAME(Identity_H)))
            continue;
        pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
        pdf_obj* map = pdf_dict_get(ctx, descendant, PDF_NAME(CIDToGIDMap));
        // A TrueType program, or an OpenType one (CFF outlines in the same tables).
        pdf_obj* descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
        pdf_obj* file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile2));
        if (!file) {
            file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile3));
            if (!pdf_name_eq(ctx, pdf_dict_get(ctx, file, PDF_NAME(Subtype)), PDF_NAME(OpenType)))
                file = nullptr;
        }
        if ((map && !pdf_name_eq(ctx, map, PDF_NAME(Identity))) || !pdf_is_stream(ctx, file))
            continue;
        fz_buffer* program = nullptr;
        fz_try(ctx) program = pdf_load_stream(ctx, file);
        fz_catch(ctx) continue;  // an unreadable program is not reused
        std::optional<AddedCut> found;
        {
            const HbFace cut(ctx, program, 0);
            std::set<uint32_t> codes = cut.Codes();
            if (cut.PostScriptName() == wanted && !codes.empty() &&
                std::all_of(codes.begin(), codes.end(), [&](uint32_t c) { return cut.Glyph(c) == whole.Glyph(c); }))
                found = AddedCut{name, pdf_to_num(ctx, font), std::move(codes)};
        }
        fz_drop_buffer(ctx, program);
        if (found)
            return found;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// Runs `each(font, i)` for every code with the face's font file loaded; false when MuPDF failed.
template <typename Each>
bool ForEachCode(fz_context* ctx, const FontFace& face, size_t count, Each each) {
    fz_font* font = nullptr;
    bool ok = false;
    fz_var(font);
    fz_var(ok);
    fz_try(ctx) {
        font = fz_new_font_from_file(ctx, nullptr, face.path.c_str(), face.index, 0);
        for (size_t i = 0; i < count; ++i)
            each(font, i);
        ok = true;
    }
    fz_always(ctx) fz_drop_font(ctx, font);
    fz_catch(ctx) ok = false;
    return ok;
}

}  // namespace

bool GlyphIndexes(fz_context* ctx, const FontFace& face, const std::vector<uint32_t>& codes,
                  std::vector<uint32_t>* out) {
    out->assign(codes.size(), 0);
    return ForEachCode(ctx, face, codes.size(), [&](fz_font* font, size_t i) {
        (*out)[i] = static_cast<uint32_t>(fz_encode_character(ctx, font, static_cast<int>(codes[i])));
    });
}

bool GlyphAdvances(fz_context* ctx, const FontFace& face, const std::vector<uint32_t>& codes,
                   std::vector<double>* out) {
    out->assign(codes.size(), 0);
    return ForEachCode(ctx, face, codes.size(), [&](fz_font* font, size_t i) {
        (*out)[i] = fz_advance_glyph(ctx, font, fz_encode_character(ctx, font, static_cast<int>(codes[i])), 0);
    });
}

bool AddText(fz_context* ctx, pdf_document* doc, int pageObject, const std::vector<FontFace>& faces,
             const std::vector<TextGlyph>& glyphs) {
    if (glyphs.empty() || !StartOperation(ctx, doc, "Add text"))
        return false;
    // The code points each added font draws, so that it is embedded with those glyphs only.
    std::vector<std::set<uint32_t>> used(faces.size());
    for (const TextGlyph& g : glyphs)
        if (g.font >= 0 && static_cast<size_t>(g.font) < faces.size())
            used[static_cast<size_t>(g.font)].insert(g.code);
    std::vector<std::array<char, 32>> fontNames(faces.size());
    std::vector<fz_font*> fonts(faces.size(), nullptr);
    std::optional<AddedCut> earlier;
    std::set<uint32_t> codes;
    // Added fonts replaced by a larger cut of the same face, by object: their glyphs keep their
    // indexes in it, so their text is written under its name.
    std::map<int, std::string> widened;
    pdf_obj* page = nullptr;
    fz_buffer* drawing = nullptr;
    fz_buffer* whole = nullptr;
    fz_buffer* cut = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(drawing);
    fz_var(whole);
    fz_var(cut);
    fz_var(ok);
    fz_try(ctx) {
        ForgetAddedFonts(ctx, doc);
        page = pdf_load_object(ctx, doc, pageObject);
        pdf_obj* fontDict = OwnResources(ctx, doc, page, PDF_NAME(Font));
        for (size_t i = 0; i < faces.size(); ++i) {
            if (used[i].empty())
                continue;
            whole = fz_read_file(ctx, faces[i].path.c_str());
            // A font added to this page earlier from the same face serves again: as it is when
            // it holds these letters, else cut anew with its letters and these.
            {
                const HbFace face(ctx, whole, faces[i].index);
                earlier = FindAddedCut(ctx, fontDict, face);
            }
            if (earlier && std::includes(earlier->codes.begin(), earlier->codes.end(), used[i].begin(), used[i].end())) {
                fonts[i] = fz_new_font_from_buffer(ctx, nullptr, whole, faces[i].index, 0);
                fz_drop_buffer(ctx, whole);
                whole = nullptr;
                std::snprintf(fontNames[i].data(), fontNames[i].size(), "%s", earlier->name.c_str());
                continue;
            }
            codes = used[i];
            if (earlier)
                codes.insert(earlier->codes.begin(), earlier->codes.end());
            cut = SubsetFont(ctx, whole, faces[i].index, codes);
            fonts[i] = cut ? fz_new_font_from_buffer(ctx, nullptr, cut, 0, 0)
                           : fz_new_font_from_buffer(ctx, nullptr, whole, faces[i].index, 0);
            const bool subset = cut != nullptr;
            fz_drop_buffer(ctx, cut);
            cut = nullptr;
            fz_drop_buffer(ctx, whole);
            whole = nullptr;
            pdf_obj* ref = pdf_add_cid_font(ctx, doc, fonts[i]);
            char name[32];
            fz_try(ctx) {
                if (subset)
                    TagSubset(ctx, ref, codes);
                if (earlier) {
                    std::snprintf(name, sizeof name, "%s", earlier->name.c_str());
                    pdf_dict_puts(ctx, fontDict, name, ref);
                    widened[earlier->object] = earlier->name;
                } else {
                    PutUnused(ctx, fontDict, "FvF", ref, name);
                }
            }
            fz_always(ctx) pdf_drop_obj(ctx, ref);
            fz_catch(ctx) fz_rethrow(ctx);
            std::copy(name, name + 32, fontNames[i].data());
        }
        pdf_obj* states = OwnResources(ctx, doc, page, PDF_NAME(ExtGState));
        drawing = fz_new_buffer(ctx, 256 * glyphs.size());
        for (const TextGlyph& g : glyphs) {
            char name[32];
            if (g.font >= 0)
                std::snprintf(name, sizeof name, "%s", fontNames[static_cast<size_t>(g.font)].data());
            else if (const auto w = widened.find(g.fontObject); w != widened.end())
                std::snprintf(name, sizeof name, "%s", w->second.c_str());
            else
                NameOf(ctx, doc, fontDict, g.fontObject, name);
            fz_append_printf(ctx, drawing, "q %g %g %g rg ", g.red, g.green, g.blue);
            if (g.alpha < 1) {
                pdf_obj* state = pdf_new_dict(ctx, doc, 2);
                char stateName[32];
                fz_try(ctx) {
                    pdf_dict_put(ctx, state, PDF_NAME(Type), PDF_NAME(ExtGState));
                    pdf_dict_put_real(ctx, state, PDF_NAME(ca), g.alpha);
                    PutUnused(ctx, states, "FvGs", state, stateName);
                }
                fz_always(ctx) pdf_drop_obj(ctx, state);
                fz_catch(ctx) fz_rethrow(ctx);
                fz_append_printf(ctx, drawing, "/%s gs ", stateName);
            }
            const TransformMatrix& m = g.matrix;
            fz_append_printf(ctx, drawing, "BT %s/%s 1 Tf %g %g %g %g %g %g Tm <", g.invisible ? "3 Tr " : "", name,
                             m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
            if (g.font >= 0) {
                // Added fonts are written with Identity-H: two bytes of glyph index.
                const int gid =
                    fz_encode_character(ctx, fonts[static_cast<size_t>(g.font)], static_cast<int>(g.code));
                fz_append_printf(ctx, drawing, "%04x", gid & 0xFFFF);
            } else {
                for (char b : g.bytes)
                    fz_append_printf(ctx, drawing, "%02x", static_cast<unsigned char>(b));
            }
            fz_append_string(ctx, drawing, "> Tj ET Q\n");
        }
        AppendContent(ctx, doc, page, drawing);
        ok = true;
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, cut);
        fz_drop_buffer(ctx, whole);
        fz_drop_buffer(ctx, drawing);
        pdf_drop_obj(ctx, page);
        for (fz_font* font : fonts)
            fz_drop_font(ctx, font);
    }
    fz_catch(ctx) ok = false;
    EndOperation(ctx, doc);
    return ok;
}

}  // namespace Zarvel::PDF::Core::Mu
