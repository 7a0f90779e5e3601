import QtQuick 2.12
import QtQuick.Controls 1.6
import com.zarvel.qmlitems 1.0
import "qrc:/components/commonElements"
import "qrc:/components"

// The common controls and helper items side by side, for review screenshots.
Rectangle {
    id: gallery
    width: 900
    height: 640
    color: "#eef0f3"

    component Caption: Text { font.family: "Verdana"; font.pixelSize: 12; color: "#2d3033" }

    Column {
        x: 20; y: 16
        spacing: 14

        Caption { text: "StyledButton: normal, hover, active (checked), disabled, fake-disabled; icon states" }
        Row {
            spacing: 12
            StyledButton { width: 90; height: 34; resSource: "close"; text: ""; defaultBackgroundColor: "#ffffff"; borderWidth: 1; borderColor: "#c9ccd1"; borderRadius: 4 }
            StyledButton { objectName: "hoverMe"; width: 90; height: 34; resSource: "close"; hoveredBackgroundColor: "#dbe8fb"; defaultBackgroundColor: "#ffffff"; borderWidth: 1; borderColor: "#c9ccd1"; borderColorHover: "#4088ea"; borderRadius: 4 }
            StyledButton { width: 90; height: 34; resSource: "close"; checkable: true; checked: true; defaultBackgroundColor: "#ffffff"; borderWidth: 1; borderColor: "#c9ccd1"; borderRadius: 4 }
            StyledButton { width: 90; height: 34; resSource: "close"; enabled: false; disabledBackgroundColor: "#f4f5f7"; borderWidth: 1; borderColor: "#e0e2e6"; borderRadius: 4 }
            StyledButton { width: 90; height: 34; resSource: "close"; fakeDisabled: true; disabledBackgroundColor: "#f4f5f7"; borderWidth: 1; borderColor: "#e0e2e6"; borderRadius: 4 }
            StyledButtonTextRight { width: 130; height: 34; resSource: "close"; isRatherIconLeftSide: true; marginToIcon: 8; marginFromIcon: 8; text: "Close tab"; fontSize: 12; defaultTextColor: "#2d3033"; defaultBackgroundColor: "#ffffff"; borderRadius: 4 }
            Repeater {
                model: ["normal", "hover", "pressed", "disabled", "active"]
                Column {
                    spacing: 2
                    Image { source: "qrc:/res/close_" + modelData + ".png"; anchors.horizontalCenter: parent.horizontalCenter }
                    Caption { text: modelData; font.pixelSize: 9 }
                }
            }
        }

        Caption { text: "Tooltip balloon, loading placeholder, dashed border, colour plane" }
        Row {
            spacing: 24
            Item {
                width: 170; height: 60
                BaloonToolTip {
                    width: 150; height: 42; customArrowPosition: true; arrowHeight: 8; arrowWidth: 14
                    Text { anchors.centerIn: parent; anchors.verticalCenterOffset: -4; text: "Rotate pages"; color: "white"; font.family: "Verdana"; font.pixelSize: 12 }
                }
                Rectangle {
                    y: 46; width: 110; height: 22; color: "#2d3033"; radius: 3
                    Text { anchors.centerIn: parent; text: "Simple tooltip"; color: "white"; font.family: "Verdana"; font.pixelSize: 11 }
                }
            }
            Rectangle {
                width: 100; height: 70; color: "white"
                ZarvelLogoLoader { id: loader }
                onWidthChanged: loader.placePreview()
            }
            DashedBorderRect { width: 160; height: 70; borderWidth: 1; radius: 12; color: "#0090ff" }
            ColorPlaneItem {
                width: 212; height: 144
                Component.onCompleted: hsvColor = Qt.hsva(0.58, 0.7, 0.8, 1)
            }
        }

        Caption { text: "ThinScrollView: both bars" }
        ThinScrollView {
            width: 300; height: 110
            Flickable {
                contentWidth: 600; contentHeight: 400
                interactive: false
                Rectangle {
                    width: 600; height: 400
                    gradient: Gradient { GradientStop { position: 0; color: "#ffffff" } GradientStop { position: 1; color: "#bfd7f8" } }
                }
            }
        }

        Caption { text: "AlignableRowLayout at 400 and at 250 (left A, B; parent-centred C; right E)" }
        Repeater {
            model: [400, 250]
            Rectangle {
                width: modelData; height: 40; color: "white"; border.color: "#c9ccd1"
                AlignableRowLayout {
                    anchors.fill: parent
                    Rectangle { width: 34; height: 34; color: "#4088ea"; AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft; AlignableRowLayout.rightMargin: 4 }
                    Rectangle { width: 34; height: 34; color: "#1c73e8"; AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft; AlignableRowLayout.leftMargin: 12; AlignableRowLayout.rightMargin: 8 }
                    Rectangle { width: 100; height: 30; color: "#8cb7f2"; AlignableRowLayout.alignment: AlignableRowLayout.AlignParentCenter }
                    Rectangle { width: 34; height: 34; color: "#3577d1"; AlignableRowLayout.alignment: AlignableRowLayout.AlignRight; AlignableRowLayout.rightMargin: 4 }
                }
            }
        }
    }
}
