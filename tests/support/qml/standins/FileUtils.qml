import QtQml 2.12

Recorder {
    function fileExtension(url) {
        var text = url.toString();
        var name = text.substring(text.lastIndexOf("/") + 1);
        var dot = name.lastIndexOf(".");
        return dot < 0 ? "" : name.substring(dot + 1);
    }
}
