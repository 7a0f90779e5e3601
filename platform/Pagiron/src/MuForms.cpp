#include "MuForms.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

namespace Zarvel::PDF::Core::Mu {
namespace {

constexpr int kMaxDepth = 32;
constexpr int kMaxOptions = 100000;

// What a widget inherits from its field tree, read without MuPDF's own inheritance so that a
// loop in /Parent is seen and the widget left alone.
struct Inherited {
    pdf_obj* field = nullptr;  // the nearest dictionary with /T
    pdf_obj* type = nullptr;   // /FT
    int flags = 0;
    int maxLen = 0;
    bool loop = false;
};

// True when the /Kids below node revisit a dictionary or nest too deep; MuPDF walks them
// recursively when a value changes.
bool KidsLoop(fz_context* ctx, pdf_obj* node, int depth, std::unordered_set<int>* seen) {
    const int num = pdf_to_num(ctx, node);
    if (depth > kMaxDepth || (num > 0 && !seen->insert(num).second))
        return true;
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (int i = 0; i < pdf_array_len(ctx, kids); ++i)
        if (KidsLoop(ctx, pdf_array_get(ctx, kids, i), depth + 1, seen))
            return true;
    return false;
}

Inherited Inherit(fz_context* ctx, pdf_obj* widget) {
    Inherited in;
    bool haveFlags = false, haveMaxLen = false;
    std::unordered_set<int> seen;
    pdf_obj* node = widget;
    for (int depth = 0; node; ++depth) {
        const int num = pdf_to_num(ctx, node);
        if (depth > kMaxDepth || (num > 0 && !seen.insert(num).second)) {
            in.loop = true;
            break;
        }
        if (!in.field && pdf_dict_get(ctx, node, PDF_NAME(T)))
            in.field = node;
        if (!in.type)
            in.type = pdf_dict_get(ctx, node, PDF_NAME(FT));
        pdf_obj* ff = pdf_dict_get(ctx, node, PDF_NAME(Ff));
        if (!haveFlags && ff) {
            in.flags = pdf_to_int(ctx, ff);
            haveFlags = true;
        }
        pdf_obj* maxLen = pdf_dict_get(ctx, node, PDF_NAME(MaxLen));
        if (!haveMaxLen && maxLen) {
            in.maxLen = std::max(0, pdf_to_int(ctx, maxLen));
            haveMaxLen = true;
        }
        pdf_obj* parent = pdf_dict_get(ctx, node, PDF_NAME(Parent));
        if (!pdf_is_dict(ctx, parent))
            break;
        node = parent;
    }
    // MuPDF may start its walk down /Kids at any dictionary of the chain.
    for (pdf_obj* up = widget; !in.loop && up; up = up == node ? nullptr : pdf_dict_get(ctx, up, PDF_NAME(Parent))) {
        std::unordered_set<int> below;
        in.loop = KidsLoop(ctx, up, 0, &below);
    }
    return in;
}

int KindOf(fz_context* ctx, const Inherited& in) {
    if (in.loop || !in.field || (in.flags & PDF_FIELD_IS_READ_ONLY))
        return UnknownField;
    if (pdf_name_eq(ctx, in.type, PDF_NAME(Tx)))
        return TextField;
    if (pdf_name_eq(ctx, in.type, PDF_NAME(Ch)))
        return (in.flags & PDF_CH_FIELD_IS_COMBO) ? ComboBox : ListBox;
    if (pdf_name_eq(ctx, in.type, PDF_NAME(Btn))) {
        if (in.flags & PDF_BTN_FIELD_IS_PUSHBUTTON)
            return PushButton;
        return (in.flags & PDF_BTN_FIELD_IS_RADIO) ? RadioButton : CheckBox;
    }
    return UnknownField;  // signatures and unknown types
}

bool Finite(const fz_rect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// The widget with that object number on a loaded page; null when absent.
pdf_annot* FindWidget(fz_context* ctx, pdf_page* page, int object) {
    for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w))
        if (pdf_to_num(ctx, pdf_annot_obj(ctx, w)) == object)
            return w;
    return nullptr;
}

void UpdatePages(fz_context* ctx, pdf_document* doc, const std::vector<int>& pageIndexes) {
    for (int index : pageIndexes) {
        pdf_page* page = pdf_load_page(ctx, doc, index);
        fz_try(ctx) pdf_update_page(ctx, page);
        fz_always(ctx) fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
        fz_catch(ctx) fz_rethrow(ctx);
    }
}

// Writes the appearances of the field's widgets on those pages as if its value were `shown`,
// then puts `value` in without asking for new ones.
void SetShownValue(fz_context* ctx, pdf_document* doc, pdf_annot* annot, pdf_obj* field, const char* shown,
                   const char* value, const std::vector<int>& pageIndexes) {
    char* kept = fz_strdup(ctx, value);  // value may live in the value replaced below
    fz_try(ctx) {
        pdf_set_annot_field_value(ctx, doc, annot, shown, 1);
        UpdatePages(ctx, doc, pageIndexes);
        pdf_dict_put_text_string(ctx, field, PDF_NAME(V), kept);
        pdf_clean_obj(ctx, field);
        pdf_clean_obj(ctx, pdf_annot_obj(ctx, annot));
    }
    fz_always(ctx) fz_free(ctx, kept);
    fz_catch(ctx) fz_rethrow(ctx);
}

// MuPDF would draw a password as it is: the appearances are made from as many stars.
void SetPassword(fz_context* ctx, pdf_document* doc, pdf_annot* annot, pdf_obj* field, const char* text,
                 const std::vector<int>& pageIndexes) {
    char masked[1024];
    size_t n = 0;
    for (const char* c = text; *c && n + 1 < sizeof masked; ++c)
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80)
            masked[n++] = '*';
    masked[n] = 0;
    SetShownValue(ctx, doc, annot, field, masked, text, pageIndexes);
}

// ---- Long values --------------------------------------------------------------------------

// MuPDF lays out and draws the whole value of a text field, however little of it the field
// shows: a value of ten megabytes took gigabytes and half a minute. The appearance of a longer
// value is made from the part the field can show; the value itself stays as it is.
constexpr float kSmallestFontSize = 2;  // points, for text sized to fit (size 0)
constexpr float kNarrowestGlyph = 0.2f;  // em: 'i' and 'l' of the standard fonts are 0.22-0.28

