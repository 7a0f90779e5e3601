import QtQuick 2.12
import QtQuick.Controls 1.6
import "../styles"

// The list of a CustomComboBox, made the first time it opens: one checkable entry per entry of
// the box's model, a separator for each "separator" entry.
Menu {
    id: popupMenu
    property Item combo: null
    // The item the list's place is counted from; a menu declared inside the box would not need it.
    __visualItem: combo

    style: ContextMenuStyleCustom {
        itemDelegate.checkmarkIndicator: Image {
            width: 15
            height: 13
            visible: styleData.checked
            source: styleData.selected ? "qrc:/res/menuCheck_hover.png" : "qrc:/res/menuCheck_normal.png"
        }
    }
    ExclusiveGroup { id: entryGroup }
    Instantiator {
        model: popupMenu.combo ? popupMenu.combo.model : []
        delegate: MenuItem {
            text: popupMenu.combo.entryText(index)
            checkable: true
            checked: index === popupMenu.combo.currentIndex
            exclusiveGroup: entryGroup
            onTriggered: popupMenu.combo.activated(index)
        }
        onObjectAdded: {
            if (popupMenu.combo.entryText(index) === popupMenu.combo.separator)
                popupMenu.insertSeparator(index)
            else
                popupMenu.insertItem(index, object)
        }
        onObjectRemoved: popupMenu.removeItem(object)
    }
}
