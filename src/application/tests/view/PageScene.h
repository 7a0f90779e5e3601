#pragma once

#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Settings/SettingsController.h>

#include <QmlTestSupport/QmlTestKit.h>
#include <TestSupport/SettingsSandbox.h>

#include <QQuickItem>
#include <QQuickWidget>
#include <QString>

#include <memory>

namespace Zarvel::PDF::QML {
class PageItem;
}

namespace Zarvel::PDF::Testing {

// The harness QML and the menu stand-ins under qrc:/viewtests/.
void RegisterViewTestResources();

// The page view over a real document: the model controller opens it with the real engine and
// a QQuickWidget shows its pages model through qrc:/viewtests/PageScene.qml.
class PageScene {
public:
    PageScene();
    ~PageScene();

    // Opens the file; false when it does not open within the time-out.
    bool Open(const QString& path);
    PagesModel* Model() const { return model; }
    QQuickWidget& Widget() { return *widget; }

    // Every item of the scene of that class, delegates included (they are no QObject children).
    template <typename Item>
    QList<Item*> Items() const {
        QList<Item*> found;
        for (QQuickItem* item : AllItems()) {
            if (auto* match = qobject_cast<Item*>(item)) {
                found.append(match);
            }
        }
        return found;
    }
    QList<QQuickItem*> AllItems() const;

    // The page item of a row while its delegate exists.
    QML::PageItem* PageItemOf(int row) const;
    // Waits until every existing page item and thumbnail shows its image.
    bool WaitForImages(int timeoutMs = 20000);
    // A point of a page in PDF points, in its page item's coordinates.
    QPointF ToView(int row, double x, double y) const;

    // Steps of the editing scenario on page 0 of the editing fixture. Opening one object for
    // editing applies the others, as the pages model does.
    enum class Kind { Image, Text, Highlight };
    // The new object's id once its control exists; -1 on failure.
    int Parse(Kind kind);
    // A child of a page item by object name and id.
    QQuickItem* ControlOf(int row, const char* name, int id) const;
    bool SelectText();
    bool Search(const QString& text);
    // Double-clicks the second word of the open text; the applied highlight is selected again.
    bool StartEditing();
    bool RotateImage(double degrees);

private:
    Zarvel::Test::SettingsSandbox settingsSandbox;
    std::shared_ptr<Settings::SettingsController> settings;
    std::unique_ptr<Zarvel::Test::QmlTestEngine> engine;
    std::shared_ptr<ModelController> controller;
    std::unique_ptr<QQuickWidget> widget;
    PagesModel* model = nullptr;
};

}  // namespace Zarvel::PDF::Testing
