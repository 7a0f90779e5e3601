/*
 * Builds a table of the installed, embeddable fonts from fontconfig and answers lookups by family
 * and style from it. The constructor lists the fonts into a family-to-style map, derives the
 * sorted family list and the respelling index from that map, and last asks for fontconfig's
 * fallback family. A requested name goes through Serving to become an installed one, which Styles
 * and FaceOf expect. These tables stay fixed after construction; only the substitute cache grows
 * later, under its mutex.
 */
#include "FontCatalog.h"

#include <Foundation/DyLib.h>

#include <fontconfig/fontconfig.h>

#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace Zarvel::PDF::Fonts {
namespace {

// Taking unsigned char matters: tolower is undefined for negative values other than EOF, which
// non-ASCII bytes would give where char is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// "DejaVu Sans" and "dejavusans" both become "dejavusans".
std::string Squeeze(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ')
            out += c;
    return Lower(out);
}

// The tail must be given in lower case, since only the text is lowered: "FONT.TTF" matches ".ttf".
bool EndsWith(const std::string& s, const char* tail) {
    const std::string t = tail;
    return s.size() >= t.size() && Lower(s.substr(s.size() - t.size())) == t;
}

// Files MuPDF embeds: TrueType and OpenType fonts and their collections.
bool Embeddable(const std::string& path, const std::string& format) {
    if (format != "TrueType" && format != "CFF")
        return false;
    return EndsWith(path, ".ttf") || EndsWith(path, ".otf") || EndsWith(path, ".ttc") || EndsWith(path, ".otc");
}

// Folds different names for the same kind of face into one key, so a "Book" face is found as
// "Regular". Other names pass through unchanged.
std::string PlainStyle(const std::string& style) {
    if (style == "Book" || style == "Roman" || style == "Normal" || style.empty())
        return "Regular";
    if (style == "Oblique")
        return "Italic";
    if (style == "Bold Oblique")
        return "Bold Italic";
    return style;
}

int StyleRank(const std::string& style) {
    static const char* const order[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    for (int i = 0; i < 4; ++i)
        if (style == order[i])
            return i;
    return 4;
}

// fontconfig is loaded when the catalog is first read, not with the library: a process that
// only reads documents' text never lists fonts, and fontconfig with its XML parser is two more
// libraries to map and relocate at every start.
struct Fontconfig {
    Zarvel::Core::DyLib library;
    // decltype takes each signature from the header without making the linker look for the
    // function.
    decltype(&FcPatternCreate) patternCreate = nullptr;
    decltype(&FcPatternDestroy) patternDestroy = nullptr;
    decltype(&FcPatternGetString) patternGetString = nullptr;
    decltype(&FcPatternGetInteger) patternGetInteger = nullptr;
    decltype(&FcPatternAddString) patternAddString = nullptr;
    decltype(&FcObjectSetBuild) objectSetBuild = nullptr;
    decltype(&FcObjectSetDestroy) objectSetDestroy = nullptr;
    decltype(&FcFontList) fontList = nullptr;
    decltype(&FcFontSetDestroy) fontSetDestroy = nullptr;
    decltype(&FcConfigSubstitute) configSubstitute = nullptr;
    decltype(&FcDefaultSubstitute) defaultSubstitute = nullptr;
    decltype(&FcFontMatch) fontMatch = nullptr;

    Fontconfig() {
        // Each pointer is paired with its symbol name, so a further function needs both a member
        // above and a pair here.
        library.OpenSystemWith(FOLVANE_FONTCONFIG_LIBRARY, "no system fonts are listed",
                               &patternCreate, "FcPatternCreate", &patternDestroy, "FcPatternDestroy",
                               &patternGetString, "FcPatternGetString", &patternGetInteger, "FcPatternGetInteger",
                               &patternAddString, "FcPatternAddString", &objectSetBuild, "FcObjectSetBuild",
                               &objectSetDestroy, "FcObjectSetDestroy", &fontList, "FcFontList",
                               &fontSetDestroy, "FcFontSetDestroy", &configSubstitute, "FcConfigSubstitute",
                               &defaultSubstitute, "FcDefaultSubstitute", &fontMatch, "FcFontMatch");
    }
};

// Loaded once, by the first read of the catalog, and kept for the rest of the run. Every
// function is null when fontconfig or one of its functions could not be loaded.
const Fontconfig& Fc() {
    // Never deleted, so the function pointers stay usable while other statics are destroyed at
    // exit.
    static const Fontconfig* fontconfig = new Fontconfig;
    return *fontconfig;
}

// Reads the first value of the property. The text belongs to the pattern, so it is copied here and
// outlives the pattern's destruction.
std::string String(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    return Fc().patternGetString(pattern, object, 0, &value) == FcResultMatch && value
               ? reinterpret_cast<const char*>(value)
               : std::string();
}

}  // namespace

const FontCatalog& FontCatalog::Get() {
    // A thread that calls during construction waits until the tables are complete.
    static const FontCatalog catalog;
    return catalog;
}

FontCatalog::FontCatalog() {
    const Fontconfig& fc = Fc();
    // Each step needs the one before it. If a function is null or a call fails, set ends up null,
    // the loop is skipped and the tables stay empty.
    FcPattern* pattern = fc.patternCreate ? fc.patternCreate() : nullptr;
    FcObjectSet* objects = pattern ? fc.objectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr) : nullptr;
    FcFontSet* set = objects ? fc.fontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        const std::string family = String(font, FC_FAMILY);
        const std::string path = String(font, FC_FILE);
        int index = 0;
        // fontconfig keeps a named instance in the upper 16 bits of the index, so 65536 is the
        // first instance of face 0, and the comparison with 0 below rejects it along with later
        // faces.
        fc.patternGetInteger(font, FC_INDEX, 0, &index);
        // QRawFont reads only a file's first face, so later faces of collections and the named
        // instances of variable fonts are left out.
        if (family.empty() || index != 0 || !Embeddable(path, String(font, FC_FONTFORMAT)))
            continue;
        // emplace keeps the first face listed: if a family has both "Book" and "Regular", both
        // fold to "Regular" and the later one is dropped.
        faces[family].emplace(PlainStyle(String(font, FC_STYLE)), Face{path, index});
    }
    if (set)
        fc.fontSetDestroy(set);
    if (objects)
        fc.objectSetDestroy(objects);
    if (pattern)
        fc.patternDestroy(pattern);
    for (const auto& entry : faces) {
        families.push_back(entry.first);
        squeezed.emplace(Squeeze(entry.first), entry.first);
    }
    // The map orders by byte value, with "Z" before "a", so the list is sorted again without
    // regard to case.
    families.sort([](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    // With a name meant to match no rule, fontconfig answers with its last resort, which Serving
    // then refuses as a substitute.
    lastResort = FontconfigMatch("Zz Folvane No Such Family");
    LOG(INFO) << "Fonts: " << families.size() << " embeddable families";
}

std::string FontCatalog::FontconfigMatch(const std::string& family) const {
    const Fontconfig& fc = Fc();
    FcPattern* pattern = fc.patternCreate ? fc.patternCreate() : nullptr;
    if (!pattern)
        return {};
    // The order is fontconfig's own: name the family, apply the configuration's rules, fill in
    // defaults, then match. FcFontMatch expects both substitutions to be done.
    fc.patternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    fc.configSubstitute(nullptr, pattern, FcMatchPattern);
    fc.defaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc.fontMatch(nullptr, pattern, &result);
    std::string found = match ? String(match, FC_FAMILY) : std::string();
    if (match)
        fc.patternDestroy(match);
    fc.patternDestroy(pattern);
    return found;
}

std::string FontCatalog::Serving(const std::string& family) const {
    if (faces.count(family))
        return family;
    if (family.empty())
        return {};
    // The lock is held across the query as well, so two threads asking for the same new name send
    // one query between them.
    std::lock_guard<std::mutex> guard(substituteMutex);
    auto it = substitutes.find(family);
    if (it == substitutes.end()) {
        // For "dejavu sans" fontconfig may answer "DejaVu Sans"; both squeeze to "dejavusans", so
        // the answer is cleared.
        std::string substitute = FontconfigMatch(family);
        // Fontconfig ignores case and spaces; names are exact here, so a respelling of an
        // installed family is no alias.
        if (substitute == lastResort || !faces.count(substitute) || Squeeze(substitute) == Squeeze(family))
            substitute.clear();
        // Empty answers are stored too, so an unknown name costs fontconfig a single query.
        it = substitutes.emplace(family, substitute).first;
    }
    return it->second;
}

std::list<std::string> FontCatalog::Styles(const std::string& installed) const {
    std::list<std::string> styles;
    auto it = faces.find(installed);
    if (it == faces.end())
        return styles;
    for (const auto& entry : it->second)
        styles.push_back(entry.first);
    // Rank decides first, then the name: "Light" and "Black" both rank 4, so "Black" comes first.
    styles.sort([](const std::string& a, const std::string& b) {
        const int ra = StyleRank(a), rb = StyleRank(b);
        return ra != rb ? ra < rb : a < b;
    });
    return styles;
}

// The style must be a folded name: "Book" finds nothing here, while "Regular" finds that face.
std::optional<Face> FontCatalog::FaceOf(const std::string& installed, const std::string& style) const {
    auto family = faces.find(installed);
    if (family == faces.end())
        return std::nullopt;
    auto face = family->second.find(style);
    if (face == family->second.end())
        return std::nullopt;
    return face->second;
}

std::string FontCatalog::Match(const std::string& name) const {
    auto it = squeezed.find(Squeeze(name));
    return it == squeezed.end() ? std::string() : it->second;
}

}  // namespace Zarvel::PDF::Fonts
