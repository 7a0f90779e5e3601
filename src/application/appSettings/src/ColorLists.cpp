/*
 * Reads both lists from the store once, at construction, and then serves them from memory. A
 * setter replaces a whole list and schedules a write, and each write stores both lists.
 */
#include "ColorLists.h"

#include <Settings/ISettingsManager.h>

namespace Zarvel::PDF::Settings {

namespace {

const QChar kSeparator = ';';

// The empty string is the empty list; every other text keeps its empty parts.
QStringList Load(const App::ISettingsManager& settings, const std::string& key) {
    const QString text = QString::fromStdString(settings.GetString(key, std::string()));
    // Splitting an empty text would give one empty colour instead of none. "a;;b" gives three
    // parts, the middle one empty.
    return text.isEmpty() ? QStringList() : text.split(kSeparator, Qt::KeepEmptyParts);
}

}  // namespace

ColorLists::ColorLists(const std::shared_ptr<App::ISettingsManager>& settings,
                       std::string recentKey, std::string customKey)
    : settings_(settings),
      recentKey_(std::move(recentKey)),
      customKey_(std::move(customKey)),
      recent_(Load(*settings_, recentKey_)),
      custom_(Load(*settings_, customKey_)),
      delayedSave_([this] { Save(); }) {}

// Writes a change whose delayed save has not run yet, while the members are still alive.
ColorLists::~ColorLists() {
    Save();
}

void ColorLists::SetRecent(const QStringList& colors) {
    recent_ = colors;
    delayedSave_.Schedule();
}

void ColorLists::SetCustom(const QStringList& colors) {
    custom_ = colors;
    delayedSave_.Schedule();
}

void ColorLists::Save() {
    settings_->SetString(recentKey_, recent_.join(kSeparator).toStdString());
    settings_->SetString(customKey_, custom_.join(kSeparator).toStdString());
}

}  // namespace Zarvel::PDF::Settings