// The most characters the widget can show: as many lines as its height holds (one for a
// single-line field), each of as many of the narrowest glyphs as its width holds, and its break.
size_t ShowableCharacters(fz_context* ctx, pdf_obj* widget, const Inherited& in) {
    float size = 0;
    fz_try(ctx) {
        const char* font = nullptr;
        float color[4];
        int n = 0;
        pdf_obj* da = pdf_dict_get(ctx, widget, PDF_NAME(DA));
        for (pdf_obj* up = in.field; !da && up; up = pdf_dict_get(ctx, up, PDF_NAME(Parent)))
            da = pdf_dict_get(ctx, up, PDF_NAME(DA));
        if (!da)
            da = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf_get_bound_document(ctx, widget)), "Root/AcroForm/DA");
        pdf_parse_default_appearance(ctx, pdf_to_str_buf(ctx, da), &font, &size, &n, color);
    }
    fz_catch(ctx) size = 0;
    if (!(size >= kSmallestFontSize))  // also NaN
        size = kSmallestFontSize;
    const fz_rect r = pdf_dict_get_rect(ctx, widget, PDF_NAME(Rect));
    const double width = std::min<double>(std::fabs(r.x1 - r.x0), 1e6), height = std::min<double>(std::fabs(r.y1 - r.y0), 1e6);
    const double perLine = std::floor(width / (kNarrowestGlyph * size)) + 2;
    const double lines = (in.flags & PDF_TX_FIELD_IS_MULTILINE) ? std::floor(height / size) + 1 : 1;
    return static_cast<size_t>(lines * perLine);
}

// The length in bytes of the first `characters` characters of UTF-8 text; npos when it has no more.
size_t PrefixBytes(const char* text, size_t characters) {
    size_t count = 0;
    for (size_t i = 0; text[i]; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == characters)
            return i;
    return std::string::npos;
}

// A text field's value, held aside while the field's /V is the part that its widgets show.
struct HeldValue {
    pdf_obj* field = nullptr;  // kept
    pdf_obj* value = nullptr;  // kept; the /V as the file has it
    int widget = 0;            // one widget of the field on the page
};

// Gives the text fields of a page's widgets whose values are longer than they can show, and
// that MuPDF would draw from their values (they have no appearance, or the form asks for new
// ones), the shown part as their value, before the page is loaded (MuPDF draws the widgets
// that have no appearance as it loads them). The whole values are held in `held`.
void ShortenLongValues(fz_context* ctx, pdf_obj* annots, bool redraw, std::vector<HeldValue>* held) {
    for (int k = 0; k < pdf_array_len(ctx, annots); ++k) {
        pdf_obj* a = pdf_array_get(ctx, annots, k);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Widget)) ||
            (!redraw && pdf_dict_get(ctx, a, PDF_NAME(AP))))
            continue;
        const Inherited in = Inherit(ctx, a);
        pdf_obj* value = in.field && !in.loop ? pdf_dict_get(ctx, in.field, PDF_NAME(V)) : nullptr;
        if (!value || !pdf_name_eq(ctx, in.type, PDF_NAME(Tx)) || (in.flags & PDF_TX_FIELD_IS_PASSWORD) ||
            !(pdf_is_string(ctx, value) || pdf_is_stream(ctx, value)))
            continue;
        bool known = false;
        for (const HeldValue& h : *held)
            known = known || (pdf_to_num(ctx, in.field) > 0 && pdf_to_num(ctx, h.field) == pdf_to_num(ctx, in.field));
        if (known)
            continue;
        pdf_obj* whole = pdf_keep_obj(ctx, value);
        fz_try(ctx) {
            const char* text = pdf_field_value(ctx, in.field);  // a stream is read as text
            const size_t cut = PrefixBytes(text, ShowableCharacters(ctx, a, in));
            if (cut != std::string::npos) {
                const std::string shown(text, cut);
                pdf_dict_put_text_string(ctx, in.field, PDF_NAME(V), shown.c_str());
                held->push_back({pdf_keep_obj(ctx, in.field), pdf_keep_obj(ctx, whole), pdf_to_num(ctx, a)});
            } else if (pdf_dict_get(ctx, in.field, PDF_NAME(V)) != whole) {
                pdf_dict_put(ctx, in.field, PDF_NAME(V), whole);  // as the file has it
            }
        }
        fz_always(ctx) pdf_drop_obj(ctx, whole);
        fz_catch(ctx) fz_rethrow(ctx);
    }
}

// Writes the appearances of the held fields' widgets on the page from their shown values.
void DrawShownValues(fz_context* ctx, pdf_document* doc, int index, const std::vector<HeldValue>& held) {
    pdf_page* page = pdf_load_page(ctx, doc, index);
    fz_try(ctx) {
        for (const HeldValue& h : held) {
            pdf_annot* w = FindWidget(ctx, page, h.widget);
            if (!w)
                continue;
            char* shown = fz_strdup(ctx, pdf_field_value(ctx, h.field));
            fz_try(ctx) {
                pdf_dict_del(ctx, h.field, PDF_NAME(V));  // MuPDF writes an appearance when the value changes
                pdf_set_annot_field_value(ctx, doc, w, shown, 1);
            }
            fz_always(ctx) fz_free(ctx, shown);
            fz_catch(ctx) fz_rethrow(ctx);
        }
        pdf_update_page(ctx, page);
    }
    fz_always(ctx) fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    fz_catch(ctx) fz_rethrow(ctx);
}

// Puts the held values back, without asking for new appearances, and lets them go.
void RestoreValues(fz_context* ctx, pdf_document* doc, std::vector<HeldValue>* held) {
    for (HeldValue& h : *held) {
        fz_try(ctx) {
            pdf_dict_put(ctx, h.field, PDF_NAME(V), h.value);
            pdf_clean_obj(ctx, h.field);
            if (pdf_obj* widget = h.widget > 0 ? pdf_load_object(ctx, doc, h.widget) : nullptr) {
                pdf_clean_obj(ctx, widget);
                pdf_drop_obj(ctx, widget);
            }
        }
        fz_catch(ctx) {}
        pdf_drop_obj(ctx, h.value);
        pdf_drop_obj(ctx, h.field);
    }
    held->clear();
}

