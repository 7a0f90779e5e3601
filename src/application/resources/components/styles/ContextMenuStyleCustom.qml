import QtQuick 2.12
import QtQuick.Controls 1.6
import QtQuick.Controls.Styles 1.4
import "../js/CommonConstants.js" as CommonConstants

// The look of every context menu of a document tab.
MenuStyle {
    id: customStyle
    readonly property color highlightColor: "#4088ea"
    readonly property color backgroundColor: "#fefefe"

    // Delegates are created outside this object's scope, so they can read its properties but
    // not call its functions.
    readonly property color disabledTextColor: "#b7b8b9"
    readonly property color selectedTextColor: "white"
    readonly property color textColor: "#2D3033"

    frame: Rectangle {
        color: "#ced3d6"
        border.width: 1
        border.color: "#4088EA"
    }

    itemDelegate.background: Rectangle {
        color: (styleData.selected || styleData.open) ? customStyle.highlightColor : customStyle.backgroundColor
    }
    itemDelegate.label: Rectangle {
        implicitWidth: labelText.implicitWidth + 40
        implicitHeight: 24
        color: (styleData.selected || styleData.open) ? customStyle.highlightColor : customStyle.backgroundColor
        Text {
            id: labelText
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            text: styleData.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: !styleData.enabled ? customStyle.disabledTextColor : (styleData.selected || styleData.open) ? customStyle.selectedTextColor : customStyle.textColor
            font.family: CommonConstants.defaultFont
            font.pixelSize: 13
        }
    }
    itemDelegate.shortcut: Item {
        implicitWidth: shortcutText.implicitWidth + 10
        implicitHeight: 24
        Text {
            id: shortcutText
            anchors.top: parent.top
            anchors.topMargin: 17 - height / 2
            anchors.right: parent.right
            anchors.rightMargin: 10
            text: styleData.shortcut
            textFormat: Text.PlainText
            color: !styleData.enabled ? customStyle.disabledTextColor : (styleData.selected || styleData.open) ? customStyle.selectedTextColor : customStyle.textColor
            font.family: CommonConstants.defaultFont
            font.pixelSize: 13
        }
    }
    separator: Rectangle {
        implicitHeight: 7
        color: customStyle.backgroundColor
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 12
            height: 1
            color: "#d9d9d9"
        }
    }
}
