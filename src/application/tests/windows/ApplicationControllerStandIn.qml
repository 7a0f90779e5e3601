import QtQml 2.12

// The application controller the tab pages listen to: its dialogs' signals, nothing behind them.
QtObject {
    signal showDefaultAppDialog()
    signal errorDialogRequested(string text)
    function setDefaultApp() {}
    function hideDefaultAppDialog(hide) {}
}
