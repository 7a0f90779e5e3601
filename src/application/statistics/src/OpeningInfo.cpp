#include <Foliandra/Statistics/OpeningInfo.h>

namespace Zarvel::PDF::Statistics {

QVariantMap ToStatisticsOpeningInfo(QVariantMap infoOpening) {
    infoOpening.remove(QStringLiteral("passwords"));
    const auto password = infoOpening.find(QStringLiteral("password"));
    // A typed password travels as its owner's handle, which is no text.
    if (password != infoOpening.end() &&
        ((password->isValid() && password->userType() != QMetaType::QString) || !password->toString().isEmpty()))
        *password = QString::fromLatin1(HiddenPasswordMarker);
    return infoOpening;
}

}  // namespace Zarvel::PDF::Statistics
