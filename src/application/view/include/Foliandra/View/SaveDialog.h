#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace Zarvel::Util {
class MFrame;
}

namespace Zarvel::PDF::UI {

// The question before saving or overwriting: a message and up to three buttons.
// exec() answers 1 for save (OK), 2 for discard and 0 for cancel, Escape or the close button.
class SaveDialog : public QDialog {
    Q_OBJECT
public:
    // Bits of the buttons value; Everything shows all three.
    enum Button : unsigned { Ok = 1, Cancel = 2, Discard = 4, Everything = 8 };
    enum Result { Cancelled = 0, Saved = 1, Discarded = 2 };

    // The message is the untranslated text; it is translated in context "SaveDialog".
    SaveDialog(const QString& message, unsigned buttons, QWidget* parent = nullptr);
    ~SaveDialog() override;

protected:
    // Retranslates after the children handled a language change: the button box would
    // otherwise put back its own texts.
    bool event(QEvent* event) override;

private:
    void Retranslate();

    Zarvel::Util::MFrame* m_centralFrame;
    QLabel* m_textLabel;
    QDialogButtonBox* m_buttonsBox;
    QPushButton* m_discardButton;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QString m_message;
};

}  // namespace Zarvel::PDF::UI
