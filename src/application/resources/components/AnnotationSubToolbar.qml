import QtQuick 2.12
import QtQuick.Controls 1.6
import QtQuick.Controls.Styles 1.4
import com.zarvel.qmlitems 1.0
import Statistics 1.0
import "commonElements"
import "js/CommonConstants.js" as CommonConstants

// The annotation sub-toolbar: the highlight switch.
ToolBar {
    id: annotationSubToolbar
    objectName: "annotationSubToolbar"

    readonly property bool highlightOn: tabPageState.annotationMode === TabPageState.AnnotationMode.AddHighlight
    signal applyHighlightToSelectedTextRequested(int source)

    height: 36
    style: ToolBarStyle {
        padding { left: 0; right: 0; top: 0; bottom: 0 }
        background: Rectangle {
            color: "#fbfcff"
            OneSideBorder { side: "bottom"; color: "#d9d9d9" }
        }
    }

    function changeHighlightMode() {
        pagesView.setFocus()
        if (highlightOn) {
            tabPageState.annotationMode = TabPageState.AnnotationMode.Annotation
        } else {
            tabPageState.annotationMode = TabPageState.AnnotationMode.AddHighlight
            applyHighlightToSelectedTextRequested(TextHighlightedParams.Toolbar)
        }
    }

    AlignableRowLayout {
        anchors.fill: parent
        spacing: 20

        StyledButton {
            id: highlightButton
            objectName: "addHighlightButton"
            readonly property bool narrow: AlignableRowLayout.needToResize
            readonly property string label: qsTranslate("AnnotationSubToolbar", "Add highlight")
            AlignableRowLayout.alignment: AlignableRowLayout.AlignCenter
            AlignableRowLayout.hidePriority: 0
            AlignableRowLayout.resizeInsteadHiding: true
            text: narrow ? "" : label
            width: narrow ? 22 : 34 + labelMetrics.advanceWidth
            height: 22
            fontSize: 13
            iconWidth: CommonConstants.subToolbarIconWidth
            iconHeight: CommonConstants.subToolbarIconHeight
            resSource: annotationSubToolbar.highlightOn ? "addHighlightModeEnabled" : "addHighlightModeDisabled"
            enabled: tabPageState.previewMode !== TabPageState.PreviewMode.FSP
            fakeDisabled: thisModel.isEditContentProtected()
            defaultTextColor: annotationSubToolbar.highlightOn ? "#3577d1" : "#2D3033"
            hoveredTextColor: "#1c73e8"
            pressedTextColor: "#3577d1"
            disabledTextColor: "#b7b8b9"
            onClicked: annotationSubToolbar.changeHighlightMode()
            TextMetrics { id: labelMetrics; text: highlightButton.label; font.family: CommonConstants.defaultFont; font.pixelSize: 13 }
            backgroundComponent: Item {}
            labelComponent: Item {
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: CommonConstants.subToolbarIconWidth
                    height: CommonConstants.subToolbarIconHeight
                    source: highlightButton.iconSource
                }
                Text {
                    x: 34
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: highlightButton.text
                    color: highlightButton.currentTextColor
                    font.family: CommonConstants.defaultFont
                    font.pixelSize: 13
                }
            }
            ToolTip { text: highlightButton.label; enabled: highlightButton.narrow }
        }
    }
}
