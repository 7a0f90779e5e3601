import QtQuick 2.12
import QtQuick.Layouts 1.12

// A line between the parts of the signed-in account popup (LoggedInAccountForm).
// A file of its own rather than an inline component: Qt 5.15 does not keep a file with inline
// components in its disk cache, and compiles it again at every start.
Rectangle {
    Layout.fillWidth: true
    Layout.preferredHeight: 1
    color: "#39434C"
    opacity: 0.1
}
