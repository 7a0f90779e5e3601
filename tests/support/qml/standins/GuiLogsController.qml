import QtQml 2.12

Recorder {
    function logDebug(text) { record("logDebug", arguments) }
    function logInfo(text) { record("logInfo", arguments) }
    function logError(text) { record("logError", arguments) }
}
