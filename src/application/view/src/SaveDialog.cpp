/*
 * Shows a question with up to three buttons and reports the choice as the dialog's result. The
 * constructor builds the widgets, hides the buttons not asked for, sets the texts and only then
 * fixes the size. The message is kept as given, so that Retranslate can look it up again when
 * event sees a language change.
 */
#include <Foliandra/View/SaveDialog.h>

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

// The initialisers build on one another: the frame must exist before its children, and the button
// box before its buttons are fetched. The members' declaration order has to respect this.
SaveDialog::SaveDialog(const QString& message, unsigned buttons, QWidget* parent)
    : QDialog(parent),
      m_centralFrame(new Zarvel::Util::MFrame(this)),
      m_textLabel(new QLabel(m_centralFrame)),
      m_buttonsBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_centralFrame)),
      m_discardButton(new QPushButton(m_centralFrame)),
      m_okButton(m_buttonsBox->button(QDialogButtonBox::Ok)),
      m_cancelButton(m_buttonsBox->button(QDialogButtonBox::Cancel)),
      m_message(message) {
    m_centralFrame->setObjectName("m_centralFrame");
    m_textLabel->setObjectName("m_textLabel");
    // The questions name files, whose names are never markup.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_buttonsBox->setObjectName("m_buttonsBox");
    m_discardButton->setObjectName("m_discardButton");

    auto* centralLayout = Tight(new QVBoxLayout(m_centralFrame));
    centralLayout->addWidget(m_textLabel);
    centralLayout->addStretch();
    centralLayout->addWidget(MakeButtonRow(m_centralFrame, m_discardButton, m_buttonsBox));
    Tight(new QVBoxLayout(this))->addWidget(m_centralFrame);

    Zarvel::Util::installLayoutController(m_buttonsBox);
    Zarvel::Util::applyStyleHint(m_okButton, "okButton");
    Zarvel::Util::applyStyleHint(m_cancelButton, "cancelButton");
    Zarvel::Util::applyStyleHint(m_discardButton, "cancelButton");

    // Everything overrides the single flags. With buttons at 0 all three are hidden. This is
    // settled before the sizing below, as hidden buttons take no room in the layout.
    const bool all = buttons & Everything;
    m_okButton->setVisible(all || (buttons & Ok));
    m_cancelButton->setVisible(all || (buttons & Cancel));
    m_discardButton->setVisible(all || (buttons & Discard));

    // Three outcomes do not fit accept and reject, so each button passes its own code to done,
    // which becomes the result of exec.
    connect(m_okButton, &QPushButton::clicked, this, [this] { done(Saved); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { done(Cancelled); });
    connect(m_discardButton, &QPushButton::clicked, this, [this] { done(Discarded); });

    setWindowTitle(" ");
    // Sized for its texts, so they are set first.
    Retranslate();
    ensurePolished();
    adjustSize();
    setFixedSize(minimumSize());
    // Changing the flags hides a window that is already visible, so it is done here, before the
    // dialog is first shown.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

SaveDialog::~SaveDialog() = default;

void SaveDialog::Retranslate() {
    // The message itself is the lookup key; one without a translation is shown unchanged. Looking
    // up m_message rather than the label's text lets a second language change still find it.
    m_textLabel->setText(QCoreApplication::translate("SaveDialog", m_message.toUtf8().constData()));
    m_discardButton->setText(QCoreApplication::translate("SaveDialog", "Discard"));
    m_cancelButton->setText(QCoreApplication::translate("SaveDialog", "Cancel"));
}

bool SaveDialog::event(QEvent* event) {
    // Children receive the change through the base class first, so the texts set here have the
    // last word.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    return handled;
}

}  // namespace Zarvel::PDF::UI
