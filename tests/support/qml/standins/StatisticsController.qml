import QtQml 2.12

Recorder {
    function trackPageAction(action, from, additional) { record("trackPageAction", arguments) }
    function trackOperationWithProtectedFileNotification(source) { record("trackOperationWithProtectedFileNotification", arguments) }
    function trackAddImage(source) { record("trackAddImage", arguments) }
    function trackCopyText(source) { record("trackCopyText", arguments) }
    function trackCopyImage(source) { record("trackCopyImage", arguments) }
    function trackTextBlockAction(operation, source) { record("trackTextBlockAction", arguments) }
    function trackTextHighlighted(source, color) { record("trackTextHighlighted", arguments) }
    function trackHighlightDeleted(source) { record("trackHighlightDeleted", arguments) }
    function trackShowSearch(source) { record("trackShowSearch", arguments) }
    function trackSearchRequest(size) { record("trackSearchRequest", arguments) }
    function trackSaveClicked(source) { record("trackSaveClicked", arguments) }
    function trackFitTo(source, type) { record("trackFitTo", arguments) }
    function trackTurnPage(type) { record("trackTurnPage", arguments) }
    function trackChangePage() { record("trackChangePage", arguments) }
    function trackFullscreenOpened(source) { record("trackFullscreenOpened", arguments) }
}
