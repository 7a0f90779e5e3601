/*
 * Supplies a table of dialog cases and a stage that shows them one at a time over a main window. A
 * case either carries a function that makes a widget or names a QML file, which a small scene in
 * the window's central widget instantiates. The stage owns the dialog shown last and destroys it
 * before making the next, so a window returned by Open() is good only until the following call.
 */
#include "DialogCatalogue.h"

#include <Foliandra/UI/AccountLogoutDialog.h>
#include <Foliandra/UI/CloseAllTabsDialog.h>
#include <Foliandra/UI/InfoDialog.h>
#include <Foliandra/UI/MetadataWindow.h>
#include <Foliandra/UI/SignatureWindow.h>
#include <Foliandra/View/DocumentProperties.h>
#include <Foliandra/View/PasswordDialog.h>
#include <Foliandra/View/SaveDialog.h>
#include <Foliandra/View/ShortcutsWindow.h>
#include <ProductServices/AboutBox.h>
#include <QtUtils/AlertBox.h>
#include <QtUtils/DialogPlacement.h>
#include <QtUtils/SpontaneousDialog.h>

#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QWindow>

#include <cctype>
#include <chrono>

namespace Zarvel::PDF::UI::Testing {

namespace {

// The QML a tab shows, reduced to what makes dialogs: the scene they are created in.
const char kScene[] = R"(
import QtQuick 2.12
Item {
    width: 1200; height: 760
    function open(url, properties) {
        var component = Qt.createComponent(url)
        return component.status === Component.Ready ? component.createObject(this, properties) : null
    }
})";

// The QML files used in Dialogs(); the stage redirects each name to qrc:/components/, the folder
// Open() loads from.
const char* const kQmlDialogs[] = {"ErrorDialog.qml", "MessageDialog.qml", "SetDefaultApplicationDialog.qml",
                                   "ConvertProgressWindow.qml"};

}  // namespace

// An entry sets either widget or qml and leaves the other null. Only functions are stored, so no
// dialog exists until Open() calls one.
const std::vector<DialogCase>& Dialogs() {
    static const std::vector<DialogCase> dialogs = {
        {"close all tabs", [](QWidget*) { return new CloseAllTabsDialog; }, nullptr, {}, true},
        {"save question",
         [](QWidget* main) {
             return new SaveDialog("Are you sure you want to save changes?", SaveDialog::Everything, main);
         },
         nullptr, {}, true},
        {"information",
         [](QWidget*) { return new InfoDialog("It seems you're offline.", "Check your connection."); }, nullptr, {},
         false},
        {"password", [](QWidget*) { return new PasswordDialog("protected.pdf"); }, nullptr, {}, false},
        {"shortcuts", [](QWidget*) { return new ShortcutsWindow; }, nullptr, {}, false},
        {"signature", [](QWidget* main) { return new SignatureWindow(main); }, nullptr, {}, false},
        {"properties",
         [](QWidget*) { return new MetadataWindow(DocumentProperties{{}, "/tmp/sample.pdf", 3, {595, 842}}); },
         nullptr, {}, false},
        {"sign out", [](QWidget*) { return new AccountLogoutDialog; }, nullptr, {}, false},
        {"about",
         [](QWidget*) {
             return new App::AboutBoxDialog("Folvane", "2022.1.0", "Up to date", "https://example.com",
                                            std::chrono::system_clock::now());
         },
         nullptr, {}, false},
        {"message box",
         [](QWidget*) {
             return new Util::AlertBox(Util::AlertBox::Warning, " ", "Delete the selected page?",
                                       QMessageBox::Yes | QMessageBox::No);
         },
         nullptr, {}, false},
        {"error box", nullptr, "ErrorDialog.qml", {{"descriptionText", "Printer is not set."}}, false},
        {"question box", nullptr, "MessageDialog.qml",
         {{"messageText", "Delete the selected page?"}, {"visibleButtons", "OkCancel"}}, false},
        {"default application", nullptr, "SetDefaultApplicationDialog.qml", {}, false},
        {"conversion progress", nullptr, "ConvertProgressWindow.qml", {}, false},
    };
    return dialogs;
}

// GoogleTest takes these as parameter names and needs them unique, so two cases must differ in
// more than spaces or punctuation.
std::string Slug(const DialogCase& dialog) {
    std::string slug;
    for (const char* p = dialog.name; *p; ++p) {
        // The cast matters because isalnum is undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(*p)))
            slug += *p;
    }
    return slug;
}

DialogStage::DialogStage(const QRect& geometry) {
    Util::DialogPlacement::Install();
    for (const char* file : kQmlDialogs)
        engine_.redirect(file, QUrl(QString("qrc:/components/") + file));
    mainWindow_.setGeometry(geometry);
    tab_ = new QQuickWidget(&mainWindow_);
    mainWindow_.setCentralWidget(tab_);
    scene_.reset(qobject_cast<QQuickItem*>(engine_.createFromText(kScene)));
    // This places the scene in the tab visually, while scene_ still owns it. If the scene failed
    // to load, widget dialogs can still be opened.
    if (scene_)
        scene_->setParentItem(tab_->quickWindow()->contentItem());
    Util::SpontaneousDialog::SetMainWindow(&mainWindow_);
    mainWindow_.show();
}

// A widget dialog may be a child of the main window; deleting it first takes it off the child
// list, so it is not deleted twice. The registered pointer is cleared before mainWindow_ is
// destroyed.
DialogStage::~DialogStage() {
    widget_.reset();
    quick_.reset();
    Util::SpontaneousDialog::SetMainWindow(nullptr);
}

QWindow* DialogStage::Open(const DialogCase& dialog) {
    // Both are cleared because the previous dialog may have been of the other kind.
    widget_.reset();
    quick_.reset();
    if (dialog.widget) {
        widget_.reset(dialog.widget(&mainWindow_));
        widget_->show();
        // Read after show(), since a widget has no window handle until its native window is
        // created.
        return widget_->windowHandle();
    }
    if (!scene_)
        return nullptr;
    QVariant made;
    // An untyped QML function takes and returns QVariant, so the arguments and the result are
    // wrapped to match its signature.
    QMetaObject::invokeMethod(scene_.get(), "open", Q_RETURN_ARG(QVariant, made),
                              Q_ARG(QVariant, QString("qrc:/components/") + dialog.qml),
                              Q_ARG(QVariant, dialog.properties));
    // The scene returns null when the component is not ready, which leaves quick_ and the returned
    // window null.
    quick_.reset(made.value<QObject*>());
    auto* window = qobject_cast<QWindow*>(quick_.get());
    if (window)
        window->show();
    return window;
}

}  // namespace Zarvel::PDF::UI::Testing
