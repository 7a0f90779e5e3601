#pragma once

#include <QUrl>

namespace Zarvel::App {

// Hands one kind of link to the target application.
class IAction {
public:
    // True when the link reached the target.
    virtual bool Execute(const QUrl& link) = 0;
    virtual ~IAction() = default;
};

}  // namespace Zarvel::App
