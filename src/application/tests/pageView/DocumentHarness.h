#pragma once

#include "QmlHarness.h"

#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <QString>

#include <functional>
#include <memory>

namespace Zarvel::PDF {
class ModelController;
class PagesModel;
namespace Settings {
class SettingsController;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::QML {
class FontListModel;
}

namespace Zarvel::PDF::Util {
class ShortcutProvider;
}

namespace Zarvel::PDF::QML::Testing {

// The content view of a tab over a document opened through the model controller and the real
// engine; the tab's and window's other names are the kit's recording stand-ins.
class DocumentHarness {
public:
    DocumentHarness();
    ~DocumentHarness();

    // Ten text pages of 612 × 792 points, "Page N line K".
    QString TextPdf(const QString& name, int pages = 10);
    // The page-view document of the fixtures (WritePageViewPdf): ten pages with text, a picture,
    // a highlight, a link, a text field and a landscape page.
    QString PageViewPdf(const QString& name);
    // The page-editing document of the fixtures (WriteEditingPdf): text, a picture and a
    // highlight on page 0, then a portrait and a landscape page.
    QString EditingPdf(const QString& name);
    // Numbered pages that forbid what the permission bits leave out (no user password).
    QString ProtectedPdf(const QString& name, unsigned permissions);

    // Opens the file and shows ContentView over it; null on failure.
    QQuickItem* ShowContentView(const QString& path, const QSize& size = {1200, 800});
    // Any QML of the tab over the opened document, like ShowContentView.
    QQuickItem* ShowOver(const QString& path, const QByteArray& body, const QSize& size);
    PagesModel* model() const { return model_; }
    int documentId() const { return documentId_; }
    ModelController& controller() const { return *controller_; }
    QQuickItem* Find(const char* name) const { return qml.Find(name); }
    // Any object of the shown QML by object name (menus, the tab's dialogs and other non-items too).
    QObject* Object(const char* name) const;
    // Calls a QML function of an object with up to four arguments; its result.
    static QVariant Call(QObject* object, const char* function, const QVariantList& args = {});
    QObject* standIn(const char* name) const { return qml.engine.standIn(name); }
    // Properties of the tab-state stand-in.
    QVariant State(const char* property) const { return standIn("tabPageState")->property(property); }
    void SetState(const char* property, const QVariant& value) { standIn("tabPageState")->setProperty(property, value); }
    // The calls of the recording stand-in, without their names.
    QVariantList Calls(const char* standInName, const char* call) const { return qml.Calls(standInName, call); }
    // Keeps the model controller stand-in in scope instead of the real one.
    bool realController = true;
    // Runs once the document is open, before the QML over it is made.
    std::function<void()> onOpened;
    QQuickWindow* window() const { return qml.window(); }
    static void Settle();

    Zarvel::Test::TempDir dir;
    Zarvel::Test::SettingsSandbox settingsSandbox;
    QmlHarness qml;

private:
    bool Open(const QString& path);

    // The system's font families, as the GUI controller publishes them.
    std::unique_ptr<FontListModel> fonts_;
    // The program's key table, so that the tab's shortcuts react to their keys.
    std::unique_ptr<Util::ShortcutProvider> shortcuts_;

    std::shared_ptr<Settings::SettingsController> settings_;
    std::shared_ptr<ModelController> controller_;
    PagesModel* model_ = nullptr;
    int documentId_ = -1;
};

}  // namespace Zarvel::PDF::QML::Testing