// Page objects that show a widget of the group whose head is field.
void CollectPages(fz_context* ctx, pdf_obj* node, int depth, std::unordered_set<int>* seen, std::vector<int>* pages) {
    const int num = pdf_to_num(ctx, node);
    if (depth > kMaxDepth || (num > 0 && !seen->insert(num).second))
        return;
    pdf_obj* page = pdf_dict_get(ctx, node, PDF_NAME(P));
    if (pdf_is_dict(ctx, page) && pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
        const int object = pdf_to_num(ctx, page);
        bool known = false;
        for (int p : *pages)
            known = known || p == object;
        if (!known)
            pages->push_back(object);
    }
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (int i = 0; i < pdf_array_len(ctx, kids); ++i)
        CollectPages(ctx, pdf_array_get(ctx, kids, i), depth + 1, seen, pages);
}

// ---- Appearances as MuPDF writes them ------------------------------------------------------

// MuPDF draws the letters of a field's value that its standard font's encoding lacks (Greek,
// Cyrillic) with an extra resource: the same standard font under another encoding, not
// embedded. Other readers have no such letters in their standard fonts and leave them out, so
// that font gets the program MuPDF drew with, and its encoding names each glyph as that
// program does. fontFiles holds the programs embedded by this pass, by font name (references
// its caller drops).
void EmbedStandardFont(fz_context* ctx, pdf_document* doc, pdf_obj* font, std::map<std::string, pdf_obj*>* fontFiles) {
    pdf_obj* differences = pdf_dict_getp(ctx, font, "Encoding/Differences");
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type1)) ||
        pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor)) || !pdf_is_array(ctx, differences))
        return;
    const std::string name = pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont)));
    int size = 0;
    const unsigned char* program = fz_lookup_base14_font(ctx, name.c_str(), &size);
    if (!program || size <= 0)
        return;
    fz_font* face = fz_new_base14_font(ctx, name.c_str());
    fz_try(ctx) {
        for (int i = 0; i < pdf_array_len(ctx, differences); ++i) {
            pdf_obj* glyph = pdf_array_get(ctx, differences, i);
            if (!pdf_is_name(ctx, glyph))
                continue;
            const int unicode = fz_unicode_from_glyph_name(pdf_to_name(ctx, glyph));
            const int gid = unicode > 0 ? fz_encode_character(ctx, face, unicode) : 0;
            if (gid <= 0)
                continue;
            char own[64];
            fz_get_glyph_name(ctx, face, gid, own, sizeof own);
            if (own[0] && strcmp(own, pdf_to_name(ctx, glyph)) != 0)
                pdf_array_put_drop(ctx, differences, i, pdf_new_name(ctx, own));
        }
        pdf_obj*& file = (*fontFiles)[name];
        if (!file) {
            fz_buffer* data = fz_new_buffer_from_copied_data(ctx, program, static_cast<size_t>(size));
            fz_try(ctx) file = pdf_add_stream(ctx, doc, data, nullptr, 0);
            fz_always(ctx) fz_drop_buffer(ctx, data);
            fz_catch(ctx) fz_rethrow(ctx);
            pdf_dict_put(ctx, file, PDF_NAME(Subtype), PDF_NAME(Type1C));
        }
        const fz_rect box = fz_font_bbox(ctx, face);
        const bool italic = fz_font_is_italic(ctx, face);
        pdf_obj* descriptor = pdf_add_new_dict(ctx, doc, 10);
        fz_try(ctx) {
            pdf_dict_put(ctx, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
            pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), name.c_str());
            pdf_dict_put_int(ctx, descriptor, PDF_NAME(Flags), (fz_font_is_serif(ctx, face) ? 2 : 0) | 32 | (italic ? 64 : 0));
            pdf_dict_put_rect(ctx, descriptor, PDF_NAME(FontBBox),
                              fz_make_rect(box.x0 * 1000, box.y0 * 1000, box.x1 * 1000, box.y1 * 1000));
            pdf_dict_put_int(ctx, descriptor, PDF_NAME(ItalicAngle), italic ? -12 : 0);
            pdf_dict_put_real(ctx, descriptor, PDF_NAME(Ascent), fz_font_ascender(ctx, face) * 1000);
            pdf_dict_put_real(ctx, descriptor, PDF_NAME(Descent), fz_font_descender(ctx, face) * 1000);
            pdf_dict_put_int(ctx, descriptor, PDF_NAME(CapHeight), 700);
            pdf_dict_put_int(ctx, descriptor, PDF_NAME(StemV), fz_font_is_bold(ctx, face) ? 140 : 80);
            pdf_dict_put(ctx, descriptor, PDF_NAME(FontFile3), file);
            pdf_dict_put(ctx, font, PDF_NAME(FontDescriptor), descriptor);
        }
        fz_always(ctx) pdf_drop_obj(ctx, descriptor);
        fz_catch(ctx) fz_rethrow(ctx);
    }
    fz_always(ctx) fz_drop_font(ctx, face);
    fz_catch(ctx) fz_rethrow(ctx);
}

// Where MuPDF's appearance of a list box puts its options: the clip of the inner box, the
// start of the text (x, top) and the distance between lines, in the widget's space.
struct ListLines {
    double clip[4] = {0, 0, 0, 0};  // x y w h
    double top = 0, step = 0;
    int first = 0;                  // the option on the first line (/TI)
};

std::string StreamText(fz_context* ctx, pdf_obj* stream) {
    fz_buffer* buffer = pdf_load_stream(ctx, stream);
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, buffer, &data);
    std::string text(reinterpret_cast<const char*>(data), size);
    fz_drop_buffer(ctx, buffer);
    return text;
}

