import QtQml 2.12

Recorder {
    function trackPageAction(action, from, additional) { record("trackPageAction", arguments) }
    function trackOperationWithProtectedFileNotification(source) { record("trackOperationWithProtectedFileNotification", arguments) }
    function trackAddImage(source) { record("trackAddImage", arguments) }
}
