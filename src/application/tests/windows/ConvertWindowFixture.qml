import QtQuick 2.12

// Stands in for the convert window's content: its requests and the names it was given.
Item {
    width: 838
    height: 646

    signal windowClosing()
    signal moveWindowRequested(int dx, int dy)
    signal convertFilesRequested(bool isMergeChecked)
    signal appendFilesByDragRequested(var urls)
    signal appendFilesByFileExplorerRequested(var urls)
    signal openConvertedFilesRequested()
    signal cancelConvertationRequested()
    signal handleSourceComboboxItemSelectRequested(int index)
    signal handleDestComboboxItemSelectRequested(int index)

    readonly property var widget: convertWindowWidget
    readonly property var controller: windowController
    readonly property var logs: guiLogsController
    readonly property var statistics: convertationStatisticsController
}
