#pragma once

#include <QMessageBox>

namespace Zarvel::Util {

// A message box in the program's look: its level picks the program's own picture (none for
// Information), never a stock icon. The text format stays Qt's automatic detection; callers
// that show text from a document or a server set Qt::PlainText.
class AlertBox : public QMessageBox {
    Q_OBJECT
public:
    enum Level {
        Information = 0,
        Critical = 1,
        Warning = 2,
    };

    AlertBox(Level level, const QString& title, const QString& text, StandardButtons buttons,
             QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Dialog);
    ~AlertBox() override;

    // Shows the box modally and returns the clicked standard button. Esc or the window's
    // close button give the escape button, or NoButton when the box has none.
    virtual StandardButton Exec();
    // Shows the box without blocking.
    virtual void Show(bool modal);
};

}  // namespace Zarvel::Util
