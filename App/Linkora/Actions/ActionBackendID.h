#pragma once

#include "Actions/IAction.h"

#include <QString>

namespace Zarvel {
class Linkora;
}

namespace Zarvel::App {

// Sends the whole link to a target that already runs; never starts it.
class ActionBackendID : public IAction {
public:
    ActionBackendID(Linkora* linkora, const QString& targetId);
    bool Execute(const QUrl& link) override;

private:
    Linkora* linkora_;  // owned by main, outlives the action
    QString targetId_;
};

}  // namespace Zarvel::App
