.pragma library

// Form-field types as the pages model reports them, their cursors and the key codes of the
// engine's form input (Windows virtual-key codes).

var formFieldType = {
    unknownType: 0, pushButtonType: 1, checkBoxType: 2, radioButtonType: 3, comboBoxType: 4,
    listBoxType: 5, textFieldType: 6, xfaFieldType: 7, noField: -1
}

function getFormFieldCursor(type, defaultCursor) {
    switch (type) {
    case formFieldType.checkBoxType:
    case formFieldType.radioButtonType:
    case formFieldType.comboBoxType:
    case formFieldType.listBoxType:
        return Qt.PointingHandCursor
    case formFieldType.textFieldType:
    case formFieldType.xfaFieldType:
        return Qt.IBeamCursor
    }
    return defaultCursor
}

var keyMap = {}
keyMap[Qt.Key_Escape] = 0x1B
keyMap[Qt.Key_Tab] = 0x09
keyMap[Qt.Key_Backspace] = 0x08
keyMap[Qt.Key_Return] = 0x0D
keyMap[Qt.Key_Enter] = 0x0D
keyMap[Qt.Key_Delete] = 0x2E
keyMap[Qt.Key_Home] = 0x24
keyMap[Qt.Key_End] = 0x23
keyMap[Qt.Key_Left] = 0x25
keyMap[Qt.Key_Up] = 0x26
keyMap[Qt.Key_Right] = 0x27
keyMap[Qt.Key_Down] = 0x28
keyMap[Qt.Key_Shift] = 0x10
keyMap[Qt.Key_Control] = 0x11
keyMap[Qt.Key_Meta] = 0x5B
keyMap[Qt.Key_Alt] = 0x12
keyMap[Qt.Key_CapsLock] = 0x14

function mapKeyQtToEngine(key) {
    return keyMap.hasOwnProperty(key) ? keyMap[key] : key
}

function isRemapped(key) {
    return keyMap.hasOwnProperty(key)
}

// Of the remapped keys, only these also go to the field as characters.
function shouldOnCharBeCalled(key) {
    return [Qt.Key_Backspace, Qt.Key_Enter, Qt.Key_Escape, Qt.Key_Tab, Qt.Key_Return].indexOf(key) >= 0
}