// Reads MuPDF's layout of "x y w h re W n BT ... x top Td 0 -step Td" from an appearance;
// false for one written otherwise.
bool ReadListLines(const std::string& content, ListLines* out) {
    std::vector<std::string> tokens;
    for (size_t i = 0; i < content.size();) {
        while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i])))
            ++i;
        size_t j = i;
        while (j < content.size() && !std::isspace(static_cast<unsigned char>(content[j])))
            ++j;
        if (j > i)
            tokens.push_back(content.substr(i, j - i));
        i = j;
    }
    auto number = [&](size_t at, double* value) {
        char* end = nullptr;
        *value = std::strtod(tokens[at].c_str(), &end);
        return end && *end == 0 && std::isfinite(*value);
    };
    bool clip = false, begun = false, start = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!begun && tokens[i] == "re" && i >= 4 && i + 1 < tokens.size() && tokens[i + 1] == "W")
            clip = number(i - 4, &out->clip[0]) && number(i - 3, &out->clip[1]) && number(i - 2, &out->clip[2]) &&
                   number(i - 1, &out->clip[3]);
        else if (tokens[i] == "BT")
            begun = true;
        else if (begun && tokens[i] == "Td" && i >= 2) {
            double x = 0, y = 0;
            if (!number(i - 2, &x) || !number(i - 1, &y))
                return false;
            if (!start) {
                out->top = y;
                start = true;
            } else {
                out->step = -y;
                return clip && x == 0 && out->step > 0;
            }
        }
    }
    return false;
}

// The layout of a list box widget's current appearance.
bool ListLayout(fz_context* ctx, pdf_annot* annot, ListLines* out) {
    pdf_obj* obj = pdf_annot_obj(ctx, annot);
    pdf_obj* stream = pdf_dict_getp(ctx, obj, "AP/N");
    if (!pdf_is_stream(ctx, stream) || !ReadListLines(StreamText(ctx, stream), out))
        return false;
    out->first = std::max(0, pdf_dict_get_int(ctx, obj, PDF_NAME(TI)));
    return true;
}

bool IsListBox(fz_context* ctx, const Inherited& in) {
    return !in.loop && in.field && pdf_name_eq(ctx, in.type, PDF_NAME(Ch)) && !(in.flags & PDF_CH_FIELD_IS_COMBO);
}

constexpr char kSelectionMark[] = "/Selection BMC";
// MuPDF's distance between the lines of a list box, in font sizes.
constexpr double kListLineHeight = 1.116;

// MuPDF writes a list box's options without showing which are chosen: the chosen ones get the
// band behind their line that readers of forms show.
void MarkChosenOptions(fz_context* ctx, pdf_document* doc, pdf_annot* annot, pdf_obj* field) {
    pdf_obj* stream = pdf_dict_getp(ctx, pdf_annot_obj(ctx, annot), "AP/N");
    ListLines lines;
    if (!ListLayout(ctx, annot, &lines))
        return;
    std::string content = StreamText(ctx, stream);
    const size_t text = content.find("BT\n");
    if (text == std::string::npos || content.find(kSelectionMark) != std::string::npos)
        return;
    std::set<std::string> chosen;
    pdf_obj* value = pdf_dict_get_inheritable(ctx, field, PDF_NAME(V));
    if (pdf_is_array(ctx, value)) {
        for (int i = 0; i < pdf_array_len(ctx, value); ++i)
            chosen.insert(pdf_to_text_string(ctx, pdf_array_get(ctx, value, i)));
    } else if (pdf_is_string(ctx, value)) {
        chosen.insert(pdf_to_text_string(ctx, value));
    }
    const int n = std::min(kMaxOptions, pdf_choice_field_option_count(ctx, field));
    std::string bands;
    char line[160];
    for (int i = lines.first; i < n; ++i) {
        if (!chosen.count(pdf_choice_field_option(ctx, field, 1, i)))
            continue;
        const double bottom = lines.top - (i - lines.first + 1.25) * lines.step;
        snprintf(line, sizeof line, "%g %g %g %g re f\n", lines.clip[0], bottom, lines.clip[2], lines.step);
        bands += line;
    }
    if (bands.empty())
        return;
    content.insert(text, std::string(kSelectionMark) + "\nq\n0.6 0.75 0.85 rg\n" + bands + "Q\nEMC\n");
    fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()),
                                                       content.size());
    fz_try(ctx) pdf_update_stream(ctx, doc, stream, buffer, 0);
    fz_always(ctx) fz_drop_buffer(ctx, buffer);
    fz_catch(ctx) fz_rethrow(ctx);
}

// The widgets of the field on one page; see FinishAppearances.
void FinishPage(fz_context* ctx, pdf_document* doc, pdf_obj* field, int index, std::map<std::string, pdf_obj*>* fontFiles) {
    pdf_page* page = pdf_load_page(ctx, doc, index);
    fz_try(ctx) {
        for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
            const Inherited in = Inherit(ctx, pdf_annot_obj(ctx, w));
            if (in.loop || pdf_to_num(ctx, in.field) != pdf_to_num(ctx, field))
                continue;
            pdf_obj* fonts = pdf_dict_getp(ctx, pdf_annot_obj(ctx, w), "AP/N/Resources/Font");
            for (int i = 0; i < pdf_dict_len(ctx, fonts); ++i)
                EmbedStandardFont(ctx, doc, pdf_dict_get_val(ctx, fonts, i), fontFiles);
            if (IsListBox(ctx, in))
                MarkChosenOptions(ctx, doc, w, in.field);
        }
    }
    fz_always(ctx) fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    fz_catch(ctx) fz_rethrow(ctx);
}

