import QtQml 2.12
import "qrc:/standins"

Recorder {
    signal showDefaultAppDialog()
    signal errorDialogRequested(string text)
    function setDefaultApp() { record("setDefaultApp", arguments); return true }
    function hideDefaultAppDialog(hide) { record("hideDefaultAppDialog", arguments) }
}
