#pragma once

#include <QObject>

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings {

// Two choices of the user (QML "CommonApplicationSettings"), written at once when they change.
class GeneralApplicationSettings : public QObject {
    Q_OBJECT
public:
    // Over a private store in memory: defaults only, nothing reaches the user's settings.
    explicit GeneralApplicationSettings(QObject* parent = nullptr);
    explicit GeneralApplicationSettings(const std::shared_ptr<App::ISettingsManager>& settings,
                                        QObject* parent = nullptr);
    ~GeneralApplicationSettings() override;

    // 0 or 1.
    Q_INVOKABLE int getHideSetDefaultAppDialog();
    Q_INVOKABLE void setHideSetDefaultAppDialog(bool set);
    Q_INVOKABLE bool getAlwaysCloseMultipleTabs();
    Q_INVOKABLE void setAlwaysCloseMultipleTabs(bool close);

private:
    std::shared_ptr<App::ISettingsManager> settings_;
    bool hideSetDefaultAppDialog_;
    bool alwaysCloseMultipleTabs_;
};

}  // namespace Zarvel::PDF::Settings
