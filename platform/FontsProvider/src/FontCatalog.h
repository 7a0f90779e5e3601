#pragma once

#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Zarvel::PDF::Fonts {

struct Face {
    std::string path;
    int index = 0;
};

// The embeddable font files fontconfig knows, read once per process, with fontconfig's alias
// rules for families that are not installed. Safe from any thread.
class FontCatalog {
public:
    static const FontCatalog& Get();

    const std::list<std::string>& Families() const { return families; }
    // The installed family that serves a name: itself, the family fontconfig's rules name for
    // it, or empty. Fontconfig's last resort for any unknown name does not count.
    std::string Serving(const std::string& family) const;
    // Styles of an installed family in the provider's order.
    std::list<std::string> Styles(const std::string& installed) const;
    std::optional<Face> FaceOf(const std::string& installed, const std::string& style) const;
    // An installed family equal to name ignoring spaces and case; empty when none.
    std::string Match(const std::string& name) const;

private:
    FontCatalog();
    std::string FontconfigMatch(const std::string& family) const;

    std::map<std::string, std::map<std::string, Face>> faces;
    std::list<std::string> families;
    std::map<std::string, std::string> squeezed;  // family without spaces, lower case -> family
    std::string lastResort;
    mutable std::mutex substituteMutex;
    mutable std::map<std::string, std::string> substitutes;
};

}  // namespace Zarvel::PDF::Fonts
