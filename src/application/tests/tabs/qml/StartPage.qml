import QtQuick 2.12

// Stands in for the start page so tab tests need none of its collaborators.
Item {
    objectName: "StartPageStandIn"
}
