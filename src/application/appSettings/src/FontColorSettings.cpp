/*
 * Gives QML the recent and custom font colours by passing each call on to a ColorLists object,
 * which loads, caches and saves them under keys of their own.
 */
#include <Foliandra/Settings/FontColorSettings.h>

#include "ColorLists.h"
#include "MemorySettingsManager.h"

#include <Foliandra/QML/QmlRegistration.h>

namespace Zarvel::PDF::Settings {

// The lists start empty here and go with the object, as the store is in memory.
FontColorSettings::FontColorSettings(QObject* parent)
    : FontColorSettings(CreateMemorySettingsManager(), parent) {}

FontColorSettings::FontColorSettings(const std::shared_ptr<App::ISettingsManager>& settings,
                                     QObject* parent)
    : QObject(parent),
      lists_(std::make_unique<ColorLists>(settings, "recentUsedFontColors",
                                          "userGeneratedCustomFontColors")) {}

// Deleting lists_ needs the full ColorLists type, which is included here. Its destructor also
// writes the lists.
FontColorSettings::~FontColorSettings() = default;

QStringList FontColorSettings::getRecentUsedColors() {
    return lists_->Recent();
}

void FontColorSettings::setRecentUsedColors(const QStringList& colors) {
    lists_->SetRecent(colors);
}

QStringList FontColorSettings::getUserGeneratedCustomColors() {
    return lists_->Custom();
}

void FontColorSettings::setUserGeneratedCustomColors(const QStringList& colors) {
    lists_->SetCustom(colors);
}

QString FontColorSettings::getLastSelectedColor() {
    return {};
}

// The value is dropped, so the getter returns an empty string whatever was set.
void FontColorSettings::setLastSelectedColor(const QString& /*lastColor*/) {}

}  // namespace Zarvel::PDF::Settings

FOLIANDRA_QML_REGISTER(CreatableType<Zarvel::PDF::Settings::FontColorSettings>("FontColorSettings"),
                       "com.zarvel.qmlsettings")
