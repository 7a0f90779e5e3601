.pragma library
.import "CommonConstants.js" as CommonConstants

// Names of a document's cloud state: the icon name of its badge and the text of its tooltip.

function documentStateToString(state) {
    switch (state) {
    case CommonConstants.documentStates.Synced: return "synced"
    case CommonConstants.documentStates.Download: return "download"
    case CommonConstants.documentStates.Syncing: return "syncing"
    case CommonConstants.documentStates.Upload: return "upload"
    case CommonConstants.documentStates.Error: return "error"
    case CommonConstants.documentStates.NotOnCloud: return "upload"
    default: return ""
    }
}

function documentStateToTranslatedString(state) {
    switch (state) {
    case CommonConstants.documentStates.Synced: return qsTranslate("StartPage", "synced")
    case CommonConstants.documentStates.Download: return qsTranslate("StartPage", "download")
    case CommonConstants.documentStates.Syncing: return qsTranslate("StartPage", "syncing")
    case CommonConstants.documentStates.Upload: return qsTranslate("StartPage", "upload")
    case CommonConstants.documentStates.Error: return qsTranslate("StartPage", "error")
    case CommonConstants.documentStates.NotOnCloud: return qsTranslate("StartPage", "upload")
    default: return ""
    }
}

// The preview of a row: the map's entry of that size, else the cloud placeholder.
function previewOf(previews, size) {
    if (previews && previews[size])
        return String(previews[size])
    return placeholderPreview
}

var placeholderPreview = "qrc:/Preview/previewCloudFile.png"

