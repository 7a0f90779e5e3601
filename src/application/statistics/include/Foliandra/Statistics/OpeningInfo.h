#pragma once

#include <QVariantMap>

namespace Zarvel::PDF::Statistics {

// What stands for a non-empty password in a map that goes to statistics.
inline constexpr const char* HiddenPasswordMarker = "hidden";

// The opening map without secrets: "passwords" taken out and a non-empty "password" replaced
// by HiddenPasswordMarker, so statistics can still tell whether one was given.
QVariantMap ToStatisticsOpeningInfo(QVariantMap infoOpening);

}  // namespace Zarvel::PDF::Statistics