// After MuPDF wrote the appearances of the field's widgets on those pages.
void FinishAppearances(fz_context* ctx, pdf_document* doc, pdf_obj* field, const std::vector<int>& pageIndexes) {
    std::map<std::string, pdf_obj*> fontFiles;
    fz_try(ctx) {
        for (int index : pageIndexes)
            FinishPage(ctx, doc, field, index, &fontFiles);
    }
    fz_always(ctx) {
        for (auto& entry : fontFiles)
            pdf_drop_obj(ctx, entry.second);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// Runs use on the widget of a freshly loaded page; false when it is absent or anything failed.
template <typename Use>
bool WithWidget(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, Use use) {
    pdf_page* page = nullptr;
    bool ok = false;
    fz_var(page);
    fz_var(ok);
    fz_try(ctx) {
        page = pdf_load_page(ctx, doc, pageIndex);
        pdf_annot* annot = FindWidget(ctx, page, widget);
        ok = annot && use(annot);
    }
    fz_always(ctx) fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    fz_catch(ctx) ok = false;
    return ok;
}

// Runs change on the widget inside one journal operation and renews the appearances.
template <typename Change>
bool ChangeWidget(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, const std::vector<int>& pages,
                  const char* name, Change change) {
    fz_try(ctx) pdf_begin_operation(ctx, doc, name);
    fz_catch(ctx) return false;
    const bool ok = WithWidget(ctx, doc, pageIndex, widget, [&](pdf_annot* annot) {
        if (!change(annot))
            return false;
        UpdatePages(ctx, doc, pages);
        const Inherited in = Inherit(ctx, pdf_annot_obj(ctx, annot));
        if (!in.loop && in.field)
            FinishAppearances(ctx, doc, in.field, pages);
        return true;
    });
    fz_try(ctx) pdf_end_operation(ctx, doc);
    fz_catch(ctx) {}
    return ok;
}

}  // namespace

bool PageWidgets(fz_context* ctx, pdf_document* doc, int pageIndex, std::vector<Widget>* out) {
    out->clear();
    bool ok = false;
    fz_var(ok);
    fz_try(ctx) {
        pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, pageIndex), PDF_NAME(Annots));
        const int n = pdf_array_len(ctx, annots);
        for (int i = 0; i < n; ++i) {
            pdf_obj* a = pdf_array_get(ctx, annots, i);
            if (!pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Widget)))
                continue;
            Widget w;
            w.object = pdf_to_num(ctx, a);
            const Inherited in = Inherit(ctx, a);
            w.kind = KindOf(ctx, in);
            w.field = in.field && !in.loop ? pdf_to_num(ctx, in.field) : 0;
            w.multiline = (in.flags & PDF_TX_FIELD_IS_MULTILINE) != 0;
            w.password = (in.flags & PDF_TX_FIELD_IS_PASSWORD) != 0;
            w.editable = (in.flags & PDF_CH_FIELD_IS_EDIT) != 0;
            w.multiSelect = w.kind == ListBox && (in.flags & PDF_CH_FIELD_IS_MULTI_SELECT) != 0;
            w.maxLen = in.maxLen;
            w.hidden = (pdf_dict_get_int(ctx, a, PDF_NAME(F)) & PDF_ANNOT_IS_HIDDEN) != 0;
            const fz_rect r = pdf_dict_get_rect(ctx, a, PDF_NAME(Rect));
            if (!pdf_is_array(ctx, pdf_dict_get(ctx, a, PDF_NAME(Rect))) || !Finite(r) || fz_is_empty_rect(r))
                w.kind = UnknownField, w.hidden = true;
            w.left = std::min(r.x0, r.x1);
            w.right = std::max(r.x0, r.x1);
            w.bottom = std::min(r.y0, r.y1);
            w.top = std::max(r.y0, r.y1);
            if (w.object > 0)
                out->push_back(w);
        }
        ok = true;
    }
    fz_catch(ctx) ok = false;
    return ok;
}

bool ReadField(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, FieldState* out) {
    *out = FieldState{};
    std::unordered_set<int> seen;
    return WithWidget(ctx, doc, pageIndex, widget, [&](pdf_annot* annot) {
        pdf_obj* obj = pdf_annot_obj(ctx, annot);
        const Inherited in = Inherit(ctx, obj);
        if (in.loop || !in.field)
            return false;
        out->value = pdf_field_value(ctx, obj);
        const int kind = KindOf(ctx, in);
        if (kind == ComboBox || kind == ListBox) {
            const int n = std::min(kMaxOptions, pdf_choice_field_option_count(ctx, in.field));
            for (int i = 0; i < n; ++i) {
                out->options.emplace_back(pdf_choice_field_option(ctx, in.field, 0, i));
                out->exports.emplace_back(pdf_choice_field_option(ctx, in.field, 1, i));
            }
            pdf_obj* value = pdf_dict_get_inheritable(ctx, in.field, PDF_NAME(V));
            if (pdf_is_array(ctx, value)) {
                const int chosen = std::min(kMaxOptions, pdf_array_len(ctx, value));
                for (int i = 0; i < chosen; ++i)
                    out->chosen.emplace_back(pdf_array_get_text_string(ctx, value, i));
            } else if (!out->value.empty()) {
                out->chosen.push_back(out->value);
            }
        }
        CollectPages(ctx, in.field, 0, &seen, &out->pages);
        return true;
    });
}

bool SetFieldText(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, const std::string& utf8,
                  const std::vector<int>& pages) {
    const char* text = utf8.c_str();
    return ChangeWidget(ctx, doc, pageIndex, widget, pages, "Fill in field", [&](pdf_annot* annot) {
        const Inherited in = Inherit(ctx, pdf_annot_obj(ctx, annot));
        if (in.loop || !in.field)
            return false;
        // Trigger events are ignored: no keystroke, validate or calculate script runs.
        if (in.flags & PDF_TX_FIELD_IS_PASSWORD) {
            SetPassword(ctx, doc, annot, in.field, text, pages);
            return true;
        }
        const size_t shown = PrefixBytes(text, ShowableCharacters(ctx, pdf_annot_obj(ctx, annot), in));
        if (shown == std::string::npos)
            pdf_set_annot_field_value(ctx, doc, annot, text, 1);
        else
            SetShownValue(ctx, doc, annot, in.field, utf8.substr(0, shown).c_str(), text, pages);
        return true;
    });
}

