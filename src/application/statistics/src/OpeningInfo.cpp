#include <Foliandra/Statistics/OpeningInfo.h>

namespace Zarvel::PDF::Statistics {

QVariantMap ToStatisticsOpeningInfo(QVariantMap infoOpening) {
    infoOpening.remove(QStringLiteral("passwords"));
    const auto password = infoOpening.find(QStringLiteral("password"));
    if (password != infoOpening.end() && !password->toString().isEmpty())
        *password = QString::fromLatin1(HiddenPasswordMarker);
    return infoOpening;
}

}  // namespace Zarvel::PDF::Statistics
