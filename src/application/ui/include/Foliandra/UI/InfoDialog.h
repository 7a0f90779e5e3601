#pragma once

#include <QDialog>

#include <memory>

namespace Zarvel::PDF::UI {

// A modal notice: an optional title line, a message and one OK button. Both texts are shown
// as plain text. OK accepts; Escape and the close button reject.
class InfoDialog : public QDialog {
    Q_OBJECT
public:
    InfoDialog(const QString& title, const QString& message, QWidget* parent = nullptr);
    InfoDialog(const QString& message, QWidget* parent = nullptr);
    ~InfoDialog() override;

    void Retranslate();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};

}  // namespace Zarvel::PDF::UI
