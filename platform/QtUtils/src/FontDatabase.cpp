#include <QtUtils/FontDatabase.h>

#include <QFontDatabase>
#include <QString>

namespace Zarvel::Util {

int FontDatabase::addApplicationFont(const QString& fileName) {
    return QFontDatabase::addApplicationFont(fileName);
}

}  // namespace Zarvel::Util
