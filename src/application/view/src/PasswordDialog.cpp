/*
 * Asks for a document's password in a small fixed-size dialog. Form builds the widgets, Impl keeps
 * them with the data their texts are made from, and Retranslate fills in the texts, both at
 * construction and after each language change. The Ok and Cancel buttons end the dialog through
 * accept and reject, and the caller then reads the entry with GetPassword.
 */
#include <Foliandra/View/PasswordDialog.h>

#include <Foliandra/UI/TightLayout.h>

#include <QtUtils/StyleHint.h>
#include <QtUtils/Widgets.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zarvel::PDF::UI {

namespace {
// Plain pointers to the widgets, which belong to the dialog through Qt's parent chain, so Form
// deletes nothing. The constructor needs a dialog whose QDialog part is already built, since the
// frames become its children.
struct Form {
    Zarvel::Util::MFrame* centralFrame;
    Zarvel::Util::MFrame* messageAndInputFieldFrame;
    QLabel* fileNameLabel;
    QLabel* messageLabel;
    QLineEdit* passwordLine;
    Zarvel::Util::MFrame* buttonFrame;
    QDialogButtonBox* dialogButtons;
    QPushButton* activeButton;
    QPushButton* rejectButton;

    explicit Form(QDialog* dialog) {
        centralFrame = new Zarvel::Util::MFrame(dialog);
        centralFrame->setObjectName("centralFrame");
        messageAndInputFieldFrame = new Zarvel::Util::MFrame(centralFrame);
        messageAndInputFieldFrame->setObjectName("messageAndInputFieldFrame");
        fileNameLabel = new QLabel(messageAndInputFieldFrame);
        fileNameLabel->setObjectName("fileNameLabel");
        // The file name comes from outside: never read it as markup.
        fileNameLabel->setTextFormat(Qt::PlainText);
        messageLabel = new QLabel(messageAndInputFieldFrame);
        messageLabel->setObjectName("messageLabel");
        passwordLine = new QLineEdit(messageAndInputFieldFrame);
        passwordLine->setObjectName("passwordLine");
        buttonFrame = new Zarvel::Util::MFrame(dialog);
        buttonFrame->setObjectName("buttonFrame");
        dialogButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, buttonFrame);
        dialogButtons->setObjectName("dialogButtons");
        // Both standard buttons were requested when the box was made, so neither lookup gives
        // null.
        activeButton = dialogButtons->button(QDialogButtonBox::Ok);
        rejectButton = dialogButtons->button(QDialogButtonBox::Cancel);

        auto* messageLayout = Tight(new QVBoxLayout(messageAndInputFieldFrame));
        messageLayout->addWidget(fileNameLabel);
        messageLayout->addWidget(messageLabel);
        messageLayout->addWidget(passwordLine);
        Tight(new QVBoxLayout(buttonFrame))->addWidget(dialogButtons);
        auto* centralLayout = Tight(new QVBoxLayout(centralFrame));
        centralLayout->addWidget(messageAndInputFieldFrame);
        // The layout moves buttonFrame from the dialog, where it was created, into centralFrame,
        // so both frames end up inside the central one.
        centralLayout->addWidget(buttonFrame);
        Tight(new QVBoxLayout(dialog))->addWidget(centralFrame);
    }
};
}  // namespace

// Keeps the file name and the wrong-password flag beside the widgets, because Retranslate must
// rebuild the texts from them whenever the language changes.
class PasswordDialog::Impl {
public:
    // Callers may hand a whole path: the label names the file alone.
    Impl(QDialog* dialog, const QString& fileName, bool afterWrongPassword)
        : form(dialog), fileName(QFileInfo(fileName).fileName()), afterWrongPassword(afterWrongPassword) {}

    void Retranslate() {
        const QString text = fileName + QCoreApplication::translate("PasswordDialog", " is protected.");
        QLabel* label = form.fileNameLabel;
        // Shortened from the full name each time, never from the label's earlier text, and to the
        // width the label has at this moment. The cut falls in the middle, so a long name keeps
        // its beginning and the sentence keeps its end.
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
        form.messageLabel->setText(
            afterWrongPassword
                ? QCoreApplication::translate("PasswordDialog", "Wrong password. Enter the password again")
                : QCoreApplication::translate("PasswordDialog", "Enter a password to open document"));
        form.activeButton->setText(QCoreApplication::translate("PasswordDialog", "OK"));
        form.rejectButton->setText(QCoreApplication::translate("PasswordDialog", "Cancel"));
    }

    Form form;
    QString fileName;
    bool afterWrongPassword;
};

PasswordDialog::PasswordDialog(const QString& fileName, QWidget* parent) : PasswordDialog(fileName, false, parent) {}

PasswordDialog::PasswordDialog(const QString& fileName, bool afterWrongPassword, QWidget* parent)
    : QDialog(parent), d(new Impl(this, fileName, afterWrongPassword)) {
    d->form.passwordLine->setEchoMode(QLineEdit::Password);
    d->form.passwordLine->setTextMargins(5, 0, 0, 0);
    Zarvel::Util::applyStyleHint(d->form.activeButton, "activeButton");
    Zarvel::Util::applyStyleHint(d->form.rejectButton, "rejectButton");
    // The buttons are wired directly and the box's own accepted and rejected signals stay
    // unconnected, so one click ends the dialog once.
    connect(d->form.activeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(d->form.rejectButton, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(" ");
    ensurePolished();
    adjustSize();
    setFixedSize(minimumSize());
    // Comes after the size is fixed, because the file name is cut to the label's width. A long
    // name therefore cannot widen the dialog.
    d->Retranslate();
}

PasswordDialog::~PasswordDialog() {
    // Frees the data and the pointers only; the widgets go afterwards, when the QDialog base
    // deletes its children.
    delete d;
}

// The text is converted to UTF-8, so a character outside ASCII takes more than one byte. It can be
// read after the dialog has closed, since the line edit lives as long as the dialog.
std::string PasswordDialog::GetPassword() const {
    return d->form.passwordLine->text().toStdString();
}

bool PasswordDialog::event(QEvent* event) {
    // The base class goes first because it passes the language change on to the child widgets; the
    // texts set by Retranslate then come last and stay.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        d->Retranslate();
    return handled;
}

}  // namespace Zarvel::PDF::UI
