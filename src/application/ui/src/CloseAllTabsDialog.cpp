#include <Foliandra/UI/CloseAllTabsDialog.h>

#include <Foliandra/UI/TightLayout.h>

#include <QtUtils/StyleHint.h>
#include <QtUtils/Widgets.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zarvel::PDF::UI {

CloseAllTabsDialog::CloseAllTabsDialog(QWidget* parent) : QDialog(parent) {
    m_centralFrame = new Zarvel::Util::MFrame(this);
    m_centralFrame->setObjectName("m_centralFrame");
    m_textLabel = new QLabel(m_centralFrame);
    m_textLabel->setObjectName("m_textLabel");
    m_alwaysCloseFrame = new Zarvel::Util::MFrame(m_centralFrame);
    m_alwaysCloseFrame->setObjectName("m_alwaysCloseFrame");
    m_alwaysCloseCheckBox = new QCheckBox(m_alwaysCloseFrame);
    m_alwaysCloseCheckBox->setObjectName("m_alwaysCloseCheckBox");
    m_buttonsBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_centralFrame);
    m_buttonsBox->setObjectName("m_buttonsBox");
    m_discardButton = new QPushButton(m_centralFrame);
    m_discardButton->setObjectName("m_discardButton");
    m_okButton = m_buttonsBox->button(QDialogButtonBox::Ok);
    m_cancelButton = m_buttonsBox->button(QDialogButtonBox::Cancel);

    Tight(new QHBoxLayout(m_alwaysCloseFrame))->addWidget(m_alwaysCloseCheckBox);
    auto* central = Tight(new QVBoxLayout(m_centralFrame));
    central->addWidget(m_textLabel);
    central->addWidget(m_alwaysCloseFrame);
    central->addWidget(MakeButtonRow(m_centralFrame, m_discardButton, m_buttonsBox));
    auto* dialogLayout = Tight(new QVBoxLayout(this));
    dialogLayout->addWidget(m_centralFrame);

    Zarvel::Util::installLayoutController(m_buttonsBox);
    Zarvel::Util::applyStyleHint(m_okButton, "okButton");
    Zarvel::Util::applyStyleHint(m_cancelButton, "cancelButton");
    Zarvel::Util::applyStyleHint(m_discardButton, "cancelButton");

    // Enter closes what the user asked to close (the window, or the program from Exit); keeping
    // the other tabs is the choice to make on purpose. The check box takes the first focus, so
    // no focused button stands in for the default.
    m_okButton->setAutoDefault(false);
    m_discardButton->setDefault(true);

    connect(m_okButton, &QPushButton::clicked, this, [this] { done(CloseCurrent); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { done(Cancel); });
    connect(m_discardButton, &QPushButton::clicked, this, [this] { done(CloseAll); });

    setWindowTitle(" ");
    // Sized for the texts of the language at construction; a later language change keeps
    // the size, so the layout must not widen the dialog again.
    Retranslate();
    ensurePolished();
    adjustSize();
    setFixedSize(minimumSize());
    dialogLayout->setSizeConstraint(QLayout::SetNoConstraint);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

CloseAllTabsDialog::~CloseAllTabsDialog() = default;

bool CloseAllTabsDialog::IsAlwaysCloseChecked() const { return m_alwaysCloseCheckBox->isChecked(); }

void CloseAllTabsDialog::Retranslate() {
    m_textLabel->setText(QCoreApplication::translate("CloseAllTabsDialog", "Close all tabs or just the current tab?"));
    m_alwaysCloseCheckBox->setText(QCoreApplication::translate("CloseAllTabsDialog", "Always close all tabs"));
    m_okButton->setText(QCoreApplication::translate("CloseAllTabsDialog", "Close Current"));
    m_discardButton->setText(QCoreApplication::translate("CloseAllTabsDialog", "Close All"));
}

void CloseAllTabsDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // The button box resets its standard buttons' texts after this dialog saw the event.
        QMetaObject::invokeMethod(this, &CloseAllTabsDialog::Retranslate, Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

}  // namespace Zarvel::PDF::UI
