#pragma once

#include <Foliandra/Utils/DelayedWrite.h>

#include <QStringList>

#include <memory>
#include <string>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings {

// The recent and custom colour lists of a colour settings object, each stored as one
// ";"-joined string. Written shortly after a change and when the object goes.
class ColorLists {
public:
    ColorLists(const std::shared_ptr<App::ISettingsManager>& settings, std::string recentKey,
               std::string customKey);
    ~ColorLists();
    ColorLists(const ColorLists&) = delete;
    ColorLists& operator=(const ColorLists&) = delete;

    QStringList Recent() const { return recent_; }
    QStringList Custom() const { return custom_; }
    void SetRecent(const QStringList& colors);
    void SetCustom(const QStringList& colors);

private:
    void Save();

    std::shared_ptr<App::ISettingsManager> settings_;
    std::string recentKey_;
    std::string customKey_;
    QStringList recent_;
    QStringList custom_;
    Util::DelayedWrite delayedSave_;
};

}  // namespace Zarvel::PDF::Settings
