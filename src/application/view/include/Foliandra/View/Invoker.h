#pragma once

#include <QObject>

// Who asked for a save; the main window registers the namespace for QML as "Invoker".
namespace Zarvel::PDF::Invoker {
Q_NAMESPACE

enum Type { Close = 0, Menu = 1, Hotkey = 2, Toolbar = 3 };
Q_ENUM_NS(Type)

}  // namespace Zarvel::PDF::Invoker
