#pragma once

#include "Actions/IAction.h"

#include <QString>

namespace Zarvel {
class Linkora;
}

namespace Zarvel::App {

// Makes sure the target runs, starting it when needed, and sends it the sign-in link.
class ActionMagicLink : public IAction {
public:
    ActionMagicLink(Linkora* linkora, const QString& targetId);
    bool Execute(const QUrl& link) override;

private:
    Linkora* linkora_;  // owned by main, outlives the action
    QString targetId_;
};

}  // namespace Zarvel::App
