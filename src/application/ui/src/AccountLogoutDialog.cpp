/*
 * Asks the user to confirm logging out, with a title line, a message and two buttons that end the
 * dialog as accepted or rejected. The constructor builds the widgets, then calls Retranslate for
 * their texts. On a language change the texts are set twice, at once and again from the event
 * queue, so that they outlast the button box's own update.
 */
#include <Foliandra/UI/AccountLogoutDialog.h>

#include <Foliandra/UI/TightLayout.h>

#include <QtUtils/StyleHint.h>
#include <QtUtils/Widgets.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zarvel::PDF::UI {

// Plain pointers only: the widgets belong to their Qt parents, which delete them. The ok and
// cancel buttons belong to the button box that created them.
class AccountLogoutDialog::Impl {
public:
    QLabel* title = nullptr;
    QLabel* message = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

AccountLogoutDialog::AccountLogoutDialog(QWidget* parent) : QDialog(parent), d(std::make_unique<Impl>()) {
    setObjectName("accountLogoutDialog");
    d->title = new QLabel(this);
    d->title->setObjectName("dialogTitleLabel");
    d->message = new QLabel(this);
    d->message->setObjectName("messageLabel");
    // Plain text keeps angle brackets in a translation from being read as markup.
    d->title->setTextFormat(Qt::PlainText);
    d->message->setTextFormat(Qt::PlainText);
    // The frame gives the buttons their room: a button box takes no margins from a style sheet.
    auto* buttonFrame = new Zarvel::Util::MFrame(this);
    buttonFrame->setObjectName("buttonFrame");
    d->buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, buttonFrame);
    d->buttons->setObjectName("buttonsBox");
    d->ok = d->buttons->button(QDialogButtonBox::Ok);
    d->ok->setObjectName("okButton");
    d->cancel = d->buttons->button(QDialogButtonBox::Cancel);
    d->cancel->setObjectName("cancelButton");
    Zarvel::Util::applyStyleHint(d->ok, "okButton");
    Zarvel::Util::applyStyleHint(d->cancel, "cancelButton");
    // The desktop style's button icons do not belong to the product's look.
    d->ok->setIcon({});
    d->cancel->setIcon({});

    auto* layout = Tight(new QVBoxLayout(this));
    Zarvel::Util::installLayoutController(layout, this);
    Zarvel::Util::installLayoutController(d->buttons);
    layout->addWidget(d->title);
    layout->addWidget(d->message);
    Tight(new QVBoxLayout(buttonFrame))->addWidget(d->buttons);
    layout->addWidget(buttonFrame);
    // The dialog keeps to its size hint, so it follows the texts when another language makes them
    // longer or shorter, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(d->ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(d->cancel, &QPushButton::clicked, this, &QDialog::reject);
    Retranslate();
    setWindowTitle(" ");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

AccountLogoutDialog::~AccountLogoutDialog() = default;

// Needs the labels and buttons in place, so the constructor calls it after creating them. It also
// replaces the standard texts that the button box gave ok and cancel.
void AccountLogoutDialog::Retranslate() {
    const auto tr = [](const char* text) { return QCoreApplication::translate("AccountLogoutDialog", text); };
    d->title->setText(tr("Logout and disable syncing?"));
    d->message->setText(tr("Document editing and syncing will become unavailable."));
    d->ok->setText(tr("Logout"));
    d->cancel->setText(tr("Cancel"));
}

void AccountLogoutDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        // The button box gives its standard buttons their own texts after this dialog saw the event.
        QMetaObject::invokeMethod(this, &AccountLogoutDialog::Retranslate, Qt::QueuedConnection);
    }
    QDialog::changeEvent(event);
}

}  // namespace Zarvel::PDF::UI
