import QtQuick 2.12
import QtQuick.Dialogs 1.3

// The platform file dialog, preset for the program's document and image types; it starts in
// the last folder the user chose.
FileDialog {
    id: root

    property var onAcceptedHandler

    title: qsTranslate("FileDialogCustom", "Open File")
    folder: shortcuts.documents
    selectFolder: false
    selectExisting: true
    selectMultiple: false

    onAccepted: {
        if (onAcceptedHandler)
            onAcceptedHandler(selectMultiple ? fileUrls : fileUrl)
    }

    function setModeOpenFile() {
        title = qsTranslate("FileDialogCustom", "Open File")
        selectFolder = false
        selectExisting = true
        selectMultiple = false
    }
    function setModeOpenFiles() {
        title = qsTranslate("FileDialogCustom", "Open File")
        selectFolder = false
        selectExisting = true
        selectMultiple = true
    }
    function setModeSaveFile() {
        title = qsTranslate("FileDialogCustom", "Save File")
        selectExisting = false
        selectMultiple = false
    }

    function saveDocumentsFolder(fileUrl) { settingsController.getFoldersSettings().setDocumentsFolder(fileUrl) }
    function saveImagesFolder(fileUrl) { settingsController.getFoldersSettings().setImagesFolder(fileUrl) }

    function applyPreset(filters, images) {
        nameFilters = filters
        selectedNameFilter = filters[0]
        var folders = settingsController.getFoldersSettings()
        folder = images ? folders.getImagesFolder() : folders.getDocumentsFolder()
    }

    function setPdfDocumentsSettings() { applyPreset(["PDF documents (*.pdf)"], false) }
    function setSaveAsImageFilesSettings() {
        applyPreset(["PNG (*.png)", "JPG (*.jpg)", "JPEG (*.jpeg)", "BMP (*.bmp)"], true)
    }
    function setAddImageFilesSettings() {
        applyPreset(["All supported images (*.png *.bmp *.jpeg *.jpg *.tiff *.tif)", "PNG (*.png)",
                     "JPG, JPEG (*.jpg *.jpeg)", "BMP (*.bmp)", "TIFF (*.tiff *.tif)"], true)
    }
    function setAllSupportedFormatsSettings() {
        applyPreset(["All supported formats (*.pdf *.png *.jpg *.jpeg *.bmp *.tiff *.tif)", "PDF documents (*.pdf)",
                     "All supported image formats (*.png *.jpg *.jpeg *.bmp *.tiff *.tif)"], false)
    }
    function setWordDocumentsSettings() { applyPreset(["Word documemnts (*.doc *.docx *.odt *.rtf)"], false) }
    function setAddExcelFilesSettings() { applyPreset(["Excel documents (*.xls *.xlsx *.ods)"], false) }
    function setAddPptFilesSettings() { applyPreset(["Presentation documents (*.ppt *.pptx *.odp)"], false) }
    function setTxtDocumentsSettings() { applyPreset(["Plain text files (*.txt)"], false) }
    function setHtmlDocumentsSettings() { applyPreset(["HyperText Markup Language (*.html)"], false) }
    function setAddJpegImageFilesSettings() { applyPreset(["JPG, JPEG (*.jpg *.jpeg)"], true) }
    function setAddPngImageFilesSettings() { applyPreset(["PNG (*.png)"], true) }
    function setAddBmpImageFilesSettings() { applyPreset(["BMP (*.bmp)"], true) }
    function setAddEpubFilesSettings() { applyPreset(["e-book file format (*.epub)"], true) }
    function setAddDjvuFilesSettings() { applyPreset(["Scanned documents (*.djvu *.djv)"], true) }
    function setAllSupportedFormatsToConvertSettings() {
        applyPreset(["All supported formats (*.pdf *.doc *.docx *.odt *.rtf *.xls *.xlsx *.ods *.ppt *.pptx *.odp *.png *.jpg *.jpeg *.bmp *.html *.txt *.epub *.djvu *.djv *.tiff *.tif)"], false)
    }

    function setFormat(formatName) {
        var presets = {
            "word": setWordDocumentsSettings,
            "pdf": setPdfDocumentsSettings,
            "excel": setAddExcelFilesSettings,
            "ppt": setAddPptFilesSettings,
            "txt": setTxtDocumentsSettings,
            "html": setHtmlDocumentsSettings,
            "bmp": setAddBmpImageFilesSettings,
            "png": setAddPngImageFilesSettings,
            "jpeg": setAddJpegImageFilesSettings,
            "jpeg, png, bmp, tiff": setAddImageFilesSettings,
            "epub": setAddEpubFilesSettings,
            "djvu": setAddDjvuFilesSettings
        }
        var preset = presets[String(formatName).toLowerCase()]
        if (presets.hasOwnProperty(String(formatName).toLowerCase()))
            preset()
        else
            setAllSupportedFormatsToConvertSettings()
    }

    function getSelectedFilterExtension() {
        var extensions = {
            "PDF documents (*.pdf)": "pdf",
            "PNG (*.png)": "png",
            "JPG (*.jpg)": "jpg",
            "JPEG (*.jpeg)": "jpeg",
            "BMP (*.bmp)": "bmp",
            "TIFF (*.tiff *.tif)": "tiff",
            "Plain text files (*.txt)": "txt",
            "HyperText Markup Language (*.html)": "html",
            "e-book file format (*.epub)": "epub",
            "Scanned documents (*.djvu *.djv)": "djvu"
        }
        if (extensions.hasOwnProperty(selectedNameFilter))
            return extensions[selectedNameFilter]
        guiLogsController.logError("Error: Unknown selectedNameFilter=" + selectedNameFilter)
        return ""
    }
}
