#pragma once

#include <QtUtils/AlertBox.h>

#include <memory>
#include <string>

class QCheckBox;

namespace Zarvel::App {

class IApplicationSettingsManager;

// An alert box with a "Don't show this again" check box. When it is ticked, the clicked button
// is remembered under the confirmation id, and later Exec calls with that id answer it at once.
class ConfirmationAlertBox : public Util::AlertBox {
    Q_OBJECT
public:
    ConfirmationAlertBox(std::shared_ptr<IApplicationSettingsManager> settings, Level level,
                         const QString& title, const QString& text, StandardButtons buttons,
                         QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Dialog);
    ~ConfirmationAlertBox() override;

    StandardButton Exec() override;

    QString GetConfirmationId() const;
    void SetConfirmationId(const QString& id);
    // The check box's label.
    QString GetConfirmationText() const;
    void SetConfirmationText(const QString& text);
    // The check box's state only; the stored flag is not read.
    bool IsDontConfirm() const;
    void SetDontConfirm(bool dontConfirm);
    // Whether a button with the reject role (Cancel, Close, Abort) may be remembered.
    bool RememberOnReject() const;
    void SetRememberOnReject(bool remember);
    // When not empty, only these answers are remembered.
    StandardButtons RememberOnly() const;
    void SetRememberOnly(StandardButtons buttons);
    // Stores this answer instead of the clicked button.
    void SetForceSaveAnswer(int answer);
    // The next Exec shows the box again; the stored answer stays.
    void Reset();

private:
    std::string GetSettingKey(const std::string& entry) const;
    bool ReadDontConfirm() const;
    int ReadAnswer() const;
    void WriteDontConfirm(bool dontConfirm);
    void WriteAnswer(int answer);

    std::shared_ptr<IApplicationSettingsManager> m_settings;
    QString m_confirmationId;
    QCheckBox* m_checkBox;
    bool m_rememberOnReject = false;
    StandardButtons m_rememberOnly;
    bool m_forceSaveAnswer = false;
    int m_forcedAnswer = 0;
};

}  // namespace Zarvel::App
