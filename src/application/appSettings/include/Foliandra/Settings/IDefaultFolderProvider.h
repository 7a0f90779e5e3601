#pragma once

#include <QUrl>

namespace Zarvel::PDF::Settings {

// The folders in which the file dialogs open, as local-file URLs.
class IDefaultFolderProvider {
public:
    virtual ~IDefaultFolderProvider() = default;
    virtual QUrl GetDocumentsFolder() = 0;
    virtual QUrl GetImagesFolder() = 0;
    // Take the URL of a chosen file and remember its folder.
    virtual void SetDocumentsFolder(const QUrl& filePath) = 0;
    virtual void SetImagesFolder(const QUrl& filePath) = 0;
};

}  // namespace Zarvel::PDF::Settings
