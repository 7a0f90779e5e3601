import QtQuick 2.12
import QtQuick.Controls 2.5 as Controls2
import com.zarvel.qmlitems 1.0
import "js/CommonConstants.js" as CommonConstants

// The HSV popup of the colour picker: a saturation-value plane and a hue slider.
Controls2.Popup {
    id: hsvPicker
    objectName: "hsvColorPicker"

    property color colorOnColorPlane: "#ff0000"
    signal colorChanged(color rgbColor)

    x: parent ? parent.x - width / 2 : 0
    y: parent ? parent.y + 50 : 0
    width: 260
    height: 243
    padding: 24
    bottomPadding: 28
    background: Rectangle {
        radius: 8
        border.width: 1
        border.color: "#878888"
    }

    Column {
        spacing: 12
        ColorPlaneItem {
            id: plane
            objectName: "colorPlane"
            width: 212
            height: 144
            borderWidth: 1
            borderRadius: 8
            borderColor: "#2d3033"
            markerRadius: 8
            markerBorderWidth: 2
            // The colour as it is: Qt.hsva() would turn a grey's missing hue (-1) into red (0).
            Component.onCompleted: hsvColor = hsvPicker.colorOnColorPlane
            onHsvColorChanged: {
                hsvPicker.colorOnColorPlane = Qt.rgba(hsvColor.r, hsvColor.g, hsvColor.b, hsvColor.a)
                hsvPicker.colorChanged(hsvPicker.colorOnColorPlane)
            }
        }
        Text {
            text: qsTranslate("HsvColorPickerItem", "Hue:")
            font.family: CommonConstants.defaultFont
            font.pixelSize: 13
            color: "#2d3033"
        }
        Controls2.Slider {
            id: hueSlider
            objectName: "hueSlider"
            width: 212
            height: 12
            from: 0
            to: 1
            stepSize: 0.01
            Component.onCompleted: value = Math.max(0, hsvPicker.colorOnColorPlane.hsvHue)
            onMoved: plane.hue = value
            background: Rectangle {
                y: (hueSlider.height - height) / 2
                width: hueSlider.width
                height: 4
                radius: 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#ff0000" }
                    GradientStop { position: 0.167; color: "#ffff00" }
                    GradientStop { position: 0.333; color: "#00ff00" }
                    GradientStop { position: 0.5; color: "#00ffff" }
                    GradientStop { position: 0.667; color: "#0000ff" }
                    GradientStop { position: 0.833; color: "#ff00ff" }
                    GradientStop { position: 1; color: "#ff0000" }
                }
            }
            handle: Rectangle {
                x: hueSlider.visualPosition * (hueSlider.width - width)
                y: (hueSlider.height - height) / 2
                width: 12
                height: 12
                radius: 6
                color: hueSlider.pressed ? "#f0f0f0" : "white"
                border.width: 2
                border.color: "#4088ea"
            }
        }
    }
}
