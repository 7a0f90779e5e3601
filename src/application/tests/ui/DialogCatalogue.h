#pragma once

// The program's top-level dialogs, each made as the program makes it, over a stand-in main
// window whose central widget shows a QML scene as a tab does: for the placement test and the
// review snapshots.
#include <QmlTestSupport/QmlTestKit.h>

#include <QMainWindow>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QQuickItem;
class QQuickWidget;
class QWindow;

namespace Zarvel::PDF::UI::Testing {

struct DialogCase {
    const char* name;
    // A widget dialog made as the program makes it, given the main window …
    std::function<QWidget*(QWidget* mainWindow)> widget;
    // … or a QML window made from a tab's scene, with its properties.
    const char* qml;
    QVariantMap properties;
    // Its buttons stand in one row and share a baseline.
    bool oneButtonRow;
};

const std::vector<DialogCase>& Dialogs();
// The case's name in letters and digits only ("close all tabs" -> "closealltabs").
std::string Slug(const DialogCase& dialog);

// The main window the dialogs belong to, with dialog placement installed and the window made
// the program's main window while it lives.
class DialogStage {
public:
    explicit DialogStage(const QRect& geometry);
    ~DialogStage();

    QMainWindow& window() { return mainWindow_; }
    // Shows one dialog; the window of the dialog, or null when it could not be made.
    QWindow* Open(const DialogCase& dialog);
    // The widget dialog shown last, or null for a QML one.
    QWidget* widget() const { return widget_.get(); }

private:
    Zarvel::Test::QmlTestEngine engine_;
    QMainWindow mainWindow_;
    QQuickWidget* tab_ = nullptr;
    std::unique_ptr<QQuickItem> scene_;
    std::unique_ptr<QWidget> widget_;
    std::unique_ptr<QObject> quick_;
};

}  // namespace Zarvel::PDF::UI::Testing
