import QtQuick 2.12

// Stands for the tab page: only the document id that the tabs controller reads.
Item {
    property var currentModel: typeof pagesModel !== "undefined" ? pagesModel : null
    property int documentId: currentModel ? currentModel.getDocumentId() : -1
}
