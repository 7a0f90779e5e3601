#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace Zarvel::PDF::Settings {

// The colours a colour element remembers: recently used, made by the user, selected last.
class IColorSettings {
public:
    virtual ~IColorSettings() = default;
    virtual QStringList getRecentUsedColors() = 0;
    virtual void setRecentUsedColors(const QStringList& colors) = 0;
    virtual QStringList getUserGeneratedCustomColors() = 0;
    virtual void setUserGeneratedCustomColors(const QStringList& colors) = 0;
    virtual QString getLastSelectedColor() = 0;
    virtual void setLastSelectedColor(const QString& lastColor) = 0;
};

}  // namespace Zarvel::PDF::Settings

Q_DECLARE_INTERFACE(Zarvel::PDF::Settings::IColorSettings, "IColorSettings")
