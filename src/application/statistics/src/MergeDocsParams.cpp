/*
 * Turns two lists written as text, adding methods and file formats, into bit sets and answers
 * questions about them as "YES" or "NO". The constructor splits each text into tokens, compares
 * them in upper case with a keyword table and throws on a word it does not know. The accessors
 * then only test bits.
 */
#include <Foliandra/Statistics/MergeDocsParams.h>

#include <Foliandra/Statistics/StatisticsFormatters.h>

#include <initializer_list>
#include <locale>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Zarvel::PDF::Statistics {

namespace {

constexpr const char* kConstructorName = "Zarvel::PDF::Statistics::MergeDocsParams::MergeDocsParams";

// Splits at commas, spaces and tabs and skips empty pieces: "drag,, browse" gives "drag" and
// "browse". Empty text gives no tokens.
std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> result;
    std::string token;
    // The extra comma ends the last token, which would otherwise never be stored.
    for (const char c : text + ',') {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!token.empty()) {
                result.push_back(std::move(token));
                // A moved-from string has an unspecified value, so it is cleared before reuse.
                token.clear();
            }
        } else {
            token += c;
        }
    }
    return result;
}

std::string upper(const std::string& text) {
    const std::locale locale;
    std::string result = text;
    for (char& c : result) {
        c = std::toupper(c, locale);
    }
    return result;
}

// The bits of every token by its keywords; throws with the given reason on a token none names.
int parse(const std::string& text, std::initializer_list<std::pair<const char*, int>> keywords, const char* reason) {
    int bits = 0;
    for (const std::string& token : tokens(text)) {
        const std::string key = upper(token);
        bool known = false;
        for (const auto& [keyword, bit] : keywords) {
            if (key == keyword) {
                // Repeated words and synonyms set the same bit again: "pdf, jpeg, JPG" gives just
                // Pdf and Jpg.
                bits |= bit;
                known = true;
                break;
            }
        }
        if (!known) {
            throw std::invalid_argument(std::string(kConstructorName) + ": " + reason);
        }
    }
    return bits;
}

}  // namespace

MergeDocsParams::MergeDocsParams(const std::string& addingMethodsText, const std::string& formatsText,
                                 bool shuffled)
    : wasShuffled(shuffled) {
    // Empty text is accepted and yields 0, so each related accessor says "NO". An unknown word in
    // either list makes the constructor throw, and no object comes into being.
    addingMethods = parse(addingMethodsText, {{"DRAG", Drag}, {"BROWSE", Browse}}, "invalid addingMethod argument");
    formats = parse(formatsText,
                    {{"PDF", Pdf}, {"PNG", Png}, {"JPG", Jpg}, {"JPEG", Jpg}, {"BMP", Bmp}, {"TIFF", Tiff}, {"TIF", Tiff}},
                    "invalid format argument");
}

std::string MergeDocsParams::Dragged() const { return ToStatisticsFlag((addingMethods & Drag) != 0); }
std::string MergeDocsParams::Browsed() const { return ToStatisticsFlag((addingMethods & Browse) != 0); }
std::string MergeDocsParams::HasPdf() const { return ToStatisticsFlag((formats & Pdf) != 0); }
std::string MergeDocsParams::HasPng() const { return ToStatisticsFlag((formats & Png) != 0); }
std::string MergeDocsParams::HasJpg() const { return ToStatisticsFlag((formats & Jpg) != 0); }
std::string MergeDocsParams::HasBmp() const { return ToStatisticsFlag((formats & Bmp) != 0); }
std::string MergeDocsParams::HasTiff() const { return ToStatisticsFlag((formats & Tiff) != 0); }
std::string MergeDocsParams::Shuffled() const { return ToStatisticsFlag(wasShuffled); }

}  // namespace Zarvel::PDF::Statistics
