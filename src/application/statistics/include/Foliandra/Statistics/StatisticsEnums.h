#pragma once

#include <QObject>

// The values that QML passes to the statistics controller, as the module "Statistics" 1.0.
// The holders are never instantiated; they only carry their enumerations to QML.
namespace Zarvel::PDF::Statistics {

class TextBlockActions : public QObject {
    Q_OBJECT
public:
    enum Operation { Delete = 0, Cut = 1, Copy = 2, Paste = 3, Edit = 4, Move = 5 };
    Q_ENUM(Operation)
    // None leaves the source out of the event.
    enum Source { None = 0, Hotkey = 1, ContextMenu = 2 };
    Q_ENUM(Source)
};

class CopyImage : public QObject {
    Q_OBJECT
public:
    enum Source { Hotkey = 0, ContextMenu = 1 };
    Q_ENUM(Source)
};

class CopyText : public QObject {
    Q_OBJECT
public:
    enum Source { Hotkey = 0, ContextMenu = 1 };
    Q_ENUM(Source)
};

class OpenMetadataWindow : public QObject {
    Q_OBJECT
public:
    enum Source { Hotkey = 0, FileMenu = 1 };
    Q_ENUM(Source)
};

class TextHighlightedParams : public QObject {
    Q_OBJECT
public:
    enum Source { Toolbar = 0, ContextMenu = 1, MouseMoving = 2 };
    Q_ENUM(Source)
};

class HighlightDeletedParams : public QObject {
    Q_OBJECT
public:
    enum Source { Sidebar = 0, ContextMenu = 1, Hotkey = 2 };
    Q_ENUM(Source)
};

class PrintParams : public QObject {
    Q_OBJECT
public:
    enum Source { Toolbar = 0, FileMenu = 1, Hotkey = 2 };
    Q_ENUM(Source)
};

class CreateFile : public QObject {
    Q_OBJECT
public:
    enum Source { StartPage = 0, Menu = 1, Hotkey = 2 };
    Q_ENUM(Source)
};

class MenuType : public QObject {
    Q_OBJECT
public:
    enum Type { File = 0, Edit = 1, Pages = 2, View = 3, Settings = 4, Help = 5, Tab = 6 };
    Q_ENUM(Type)
};

class SaveFile : public QObject {
    Q_OBJECT
public:
    enum Source { ToolBar = 0, MenuSave = 1, MenuSaveAs = 2, HotKeySave = 3, HotKeySaveAs = 4 };
    Q_ENUM(Source)
};

class SearchFile : public QObject {
    Q_OBJECT
public:
    enum Source { ToolBar = 0, Menu = 1, HotKey = 2 };
    Q_ENUM(Source)
};

class ContentMode : public QObject {
    Q_OBJECT
public:
    enum Mode { Content = 0, StartPage = 1, FSP = 2 };
    Q_ENUM(Mode)
};

class NewTabOpen : public QObject {
    Q_OBJECT
public:
    enum Source { Menu = 0, Hotkey = 1, TabBar = 2 };
    Q_ENUM(Source)
};

class SlidaraOpen : public QObject {
    Q_OBJECT
public:
    enum Source { Menu = 0, ToolBar = 1, Hotkey = 2, ContextMenu = 3 };
    Q_ENUM(Source)
};

class NewWindowOpen : public QObject {
    Q_OBJECT
public:
    enum Source { Menu = 0, ContextMenu = 1, TabDrag = 2 };
    Q_ENUM(Source)
};

class OperationWithProtectedFile : public QObject {
    Q_OBJECT
public:
    enum Source { Print = 0, Edit = 1, Save = 2, ManagePage = 3, UndoRedo = 4 };
    Q_ENUM(Source)
};

// Why an operation of the document model failed.
enum class ErrorType { Recent = 0, OpenUnsupportedFile = 1, AddUnsupportedFile = 2, OtherError = 4 };

enum class SaveType { Save = 0, SaveAs = 1 };

// Registers the holders' enumerations as meta types and the holders as uncreatable QML types
// of "Statistics" 1.0. Called once at start-up, before any QML is loaded.
void DeclareQML();

}  // namespace Zarvel::PDF::Statistics
