#pragma once

#include <FontsProvider/IFontProvider.h>

#include <future>
#include <memory>
#include <string>

namespace Zarvel::PDF::Fonts {

// Providers over the fonts installed on this system. The font list is read once, at the first
// provider call of the process, and then shared read-only by every thread.
class LazySystemFontProviderFactory final : public IFontProviderFactory {
public:
    std::shared_ptr<IFontProvider> CreateFontProvider() override;
};

// Reads the font list on a thread of its own: a provider's first call then finds it read, or
// waits for the rest of it. Reading it first initialises fontconfig, which Qt's own font
// database otherwise does on the GUI thread.
std::future<void> ReadSystemFontsInBackground();

// A face in a font file; an empty path when there is none.
struct FontFile {
    std::string path;
    int index = 0;
};

// The file behind a provider's font of that family and style, so what the editor lays out is
// what gets embedded. Safe from any thread.
FontFile ResolveFontFile(const std::string& family, const std::string& style);

// The installed or substituted family spelled as the provider spells it when it matches
// ignoring spaces and case ("DejaVuSans" gives "DejaVu Sans"); empty when none matches.
std::string MatchFamilyName(const std::string& name);

// The installed family whose faces serve that name: the family itself (spelled as installed), or
// its substitute ("Nimbus Roman" for "Times"); empty when nothing serves it.
std::string ServingFamily(const std::string& name);

}  // namespace Zarvel::PDF::Fonts
