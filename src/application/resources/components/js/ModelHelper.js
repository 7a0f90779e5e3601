.import "CommonConstants.js" as CommonConstants
.import "MultiselectHelper.js" as MultiselectHelper

// Page operations of a document tab. Runs in the tab's scope: thumbnailList, pagesView,
// thisModel, tabPageContent and applicationWindow come from the calling QML file.

function track(action, sender, additional) {
    if (additional === undefined)
        statisticsController.trackPageAction(action, sender)
    else
        statisticsController.trackPageAction(action, sender, additional)
}

// A dialog window, or null (logged) when its component is not ready. It belongs to the main
// window, as the tab's own dialogs do: a window made inside the tab's page would belong to the
// page's hidden render window and never show.
function createDialog(url, properties) {
    var component = Qt.createComponent(url)
    if (component.status !== CommonConstants.Component.Ready) {
        console.debug("Error: " + component.errorString())
        return null
    }
    return component.createObject(applicationWindow, properties)
}

function openFileDialog(configure, onAccepted) {
    var dialog = createDialog("qrc:/components/FileDialogCustom.qml", { modality: Qt.WindowModal })
    if (dialog === null) {
        console.debug("Error: can't create object FileDialogCustom.qml")
        return
    }
    configure(dialog)
    dialog.onAcceptedHandler = function(urls) { onAccepted(dialog, urls) }
    dialog.open()
}

function sortedSelection() {
    return thumbnailList.selectedItems.slice().sort(function(a, b) { return a - b })
}

function selectPages(first, count) {
    var pages = []
    for (var i = 0; i < count; ++i)
        pages.push(first + i)
    thumbnailList.currentIndex = first
    thumbnailList.selectedItems = pages
}

// The pages the view shows as chosen: the selection while it holds the current page (the
// strong frame), else the current page alone, as after moving to another page by its number.
function chosenPages() {
    var selection = sortedSelection()
    var current = thumbnailList.currentIndex
    if (current < 0 || current >= thumbnailList.count || selection.indexOf(current) >= 0)
        return selection
    return [current]
}

// Page numbers as the user reads them, runs joined: "2–4, 7".
function pageNumbers(pages) {
    var parts = []
    for (var i = 0; i < pages.length; ++i) {
        var first = pages[i]
        while (i + 1 < pages.length && pages[i + 1] === pages[i] + 1)
            ++i
        parts.push(first === pages[i] ? String(first + 1) : (first + 1) + "\u2013" + (pages[i] + 1))
    }
    return parts.join(", ")
}

// Every page action of Manage pages, the thumbnails' menu and the side bar acts on
// chosenPages(); a caller never hands its own list of pages.
function withChosenPages(act) {
    var pages = chosenPages()
    if (pages.length > 0)
        act(pages)
}

function rotatePagesLeft(documentId, sender) {
    withChosenPages(function(pages) {
        modelController.rotatePages(documentId, pages, false)
        track("ROTATE", sender)
    })
}

function rotatePagesRight(documentId, sender) {
    withChosenPages(function(pages) {
        modelController.rotatePages(documentId, pages, true)
        track("ROTATE", sender)
    })
}

function rotatePages180(documentId, sender) {
    withChosenPages(function(pages) {
        modelController.reversePages(documentId, pages)
        track("ROTATE", sender)
    })
}

// Where pasted pages go: after the last chosen page (-1 when none is chosen).
function lastChosenPage() {
    var pages = chosenPages()
    return pages.length > 0 ? pages[pages.length - 1] : -1
}

function deletePages(documentId, sender) {
    var count = thisModel.rowCount()
    if (count === 0) {
        console.debug("Logic error, function deletePages: document is empty")
        return
    }
    var selection = chosenPages()
    if (selection.length === 0)
        return
    if (selection.length === count) {
        var error = createDialog("qrc:/components/ErrorDialog.qml",
                                 { descriptionText: qsTr("Deleting all pages in a document is not allowed.") })
        if (error !== null && error.open)
            error.open()
        return
    }
    var question = createDialog("qrc:/components/MessageDialog.qml", {
        messageText: selection.length > 1 ? qsTr("Are you sure you want to delete pages %1?").arg(pageNumbers(selection))
                                          : qsTr("Are you sure you want to delete page %1?").arg(selection[0] + 1),
        visibleButtons: "OkCancel"
    })
    if (question === null)
        return
    question.okHandler = function() {
        modelController.deletePages(documentId, selection)
        track("DELETE", sender)
        // The page after the deleted block, counted once the pages are gone.
        var n = selection.length
        var last = selection[n - 1]
        var end = thumbnailList.count - 1
        pagesView.gotoPage(last === end + n ? end : last + 1 - n)
        MultiselectHelper.deselectAll()
    }
}

function copyPages(documentId, sender) {
    withChosenPages(function(pages) {
        modelController.copyPages(documentId, pages)
        tabPageContent.isPageClipboardEmpty = false
        track("COPY", sender)
    })
}

function pastePages(documentId, index, sender) {
    modelController.pastePages(documentId, index)
    track("PASTE", sender)
}

function extractPages(documentId, sender) {
    withChosenPages(function(pages) {
        openFileDialog(function(dialog) {
            dialog.setModeSaveFile()
            dialog.setPdfDocumentsSettings()
        }, function(dialog, url) {
            settingsController.getFoldersSettings().setDocumentsFolder(url)
            var target = String(url)
            if (fileUtils.fileExtension(url) !== "pdf")
                target += ".pdf"
            modelController.savePages(documentId, pages, target)
            track("EXTRACT", sender)
        })
    })
}

function savePagesToImages(documentId, sender) {
    withChosenPages(function(pages) {
        openFileDialog(function(dialog) {
            dialog.setModeSaveFile()
            dialog.setSaveAsImageFilesSettings()
        }, function(dialog, url) {
            settingsController.getFoldersSettings().setImagesFolder(url)
            var target = String(url)
            var extension = fileUtils.fileExtension(url)
            var filterExtension = dialog.getSelectedFilterExtension()
            if (filterExtension && extension !== filterExtension) {
                target += "." + filterExtension
                extension = filterExtension
            }
            modelController.savePagesToImages(documentId, pages, target)
            track("SAVE_AS_IMAGE", sender)
            track("CONVERT_TO", sender, extension)
        })
    })
}

function addBlankPage(documentId, sender) {
    var last = lastChosenPage()
    var index = last >= 0 ? last + 1 : thisModel.rowCount()
    modelController.addBlankPage(documentId, index)
    selectPages(index, 1)
    track("BLANK_PAGE", sender)
}

function appendFile(documentId, sender) {
    openFileDialog(function(dialog) {
        dialog.setModeOpenFiles()
        dialog.setAllSupportedFormatsSettings()
    }, function(dialog, urls) {
        var before = thisModel.rowCount()
        modelController.appendFiles(documentId, { "urls": urls, "method": "APPEND" }, before)
        var after = thisModel.rowCount()
        if (after > before)
            selectPages(before, after - before)
        track("APPEND_FILE", sender)
    })
}

// Pages cannot be moved in a protected document, nor into the block they form.
function isMovePagesPossible(index, pages) {
    if (thisModel.isEditContentProtected() || thisModel.isEditPagesProtected())
        return false
    var first = Math.min.apply(null, pages)
    var last = Math.max.apply(null, pages)
    return index < first || index > last + 1
}

function movePages(documentId, index, pages, sender) {
    if (!isMovePagesPossible(index, pages))
        return
    modelController.movePages(documentId, pages, index)
    track("SHUFFLE", sender)
}
