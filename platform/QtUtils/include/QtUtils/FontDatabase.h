#pragma once

#include <future>

class QString;
class QStringList;

namespace Zarvel::Util {

// The program's registry of application fonts.
class FontDatabase {
public:
    // Registers a font file (a path or a Qt resource path); the font id, or -1 on failure.
    static int addApplicationFont(const QString& fileName);

    // Qt reads the system's font list at the first text laid out, and asks fontconfig which
    // families stand in for one the system lacks; it keeps both for the whole process. This reads
    // them on a thread of its own, for `families` and the application's font, so that the first
    // text on any thread finds them ready. Needs the application object, and ends before it does.
    static std::future<void> ReadAhead(const QStringList& families);
};

}  // namespace Zarvel::Util
