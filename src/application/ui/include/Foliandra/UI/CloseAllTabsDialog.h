#pragma once

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace Zarvel::Util {
class MFrame;
}

namespace Zarvel::PDF::UI {

// Asks whether closing a window with several documents closes all tabs or the current one.
// exec() gives 0 (cancel), 1 (close the current tab) or 2 (close all tabs).
class CloseAllTabsDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { Cancel = 0, CloseCurrent = 1, CloseAll = 2 };

    explicit CloseAllTabsDialog(QWidget* parent = nullptr);
    ~CloseAllTabsDialog() override;

    bool IsAlwaysCloseChecked() const;
    void Retranslate();

protected:
    void changeEvent(QEvent* event) override;

private:
    Zarvel::Util::MFrame* m_centralFrame = nullptr;
    QLabel* m_textLabel = nullptr;
    Zarvel::Util::MFrame* m_alwaysCloseFrame = nullptr;
    QCheckBox* m_alwaysCloseCheckBox = nullptr;
    QDialogButtonBox* m_buttonsBox = nullptr;
    QPushButton* m_discardButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

}  // namespace Zarvel::PDF::UI
