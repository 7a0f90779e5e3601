import QtQuick 2.12
import "commonElements"
import "js/CommonConstants.js" as CommonConstants

// Previous and next search result and the number of hits.
Item {
    id: element
    objectName: "sideBarSearchElement"
    property int matchCount: -1
    property int searchedPages: 0
    property int searchPageCount: 0

    width: 182
    height: 54

    StyledButton {
        id: previousButton
        objectName: "previousSearchResult"
        x: 8
        y: 10
        width: 34
        height: 34
        iconWidth: 34
        iconHeight: 34
        resSource: element.visible ? "arrowUp" : ""
        onClicked: thisModel.goToPreviousSearchResult()
    }
    StyledButton {
        objectName: "nextSearchResult"
        anchors.left: previousButton.right
        anchors.leftMargin: 4
        y: 10
        width: 34
        height: 34
        iconWidth: 34
        iconHeight: 34
        resSource: element.visible ? "arrowDown" : ""
        onClicked: thisModel.goToNextSearchResult()
    }
    Text {
        objectName: "matchCountText"
        x: 8 + 34 + 4 + 34 + 10
        y: 19
        visible: element.matchCount !== -1
        text: qsTr("Find: ") + element.matchCount
        font.family: CommonConstants.defaultFont
        font.pixelSize: 12
        color: CommonConstants.blackTextColor
    }
    // How far a running search has come through the document.
    Rectangle {
        objectName: "searchProgressBar"
        x: 8
        y: 50
        width: element.width - 16
        height: 3
        radius: 1
        color: "#e3e8f0"
        visible: element.searchPageCount > 0 && element.searchedPages < element.searchPageCount
        Rectangle {
            width: parent.width * element.searchedPages / Math.max(element.searchPageCount, 1)
            height: parent.height
            radius: 1
            color: CommonConstants.normalButtonColor
        }
    }
}
