/*
 * Shows a message box with a "don't show again" check box and can replay a stored answer instead
 * of asking. Exec reads the flag and the answer from the settings first, and writes them after a
 * click only if the box is ticked and the remember rules allow it. Both setting keys are built
 * from the confirmation id, so the id has to be set before Exec or Reset.
 */
#include <Application/LookAndFeel/ConfirmationAlertBox.h>

#include <QtUtils/StringConversion.h>
#include <Settings/ISettingsManager.h>

#include <boost/format.hpp>

#include <QCheckBox>
#include <QDialogButtonBox>

namespace Zarvel::App {

ConfirmationAlertBox::ConfirmationAlertBox(std::shared_ptr<IApplicationSettingsManager> settings,
                                           Level level, const QString& title, const QString& text,
                                           StandardButtons buttons, QWidget* parent,
                                           Qt::WindowFlags flags)
    : AlertBox(level, title, text, buttons, parent, flags),
      m_settings(std::move(settings)),
      m_checkBox(new QCheckBox(this)) {
    m_checkBox->setObjectName("dontConfirmCheckBox");
    m_checkBox->setText(tr("Don't show this again"));
    setCheckBox(m_checkBox);
}

ConfirmationAlertBox::~ConfirmationAlertBox() = default;

QMessageBox::StandardButton ConfirmationAlertBox::Exec() {
    // A remembered flag without an answer would give no button at all: ask instead.
    if (ReadDontConfirm() && ReadAnswer() != 0) {
        return static_cast<StandardButton>(ReadAnswer());
    }
    const StandardButton result = AlertBox::Exec();
    if (!m_checkBox->isChecked()) {
        return result;
    }
    // The role comes from the message box's own button box. InvalidRole, used when there is none,
    // does not count as a rejection.
    const auto* buttons = findChild<QDialogButtonBox*>();
    const QDialogButtonBox::ButtonRole role =
        buttons ? buttons->buttonRole(clickedButton()) : QDialogButtonBox::InvalidRole;
    if (!m_rememberOnReject && role == QDialogButtonBox::RejectRole) {
        return result;
    }
    // NoButton means no restriction. With Yes|No set, a click on Cancel is returned to the caller
    // but not stored, so the question comes up again.
    if (m_rememberOnly == NoButton || (m_rememberOnly & result)) {
        WriteDontConfirm(true);
        WriteAnswer(result);
    }
    return result;
}

QString ConfirmationAlertBox::GetConfirmationId() const {
    return m_confirmationId;
}

void ConfirmationAlertBox::SetConfirmationId(const QString& id) {
    m_confirmationId = id;
}

QString ConfirmationAlertBox::GetConfirmationText() const {
    return m_checkBox->text();
}

void ConfirmationAlertBox::SetConfirmationText(const QString& text) {
    m_checkBox->setText(text);
}

bool ConfirmationAlertBox::IsDontConfirm() const {
    return m_checkBox->isChecked();
}

void ConfirmationAlertBox::SetDontConfirm(bool dontConfirm) {
    m_checkBox->setChecked(dontConfirm);
}

bool ConfirmationAlertBox::RememberOnReject() const {
    return m_rememberOnReject;
}

void ConfirmationAlertBox::SetRememberOnReject(bool remember) {
    m_rememberOnReject = remember;
}

QMessageBox::StandardButtons ConfirmationAlertBox::RememberOnly() const {
    return m_rememberOnly;
}

void ConfirmationAlertBox::SetRememberOnly(StandardButtons buttons) {
    m_rememberOnly = buttons;
}

// Changes what is stored, not what Exec returns for the click itself. Later runs then return the
// forced value; a forced 0 makes Exec ask again, since it treats 0 as no answer.
void ConfirmationAlertBox::SetForceSaveAnswer(int answer) {
    m_forceSaveAnswer = true;
    m_forcedAnswer = answer;
}

// The stored answer stays behind, but Exec ignores it while the flag is false.
void ConfirmationAlertBox::Reset() {
    WriteDontConfirm(false);
}

// For the id "exit" and the entry "answer" the key is "confirm/exit_answer".
std::string ConfirmationAlertBox::GetSettingKey(const std::string& entry) const {
    return (boost::format("confirm/%1%_%2%") % Util::QStringToUtf8(m_confirmationId) % entry).str();
}

bool ConfirmationAlertBox::ReadDontConfirm() const {
    return m_settings->GetBool(GetSettingKey("dont_confirm"), false);
}

int ConfirmationAlertBox::ReadAnswer() const {
    return m_settings->GetInt(GetSettingKey("answer"), 0);
}

void ConfirmationAlertBox::WriteDontConfirm(bool dontConfirm) {
    m_settings->SetBool(GetSettingKey("dont_confirm"), dontConfirm);
}

void ConfirmationAlertBox::WriteAnswer(int answer) {
    m_settings->SetInt(GetSettingKey("answer"), m_forceSaveAnswer ? m_forcedAnswer : answer);
}

}  // namespace Zarvel::App
