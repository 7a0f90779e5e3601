#include <QtUtils/StyleHint.h>

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace Zarvel::Util {

void applyStyleHint(QWidget* widget, const QString& hint) {
    if (widget == nullptr) {
        return;
    }
    widget->setProperty(kStyleHintProperty, hint);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace Zarvel::Util
