/*
 * Stores a style hint through applyProperty, which also restyles the widget.
 */
#include <QtUtils/StyleHint.h>

#include <QtUtils/Widgets.h>

namespace Zarvel::Util {

void applyStyleHint(QWidget* widget, const QString& hint) { applyProperty(widget, kStyleHintProperty, hint); }

}  // namespace Zarvel::Util
