import QtQml 2.12

// The tab's pages model as the scripts see it: a page count and the protections.
Recorder {
    property int pagesCount: 10
    property bool editContentProtected: false
    property bool editPagesProtected: false
    property bool copyProtected: false
    function rowCount() { return pagesCount }
    function isEditContentProtected() { return editContentProtected }
    function isEditPagesProtected() { return editPagesProtected }
    function isCopyTextAndGraphicsProtected() { return copyProtected }
}
