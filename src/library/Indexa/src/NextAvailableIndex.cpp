/*
 * Finds the number for the next name of the form base(N).suffix in a folder; the pattern built by
 * one function is meant for the scan in the other. Gaps are not filled: with (1) and (5) present
 * the answer is 6. Numbers are held with arbitrary precision, so a long run of digits does not
 * overflow.
 */
#include <Indexa/NextAvailableIndex.h>

#include <boost/filesystem/operations.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cctype>

namespace Zarvel::PDF::Util {
namespace {

// isdigit is undefined for negative values, which a plain char may hold, hence the cast.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Decimal only: the string constructor of cpp_int would read "007" as octal.
boost::multiprecision::cpp_int parseDecimal(const std::string& digits) {
    boost::multiprecision::cpp_int value = 0;
    for (const char c : digits) {
        // For 007 the value goes 0, 0, 7.
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string escapeRegex(const std::string& text) {
    static const std::string kSpecial = R"(\^$.|?*+()[]{})";
    std::string escaped;
    escaped.reserve(text.size() * 2);
    for (const char c : text) {
        if (kSpecial.find(c) != std::string::npos) {
            // a.b becomes a\.b, so its dot no longer matches other characters.
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string GetNextAvailableIndex(const ioPath& folder, const std::regex& pattern) {
    boost::multiprecision::cpp_int maximum = 0;
    boost::system::error_code error;
    const boost::filesystem::directory_iterator end;
    for (auto entry = folder.iterator(); entry != end; entry.increment(error)) {
        if (error) {
            break;
        }
        const std::string name = entry->path().filename().string();
        std::smatch match;
        // A pattern without group 1, or a match in which that group took no part, gives no number.
        if (!std::regex_match(name, match, pattern) || match.size() < 2 || !match[1].matched) {
            continue;
        }
        const std::string number = match[1].str();
        // A caller's pattern may capture other text, which parseDecimal would turn into a
        // meaningless value.
        if (number.empty() || !std::all_of(number.begin(), number.end(), isDigit)) {
            continue;
        }
        maximum = std::max(maximum, parseDecimal(number));
    }
    const boost::multiprecision::cpp_int next = maximum + 1;
    return next.str();
}

std::regex MakeNumberedNamePattern(const std::string& base, const std::string& suffix,
                                   bool caseInsensitive) {
    auto flags = std::regex::ECMAScript;
    if (caseInsensitive) {
        flags |= std::regex::icase;
    }
    // Base a and suffix pdf give a\((\d+)\)\.pdf, which takes 12 from a(12).pdf.
    return std::regex(escapeRegex(base) + R"(\((\d+)\)\.)" + escapeRegex(suffix), flags);
}

}  // namespace Zarvel::PDF::Util