namespace {

// A check box whose file gives no drawing of its on state (Ghostscript's pdfmarks write none,
// pdfTeX an empty one) would still show its off state once MuPDF set its value: it gets a check
// mark drawn as a path, needing no font, and its /AS follows the value.
void DrawMissingCheck(fz_context* ctx, pdf_document* doc, pdf_annot* annot) {
    pdf_obj* obj = pdf_annot_obj(ctx, annot);
    const Inherited in = Inherit(ctx, obj);
    if (in.loop || !in.field || !pdf_name_eq(ctx, in.type, PDF_NAME(Btn)) ||
        (in.flags & (PDF_BTN_FIELD_IS_RADIO | PDF_BTN_FIELD_IS_PUSHBUTTON)))
        return;
    pdf_obj* value = pdf_dict_get_inheritable(ctx, obj, PDF_NAME(V));
    pdf_obj* normal = pdf_dict_getp(ctx, obj, "AP/N");
    if (!pdf_is_name(ctx, value) || pdf_name_eq(ctx, value, PDF_NAME(Off)) ||
        pdf_is_stream(ctx, pdf_dict_get(ctx, normal, value)))
        return;
    const fz_rect r = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (!Finite(r) || w <= 0 || h <= 0)
        return;
    char content[200];
    snprintf(content, sizeof content, "q 0 g 0 G %g w 1 J 1 j %g %g m %g %g l %g %g l S Q\n", std::max(1.0f, h / 10),
             0.2f * w, 0.55f * h, 0.42f * w, 0.25f * h, 0.8f * w, 0.8f * h);
    fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content), strlen(content));
    pdf_obj* check = nullptr;
    fz_var(check);
    fz_try(ctx) {
        check = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, w, h), fz_identity, nullptr, buffer);
        pdf_obj* ap = pdf_dict_get(ctx, obj, PDF_NAME(AP));
        if (!pdf_is_dict(ctx, ap))
            ap = pdf_dict_put_dict(ctx, obj, PDF_NAME(AP), 1);
        if (!pdf_is_dict(ctx, normal) || pdf_is_stream(ctx, normal))
            normal = pdf_dict_put_dict(ctx, ap, PDF_NAME(N), 2);
        pdf_dict_put(ctx, normal, value, check);
        pdf_dict_put(ctx, obj, PDF_NAME(AS), value);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, check);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

bool ToggleWidget(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, const std::vector<int>& pages) {
    return ChangeWidget(ctx, doc, pageIndex, widget, pages, "Toggle field", [&](pdf_annot* annot) {
        if (!pdf_toggle_widget(ctx, annot))
            return false;
        DrawMissingCheck(ctx, doc, annot);
        return true;
    });
}

bool SetFieldChoices(fz_context* ctx, pdf_document* doc, int pageIndex, int widget,
                     const std::vector<std::string>& exports, const std::vector<int>& pages) {
    return ChangeWidget(ctx, doc, pageIndex, widget, pages, "Choose options", [&](pdf_annot* annot) {
        const Inherited in = Inherit(ctx, pdf_annot_obj(ctx, annot));
        if (!IsListBox(ctx, in))
            return false;
        // MuPDF marks the field's widgets for new appearances when its value changes from none.
        pdf_dict_del(ctx, in.field, PDF_NAME(V));
        pdf_dict_del(ctx, in.field, PDF_NAME(I));
        pdf_set_annot_field_value(ctx, doc, annot, exports.empty() ? "" : exports.front().c_str(), 1);
        if (exports.empty()) {
            pdf_dict_del(ctx, in.field, PDF_NAME(V));
        } else if (exports.size() > 1) {
            pdf_obj* values = pdf_dict_put_array(ctx, in.field, PDF_NAME(V), static_cast<int>(exports.size()));
            pdf_obj* indexes = pdf_dict_put_array(ctx, in.field, PDF_NAME(I), static_cast<int>(exports.size()));
            const int n = std::min(kMaxOptions, pdf_choice_field_option_count(ctx, in.field));
            for (const std::string& chosen : exports) {
                pdf_array_push_text_string(ctx, values, chosen.c_str());
                for (int i = 0; i < n; ++i)
                    if (chosen == pdf_choice_field_option(ctx, in.field, 1, i)) {
                        pdf_array_push_int(ctx, indexes, i);
                        break;
                    }
            }
        }
        return true;
    });
}

namespace {

bool MaskablePassword(fz_context* ctx, pdf_obj* widget, const Inherited& in) {
    return !in.loop && in.field && (in.flags & PDF_TX_FIELD_IS_PASSWORD) && pdf_name_eq(ctx, in.type, PDF_NAME(Tx)) &&
           !pdf_dict_get(ctx, widget, PDF_NAME(AP));
}

void MaskPasswords(fz_context* ctx, pdf_document* doc, int index) {
    pdf_page* page = pdf_load_page(ctx, doc, index);
    fz_try(ctx) {
        for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
            const Inherited in = Inherit(ctx, pdf_annot_obj(ctx, w));
            if (MaskablePassword(ctx, pdf_annot_obj(ctx, w), in))
                SetPassword(ctx, doc, w, in.field, pdf_field_value(ctx, in.field), {index});
        }
    }
    fz_always(ctx) fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    fz_catch(ctx) fz_rethrow(ctx);
}

// MuPDF draws a widget's own appearance, also where the form asks for new ones: the text and
// choice fields of the page are written anew from their values (a password as stars). False
// when a value could not be drawn (a list box with several chosen options keeps its own).
bool DrawFromValues(fz_context* ctx, pdf_document* doc, int index) {
    bool all = true;
    pdf_page* page = pdf_load_page(ctx, doc, index);
    fz_try(ctx) {
        for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
            const Inherited in = Inherit(ctx, pdf_annot_obj(ctx, w));
            const bool text = pdf_name_eq(ctx, in.type, PDF_NAME(Tx));
            if (in.loop || !in.field || !(text || pdf_name_eq(ctx, in.type, PDF_NAME(Ch))))
                continue;
            pdf_obj* value = pdf_dict_get(ctx, in.field, PDF_NAME(V));
            if (!value)
                continue;
            if (!pdf_is_string(ctx, value)) {
                all = false;
                continue;
            }
            char* kept = fz_strdup(ctx, pdf_field_value(ctx, in.field));
            fz_try(ctx) {
                if (text && (in.flags & PDF_TX_FIELD_IS_PASSWORD)) {
                    SetPassword(ctx, doc, w, in.field, kept, {index});
                } else {
                    // MuPDF writes an appearance when the value changes.
                    pdf_dict_del(ctx, in.field, PDF_NAME(V));
                    pdf_set_annot_field_value(ctx, doc, w, kept, 1);
                }
            }
            fz_always(ctx) fz_free(ctx, kept);
            fz_catch(ctx) fz_rethrow(ctx);
        }
        pdf_update_page(ctx, page);
        for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
            const Inherited in = Inherit(ctx, pdf_annot_obj(ctx, w));
            if (!in.loop && in.field)
                FinishAppearances(ctx, doc, in.field, {index});
        }
    }
    fz_always(ctx) fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    fz_catch(ctx) fz_rethrow(ctx);
    return all;
}

}  // namespace

