#pragma once

#include <Foliandra/Settings/IColorSettings.h>

#include <QColor>

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings {

class ColorLists;

// Highlight colours (QML "HighlightColorSettings"). The last selected colour lives for the run.
class HighlightColorSettings : public QObject, public IColorSettings {
    Q_OBJECT
    Q_INTERFACES(Zarvel::PDF::Settings::IColorSettings)
public:
    // Over a private store in memory: defaults only, nothing reaches the user's settings.
    explicit HighlightColorSettings(QObject* parent = nullptr);
    explicit HighlightColorSettings(const std::shared_ptr<App::ISettingsManager>& settings,
                                    QObject* parent = nullptr);
    ~HighlightColorSettings() override;

    Q_INVOKABLE QStringList getRecentUsedColors() override;
    Q_INVOKABLE void setRecentUsedColors(const QStringList& colors) override;
    Q_INVOKABLE QStringList getUserGeneratedCustomColors() override;
    Q_INVOKABLE void setUserGeneratedCustomColors(const QStringList& colors) override;
    // "#aarrggbb", or "" while no valid colour was set.
    Q_INVOKABLE QString getLastSelectedColor() override;
    // A text that names no colour is ignored.
    Q_INVOKABLE void setLastSelectedColor(const QString& lastColor) override;

private:
    std::unique_ptr<ColorLists> lists_;
    QColor lastSelected_;
};

}  // namespace Zarvel::PDF::Settings
