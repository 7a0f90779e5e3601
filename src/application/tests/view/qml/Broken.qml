import QtQml 2.12

QtObject {
    this is not QML
}
