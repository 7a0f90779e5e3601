#pragma once

#include <QString>
#include <QtGlobal>

namespace Zarvel::Test {

// A warning or error of the QML engine: a TypeError or ReferenceError, a binding loop, a
// component that did not load, console.warn and console.error. Debug and info texts are not.
bool IsQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& text);

// Installed by every test main before the tests run: a QML warning fails the test during which
// it came, and one that comes outside any test (a suite's set-up or tear-down) fails the
// program. A QmlMessageGuard takes the messages over while it lives and checks them itself.
void InstallQmlWarningCheck();
// Warnings that came while no test ran.
int QmlWarningsOutsideTests();

}  // namespace Zarvel::Test
