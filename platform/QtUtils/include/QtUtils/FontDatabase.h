#pragma once

class QString;

namespace Zarvel::Util {

// The program's registry of application fonts.
class FontDatabase {
public:
    // Registers a font file (a path or a Qt resource path); the font id, or -1 on failure.
    static int addApplicationFont(const QString& fileName);
};

}  // namespace Zarvel::Util
