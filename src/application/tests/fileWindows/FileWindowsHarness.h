#pragma once

// The convert and merge windows' QML in their states, shared by the offscreen tests and the
// review snapshot program. Failures are reported through gtest's assertions.
#include "ConvertControllerFixture.h"

#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/UI/ConvertWindowController.h>
#include <QmlTestSupport/QmlTestKit.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <memory>
#include <vector>

namespace Zarvel::PDF::Testing {

QQuickItem* Find(QObject* root, const char* name);
bool Visible(QObject* root, const char* name);
QPoint Centre(QQuickItem* item);

// What the file manager does: a drag of these files enters at the point; when it was
// accepted and drop is set, they are dropped there.
bool DragFiles(QQuickWindow* window, const QPoint& at, const QList<QUrl>& urls, bool drop);

// Press and hold on a row, then move the mouse in small steps to the point, as a hand does.
void PressAndDrag(QQuickWindow* window, QQuickItem* row, const QPoint& to, int steps = 12);

// A picture of the item (the window's own grab draws nothing offscreen; an item grab does).
QImage GrabImage(QQuickItem* item);
// Saves a picture of the item into the tests' review folder.
void Grab(QQuickItem* item, const QString& name);

// The real controller; its window here is only the QML, so showing does nothing.
class QmlOnlyConvertWindowController : public UI::ConvertWindowController {
public:
    using ConvertWindowController::ConvertWindowController;
    void ShowWindow(QWidget*) {}
    void ShowWindowAndAppendFiles(const QList<QUrl>&, QWidget*) {}
    void ShowWindowAndAppendTempFile(const QUrl&, QWidget*) {}
};

// ConvertWindow.qml over the convert window controller and the conversion controller with
// scripted converters, so that a conversion holds still until FinishAll. It relays the window's
// requests as the widget host does.
class ConvertWindowScene : public Convertation::Testing::ConverterRig {
public:
    // Creates the window at its size and shows it; false when it did not load.
    bool Show();

    QUrl Pdf(const QString& name);
    QQuickItem* Item(const char* name);
    bool Enabled(const char* name);
    void Click(const char* name);
    // Drops the files on the window and hands them on.
    void Drop(const QList<QUrl>& files);
    // Convert, the folder dialog answered with out, until the converters hold their tasks.
    void StartConversion();
    QQuickWindow* Progress();
    void ClickInProgress(const char* name);
    void FinishAll();
    // A file of that name that cannot be added, dropped with the real ErrorDialog in place;
    // the dialog, shown.
    QQuickWindow* ShowAddError(const QString& name);

    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    QObject host;
    std::unique_ptr<QmlOnlyConvertWindowController> windowController =
        std::make_unique<QmlOnlyConvertWindowController>(
            nullptr,
            std::shared_ptr<Convertation::ConverterController>(controller.get(),
                                                               [](Convertation::ConverterController*) {}),
            nullptr, statistics);
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
};

// MergeWindow.qml over a files list model.
class MergeWindowScene {
public:
    bool Show();
    // A file of that size in the scene's folder.
    QUrl File(const QString& name, int kilobytes = 1);
    QPoint At(const char* name);
    // The rows of the list in the order they are shown.
    std::vector<QQuickItem*> Rows() const;

    Zarvel::Test::TempDir dir;
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    QML::FilesListModel model;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* list = nullptr;
    QQuickItem* content = nullptr;
};

}  // namespace Zarvel::PDF::Testing
