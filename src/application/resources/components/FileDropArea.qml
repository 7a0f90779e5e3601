import QtQuick 2.12
import "js/StringUtils.js" as StringUtils

// Opens the files dropped onto it; accepts a drag when one of its files can be opened.
DropArea {
    id: root
    objectName: "fileDropArea"

    onEntered: {
        applicationWindow.activateWindow()
        drag.accepted = drag.hasUrls && StringUtils.hasSupportedUrl(drag.urls)
    }
    onDropped: {
        if (!drop.hasUrls || !StringUtils.hasSupportedUrl(drop.urls))
            return
        var urls = []
        for (var i = 0; i < drop.urls.length; ++i)
            urls.push(drop.urls[i])
        guiLogsController.logDebug("Attempt to open " + urls.length + " files from: " + "DROP")
        modelController.openDocuments({ "urls": urls, "method": "DROP" })
        drop.accept()
    }
}
