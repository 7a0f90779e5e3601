import QtQuick 2.12

// A part of the tab made the first time it is shown and kept from then on: what the tab does
// not show at first costs nothing before its first page.
Loader {
    property bool shown: false

    visible: shown
    active: false
    onShownChanged: if (shown) active = true
    Component.onCompleted: if (shown) active = true

    // The part, made now if it was not yet.
    function made() {
        active = true
        return item
    }
}
