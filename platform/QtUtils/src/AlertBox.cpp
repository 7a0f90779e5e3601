#include <QtUtils/AlertBox.h>

#include <QAbstractButton>

namespace Zarvel::Util {

namespace {

QMessageBox::Icon IconOf(AlertBox::Level level) {
    switch (level) {
        case AlertBox::Critical:
            return QMessageBox::Critical;
        case AlertBox::Warning:
            return QMessageBox::Warning;
        case AlertBox::Information:
            break;
    }
    return QMessageBox::Information;
}

}  // namespace

AlertBox::AlertBox(Level level, const QString& title, const QString& text,
                   StandardButtons buttons, QWidget* parent, Qt::WindowFlags flags)
    : QMessageBox(IconOf(level), title, text, buttons, parent, flags) {}

AlertBox::~AlertBox() = default;

QMessageBox::StandardButton AlertBox::Exec() {
    exec();
    // Esc and the close button click the escape button; a box without one that is closed
    // anyway (reject, done) has no clicked button.
    QAbstractButton* clicked = clickedButton();
    return clicked ? standardButton(clicked) : NoButton;
}

void AlertBox::Show(bool modal) {
    setModal(modal);
    show();
}

}  // namespace Zarvel::Util
