/*
 * Gives QML the highlight colours. The recent and custom lists are passed on to a ColorLists
 * object, which saves them, while the colour selected last is held here in memory and is gone with
 * the object.
 */
#include <Foliandra/Settings/HighlightColorSettings.h>

#include "ColorLists.h"
#include "MemorySettingsManager.h"

#include <Foliandra/QML/QmlRegistration.h>

namespace Zarvel::PDF::Settings {

HighlightColorSettings::HighlightColorSettings(QObject* parent)
    : HighlightColorSettings(CreateMemorySettingsManager(), parent) {}

HighlightColorSettings::HighlightColorSettings(
    const std::shared_ptr<App::ISettingsManager>& settings, QObject* parent)
    : QObject(parent),
      lists_(std::make_unique<ColorLists>(settings, "recentUsedHighlightColors",
                                          "userGeneratedCustomHighlightColors")) {}

HighlightColorSettings::~HighlightColorSettings() = default;

QStringList HighlightColorSettings::getRecentUsedColors() {
    return lists_->Recent();
}

void HighlightColorSettings::setRecentUsedColors(const QStringList& colors) {
    lists_->SetRecent(colors);
}

QStringList HighlightColorSettings::getUserGeneratedCustomColors() {
    return lists_->Custom();
}

void HighlightColorSettings::setUserGeneratedCustomColors(const QStringList& colors) {
    lists_->SetCustom(colors);
}

QString HighlightColorSettings::getLastSelectedColor() {
    // The text has alpha first: after "#ff0000" was set, this returns "#ffff0000". Without the
    // check an invalid QColor would be named as opaque black.
    return lastSelected_.isValid() ? lastSelected_.name(QColor::HexArgb) : QString();
}

void HighlightColorSettings::setLastSelectedColor(const QString& lastColor) {
    // Text that Qt cannot read as a colour is ignored, and the earlier selection stays.
    if (QColor::isValidColor(lastColor)) {
        lastSelected_.setNamedColor(lastColor);
    }
}

}  // namespace Zarvel::PDF::Settings

FOLIANDRA_QML_REGISTER(
    CreatableType<Zarvel::PDF::Settings::HighlightColorSettings>("HighlightColorSettings"),
    "com.zarvel.qmlsettings")
