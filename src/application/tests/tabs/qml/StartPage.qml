import QtQuick 2.12

// Stands in for the start page until the start page provides it.
Item {
    objectName: "StartPageStandIn"
}
