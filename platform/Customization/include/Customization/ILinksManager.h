#pragma once

#include <Foundation/URLKeys.h>

#include <QString>

namespace Zarvel::App {

// Turns link keys into the product's web addresses and opens them.
class ILinksManager {
public:
    virtual ~ILinksManager() = default;
    // The address of the link in the current interface language; empty when it has none.
    virtual QString GetUrl(URLKeys key) const = 0;
    // Hands a valid URL to the desktop (http and https reach the preferred browser).
    virtual void OpenUrl(const QString& url) const = 0;
};

}  // namespace Zarvel::App
