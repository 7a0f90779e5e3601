#pragma once

#include <Foliandra/Utils/DelayedWrite.h>
#include <Foundation/ioPath.h>

#include <QMap>
#include <QUrl>

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Settings {

// The page at which each document was last viewed, kept under "LastOpenedPages" by the
// document's local-file URL. Written shortly after a change and when the object goes.
class DocumentStateSettings {
public:
    explicit DocumentStateSettings(const std::shared_ptr<App::ISettingsManager>& settings);
    ~DocumentStateSettings();
    DocumentStateSettings(const DocumentStateSettings&) = delete;
    DocumentStateSettings& operator=(const DocumentStateSettings&) = delete;

    // Zero-based; -1 for a document never seen.
    int GetLastOpenedPage(const ioPath& path) const;
    void SetLastOpenedPage(const ioPath& path, int page);

private:
    void Save();

    std::shared_ptr<App::ISettingsManager> settings_;
    QMap<QUrl, int> pages_;
    Util::DelayedWrite delayedSave_;
};

}  // namespace Zarvel::PDF::Settings
