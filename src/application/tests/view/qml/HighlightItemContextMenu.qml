import QtQml 2.12

// Records popup calls; tests emit removeRequested themselves.
QtObject {
    property int popupCount: 0
    signal removeRequested()
    function popup() { popupCount += 1 }
}
