#pragma once

#include <Foundation/URLKeys.h>

#include <QString>

namespace Zarvel::App {

// Turns link keys into the product's web addresses.
class ILinksGenerator {
public:
    virtual ~ILinksGenerator() = default;
    // The address of the link in the current interface language; empty when it has none.
    virtual QString GetUrl(URLKeys key) const = 0;
};

// Opens web addresses.
class ILinksOpener {
public:
    virtual ~ILinksOpener() = default;
    // Hands a valid URL to the desktop (http and https reach the preferred browser).
    virtual void OpenUrl(const QString& url) const = 0;
};

// Both: what the program's parts hold.
class ILinksManager : public ILinksGenerator, public ILinksOpener {};

}  // namespace Zarvel::App