void PrepareAppearances(fz_context* ctx, pdf_document* doc) {
    fz_try(ctx) {
        pdf_obj* form = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm");
        if (pdf_array_len(ctx, pdf_dict_get(ctx, form, PDF_NAME(Fields))) > 0) {
            pdf_obj* need = pdf_dict_gets(ctx, form, "NeedAppearances");
            const bool draw = pdf_to_bool(ctx, need);
            bool drawn = true;
            const int n = pdf_count_pages(ctx, doc);
            for (int i = 0; i < n; ++i) {
                // Only pages with such a field are loaded, so large forms open quickly.
                pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots));
                bool widgets = false, mask = false;
                for (int k = 0; !mask && k < pdf_array_len(ctx, annots); ++k) {
                    pdf_obj* a = pdf_array_get(ctx, annots, k);
                    const bool widget = pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)), PDF_NAME(Widget));
                    widgets = widgets || widget;
                    mask = widget && MaskablePassword(ctx, a, Inherit(ctx, a));
                }
                std::vector<HeldValue> held;
                fz_try(ctx) {
                    if (widgets)
                        ShortenLongValues(ctx, annots, draw, &held);
                    if (draw && widgets)
                        drawn = DrawFromValues(ctx, doc, i) && drawn;
                    else if (mask)
                        MaskPasswords(ctx, doc, i);
                    if (!draw && !held.empty())
                        DrawShownValues(ctx, doc, i, held);
                }
                fz_always(ctx) RestoreValues(ctx, doc, &held);
                fz_catch(ctx) fz_rethrow(ctx);
            }
            // Every field now has the appearance the viewer was asked for, also for other readers.
            if (draw && drawn)
                pdf_dict_dels(ctx, form, "NeedAppearances");
        }
    }
    fz_catch(ctx) {}
}

int ListOptionAt(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, double x, double y) {
    int option = -1;
    WithWidget(ctx, doc, pageIndex, widget, [&](pdf_annot* annot) {
        pdf_obj* obj = pdf_annot_obj(ctx, annot);
        const Inherited in = Inherit(ctx, obj);
        if (!IsListBox(ctx, in))
            return false;
        const fz_rect rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
        ListLines lines;
        if (!ListLayout(ctx, annot, &lines)) {
            // Not drawn by MuPDF yet: where its appearance will put the lines.
            const char* font = nullptr;
            float size = 0, color[4];
            int n = 0;
            pdf_annot_default_appearance(ctx, annot, &font, &size, &n, color);
            const double h = std::fabs(rect.y1 - rect.y0);
            const double w = std::fabs(rect.x1 - rect.x0);
            lines.clip[0] = lines.clip[1] = 1;
            lines.clip[2] = w - 2;
            lines.clip[3] = h - 2;
            lines.top = h - 2;
            lines.step = kListLineHeight * (size > 0 ? size : 12);
            lines.first = std::max(0, pdf_dict_get_int(ctx, obj, PDF_NAME(TI)));
        }
        const double localX = x - std::min(rect.x0, rect.x1), localY = y - std::min(rect.y0, rect.y1);
        if (localX < lines.clip[0] || localX > lines.clip[0] + lines.clip[2] || localY < lines.clip[1] ||
            localY > lines.clip[1] + lines.clip[3])
            return false;
        const double line = std::floor((lines.top - 0.25 * lines.step - localY) / lines.step);
        const int n = std::min(kMaxOptions, pdf_choice_field_option_count(ctx, in.field));
        if (line >= 0 && lines.first + line < n)
            option = lines.first + static_cast<int>(line);
        return true;
    });
    return option;
}

namespace {

// The width of one star of a password field's appearance, in the base font that MuPDF's
// appearances use for the field's font; 0 for other fields.
float PasswordStarWidth(fz_context* ctx, pdf_annot* annot) {
    const Inherited in = Inherit(ctx, pdf_annot_obj(ctx, annot));
    if (!(in.flags & PDF_TX_FIELD_IS_PASSWORD))
        return 0;
    const char* name = nullptr;
    float size = 0;
    float color[4];
    int n = 0;
    pdf_annot_default_appearance(ctx, annot, &name, &size, &n, color);
    const char* base = !strcmp(name, "Cour") ? "Courier" : !strcmp(name, "TiRo") ? "Times-Roman" : "Helvetica";
    fz_font* font = fz_new_base14_font(ctx, base);
    float width = 0;
    fz_try(ctx) width = fz_advance_glyph(ctx, font, fz_encode_character(ctx, font, '*'), 0) * (size > 0 ? size : 12);
    fz_always(ctx) fz_drop_font(ctx, font);
    fz_catch(ctx) fz_rethrow(ctx);
    return width;
}

}  // namespace

bool LayoutText(fz_context* ctx, pdf_document* doc, int pageIndex, int widget, TextLayout* out) {
    *out = TextLayout{};
    return WithWidget(ctx, doc, pageIndex, widget, [&](pdf_annot* annot) {
        const float star = PasswordStarWidth(ctx, annot);
        fz_layout_block* block = pdf_layout_text_widget(ctx, annot);
        fz_try(ctx) {
            const char* base = block->head ? block->head->p : nullptr;
            for (fz_layout_line* line = block->head; line; line = line->next) {
                TextLayout::Line l;
                l.x = line->x;
                l.y = line->y;
                l.height = line->font_size;
                l.end = line->x;
                for (fz_layout_char* c = line->text; c; c = c->next) {
                    l.offsets.push_back(static_cast<size_t>(c->p - base));
                    l.xs.push_back(star > 0 ? l.end : c->x);
                    l.end = star > 0 ? l.end + star : c->x + c->advance;
                }
                out->lines.push_back(std::move(l));
            }
            const fz_matrix m = block->matrix;
            const double toPage[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
            std::copy(toPage, toPage + 6, out->toPage);
            fz_rect media;
            fz_matrix ctm;
            pdf_page* page = pdf_annot_page(ctx, annot);
            pdf_page_transform(ctx, page, &media, &ctm);
            const double fromUser[6] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
            std::copy(fromUser, fromUser + 6, out->fromUser);
            const fz_rect bounds = pdf_bound_page(ctx, page);
            const double b[4] = {bounds.x0, bounds.y0, bounds.x1, bounds.y1};
            std::copy(b, b + 4, out->pageBounds);
        }
        fz_always(ctx) fz_drop_layout(ctx, block);
        fz_catch(ctx) fz_rethrow(ctx);
        return true;
    });
}

// ---- Import ---------------------------------------------------------------------------------

FieldImport::FieldImport(fz_context* ctx_, pdf_document* target_, const std::unordered_map<int, pdf_obj*>& pages_)
    : ctx(ctx_), target(target_), pages(pages_) {}

void FieldImport::Begin(pdf_graft_map* map_) {
    map = map_;
    pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, target), "Root/AcroForm/Fields");
    for (int i = 0; i < pdf_array_len(ctx, fields); ++i)
        names.insert(pdf_to_text_string(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, fields, i), PDF_NAME(T))));
}

