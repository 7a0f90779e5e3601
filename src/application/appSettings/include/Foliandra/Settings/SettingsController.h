#pragma once

#include <QObject>

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings {

class CloudAccountSettings;
class DocumentStateSettings;
class FoldersSettings;
class FontColorSettings;
class GeneralApplicationSettings;
class HighlightColorSettings;
class ICloudAccountSettings;
class MainWindowSettings;
class StartPageSettings;

// The product's typed settings ("settingsController"). Creates one object per group over the
// application store; "autoUpdate" and "sendStatistics" live in the product store.
class SettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autoUpdate READ getAutoUpdate WRITE setAutoUpdate NOTIFY autoUpdateChanged)
    Q_PROPERTY(bool sendStatistics READ getSendStatistics WRITE setSendStatistics NOTIFY
                   sendStatisticsChanged)
public:
    SettingsController(const std::shared_ptr<App::ISettingsManager>& applicationSettings,
                       const std::shared_ptr<App::ISettingsManager>& productSettings,
                       QObject* parent = nullptr);
    ~SettingsController() override;

    std::shared_ptr<MainWindowSettings> GetMainWindowSettings();
    std::shared_ptr<DocumentStateSettings> GetDocumentStateSettings() const;
    std::shared_ptr<ICloudAccountSettings> GetCloudAccountSetting() const;

    // Default true.
    bool getAutoUpdate() const;
    void setAutoUpdate(bool set);
    // Default false: nothing reaches the statistics before the user agrees.
    bool getSendStatistics() const;
    void setSendStatistics(bool set);

    // Children of the controller; QML never owns them. Qualified, so QML finds the types.
    Q_INVOKABLE Zarvel::PDF::Settings::FoldersSettings* getFoldersSettings();
    Q_INVOKABLE Zarvel::PDF::Settings::HighlightColorSettings* getHighlightColorSettings();
    Q_INVOKABLE Zarvel::PDF::Settings::FontColorSettings* getFontColorSettings();
    Q_INVOKABLE Zarvel::PDF::Settings::GeneralApplicationSettings* getGeneralApplicationSettings();
    Q_INVOKABLE Zarvel::PDF::Settings::StartPageSettings* getStartPageSettings();

signals:
    void autoUpdateChanged(bool set);
    void sendStatisticsChanged(bool set);

private:
    std::shared_ptr<App::ISettingsManager> applicationSettings_;
    std::shared_ptr<App::ISettingsManager> productSettings_;
    std::shared_ptr<MainWindowSettings> mainWindowSettings_;
    FoldersSettings* foldersSettings_;
    GeneralApplicationSettings* generalSettings_;
    HighlightColorSettings* highlightColorSettings_;
    FontColorSettings* fontColorSettings_;
    StartPageSettings* startPageSettings_;
    std::shared_ptr<DocumentStateSettings> documentStateSettings_;
    std::shared_ptr<CloudAccountSettings> cloudAccountSettings_;
};

}  // namespace Zarvel::PDF::Settings
