#include <QtUtils/FontDatabase.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

namespace Zarvel::Util {

int FontDatabase::addApplicationFont(const QString& fileName) {
    return QFontDatabase::addApplicationFont(fileName);
}

std::future<void> FontDatabase::ReadAhead(const QStringList& families) {
    return std::async(std::launch::async, [families] {
        QFontDatabase().families();
        // A family's stand-ins are found when a font of it is first loaded; the engine made for
        // it here is this thread's and goes with it. The application's own font (QFont()) is
        // the widgets'.
        for (const QString& family : families)
            QFontMetricsF(QFont(family)).height();
        QFontMetricsF(QFont()).height();
    });
}

}  // namespace Zarvel::Util
