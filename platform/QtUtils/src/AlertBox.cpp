#include <QtUtils/AlertBox.h>

#include <QtUtils/Widgets.h>

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>

namespace Zarvel::Util {

namespace {

// The program's own picture for a level, as its other dialogs show it; none where the program
// has none, rather than the platform's stock icon.
QPixmap PictureOf(AlertBox::Level level) {
    if (level == AlertBox::Information)
        return {};
    // Served with its twice-as-large version, which QIcon picks on a scaled screen.
    const QIcon picture(QStringLiteral(":/Icons/red_exclamation.png"));
    return picture.isNull() ? QPixmap() : picture.pixmap(QSize(40, 40));
}

}  // namespace

AlertBox::AlertBox(Level level, const QString& title, const QString& text,
                   StandardButtons buttons, QWidget* parent, Qt::WindowFlags flags)
    : QMessageBox(NoIcon, title, text, buttons, parent, flags) {
    const QPixmap picture = PictureOf(level);
    if (!picture.isNull())
        setIconPixmap(picture);
    // An empty title would let the platform name the box after the program's internal name.
    if (title.isEmpty())
        setWindowTitle(QStringLiteral(" "));
    // The buttons were made while this was still a plain QMessageBox: the style sheet's rules
    // for this class reach them only when they are polished again.
    repolishWidgetRecursive(this);
}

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
