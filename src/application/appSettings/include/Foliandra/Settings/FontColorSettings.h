#pragma once

#include <Foliandra/Settings/IColorSettings.h>

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings {

class ColorLists;

// Text colours (QML "FontColorSettings"). No last colour is kept: it is always "".
class FontColorSettings : public QObject, public IColorSettings {
    Q_OBJECT
    Q_INTERFACES(Zarvel::PDF::Settings::IColorSettings)
public:
    // Over a private store in memory: defaults only, nothing reaches the user's settings.
    explicit FontColorSettings(QObject* parent = nullptr);
    explicit FontColorSettings(const std::shared_ptr<App::ISettingsManager>& settings,
                               QObject* parent = nullptr);
    ~FontColorSettings() override;

    Q_INVOKABLE QStringList getRecentUsedColors() override;
    Q_INVOKABLE void setRecentUsedColors(const QStringList& colors) override;
    Q_INVOKABLE QStringList getUserGeneratedCustomColors() override;
    Q_INVOKABLE void setUserGeneratedCustomColors(const QStringList& colors) override;
    Q_INVOKABLE QString getLastSelectedColor() override;
    Q_INVOKABLE void setLastSelectedColor(const QString& lastColor) override;

private:
    std::unique_ptr<ColorLists> lists_;
};

}  // namespace Zarvel::PDF::Settings