std::string FieldImport::UniqueName(const std::string& name) {
    std::string unique = name;
    for (int n = 2; names.count(unique); ++n)
        unique = name + "_" + std::to_string(n);
    names.insert(unique);
    return unique;
}

pdf_obj* FieldImport::CopyWidget(pdf_obj* widget, pdf_obj* newPage) {
    wantedWidget = pdf_to_num(ctx, widget);
    wantedPage = newPage;
    // The top of the widget's field tree; a loop leaves the widget behind.
    std::unordered_set<int> seen;
    pdf_obj* top = widget;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth || !seen.insert(pdf_to_num(ctx, top)).second)
            return nullptr;
        pdf_obj* parent = pdf_dict_get(ctx, top, PDF_NAME(Parent));
        if (!pdf_is_dict(ctx, parent))
            break;
        top = parent;
    }
    if (!copies.count(pdf_to_num(ctx, top))) {
        pdf_obj* copy = CopyField(top, nullptr, 0);
        if (!copy)
            return nullptr;
        tops.push_back(copy);
        if (pdf_dict_get(ctx, copy, PDF_NAME(T)))
            pdf_dict_put_text_string(ctx, copy, PDF_NAME(T),
                                     UniqueName(pdf_to_text_string(ctx, pdf_dict_get(ctx, copy, PDF_NAME(T)))).c_str());
    }
    auto it = copies.find(pdf_to_num(ctx, widget));
    return it == copies.end() ? nullptr : pdf_keep_obj(ctx, it->second);
}

// Copies a field with the kids that are fields or widgets on imported pages. Keys that lead
// back into the source's page tree are left out or mapped, so no source page comes along.
pdf_obj* FieldImport::CopyField(pdf_obj* node, pdf_obj* parent, int depth) {
    const int num = pdf_to_num(ctx, node);
    if (depth > kMaxDepth || num <= 0 || copies.count(num) || !pdf_is_dict(ctx, node))
        return nullptr;
    const bool isWidget = pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Subtype)), PDF_NAME(Widget));
    pdf_obj* page = nullptr;
    if (isWidget && num == wantedWidget) {
        page = wantedPage;
    } else if (isWidget) {
        auto it = pages.find(pdf_to_num(ctx, pdf_dict_get(ctx, node, PDF_NAME(P))));
        if (it == pages.end())
            return nullptr;  // its page was not imported
        page = it->second;
    }
    pdf_obj* shallow = pdf_copy_dict(ctx, node);
    pdf_obj* copy = nullptr;
    fz_try(ctx) {
        for (pdf_obj* key : {PDF_NAME(P), PDF_NAME(Parent), PDF_NAME(Kids), PDF_NAME(Popup)})
            pdf_dict_del(ctx, shallow, key);
        pdf_obj* action = pdf_dict_get(ctx, shallow, PDF_NAME(A));
        if (pdf_dict_get(ctx, action, PDF_NAME(D)) || pdf_dict_get(ctx, action, PDF_NAME(Next)))
            pdf_dict_del(ctx, shallow, PDF_NAME(A));  // destinations point into the source
        pdf_obj* direct = pdf_graft_mapped_object(ctx, map, shallow);
        fz_try(ctx) copy = pdf_add_object(ctx, target, direct);
        fz_always(ctx) pdf_drop_obj(ctx, direct);
        fz_catch(ctx) fz_rethrow(ctx);
        copies[num] = copy;
        if (parent)
            pdf_dict_put(ctx, copy, PDF_NAME(Parent), parent);
        if (page)
            pdf_dict_put(ctx, copy, PDF_NAME(P), page);
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        if (pdf_is_array(ctx, kids)) {
            pdf_obj* copiedKids = pdf_dict_put_array(ctx, copy, PDF_NAME(Kids), pdf_array_len(ctx, kids));
            for (int i = 0; i < pdf_array_len(ctx, kids); ++i) {
                pdf_obj* kid = CopyField(pdf_array_get(ctx, kids, i), copy, depth + 1);
                if (kid)
                    pdf_array_push(ctx, copiedKids, kid);
            }
        }
    }
    fz_always(ctx) pdf_drop_obj(ctx, shallow);
    fz_catch(ctx) fz_rethrow(ctx);
    return copy;
}

void FieldImport::Finish(pdf_document* source) {
    if (tops.empty())
        return;
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, target), PDF_NAME(Root));
    pdf_obj* form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
    if (!pdf_is_dict(ctx, form))
        form = pdf_dict_put_dict(ctx, root, PDF_NAME(AcroForm), 4);
    pdf_obj* fields = pdf_dict_get(ctx, form, PDF_NAME(Fields));
    if (!pdf_is_array(ctx, fields))
        fields = pdf_dict_put_array(ctx, form, PDF_NAME(Fields), static_cast<int>(tops.size()));
    for (pdf_obj* top : tops) {
        pdf_array_push(ctx, fields, top);
        pdf_drop_obj(ctx, top);
    }
    tops.clear();
    // Default appearance and resources, so the copies keep their fonts.
    pdf_obj* from = pdf_dict_getp(ctx, pdf_trailer(ctx, source), "Root/AcroForm");
    for (pdf_obj* key : {PDF_NAME(DA), PDF_NAME(DR)})
        if (!pdf_dict_get(ctx, form, key) && pdf_dict_get(ctx, from, key))
            pdf_dict_put_drop(ctx, form, key, pdf_graft_mapped_object(ctx, map, pdf_dict_get(ctx, from, key)));
}

}  // namespace Zarvel::PDF::Core::Mu
