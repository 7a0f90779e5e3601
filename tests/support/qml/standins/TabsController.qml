import QtQml 2.12

Recorder {
    function saveCurrentTab(invoker) { record("saveCurrentTab", arguments) }
    function saveAsCurrentTab(invoker) { record("saveAsCurrentTab", arguments) }
}
