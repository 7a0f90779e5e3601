import QtQuick 2.12

// Stands in for the merge window's content: its requests and the list it was given.
Item {
    width: 838
    height: 562

    signal closeWindowRequested()
    signal translateWindowRequested(int dx, int dy)
    signal appendFilesByFileExplorerRequested()
    signal appendFilesByDropRequested(var urls)
    signal mergeFilesRequested()
    signal cancelMergeRequested()

    property bool merging: false
    property int imagesConverted: 0
    property int imagesTotal: 0

    readonly property var listModel: filesListModel
}
