#pragma once

#include <QString>

class QWidget;

namespace Zarvel::Util {

// The dynamic property that style sheets select on: QPushButton[styleHint="activeButton"].
inline constexpr const char* kStyleHintProperty = "styleHint";

// Gives the widget a style hint and polishes it again so the style sheet's rules for the hint apply.
void applyStyleHint(QWidget* widget, const QString& hint);

}  // namespace Zarvel::Util
