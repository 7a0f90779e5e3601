#pragma once

#include <Foliandra/View/TabData.h>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QQmlComponent;
class QQmlContext;
class QQmlEngine;
class QQuickWidget;

namespace Zarvel::PDF {
class PagesModel;
}

namespace Zarvel::PDF::UI {

class TabPageState;

// One tab's page: the QQuickWidget that shows "qrc:/components/TabPageContent.qml", the QML
// context it runs in (a child of the engine's root context) and its TabPageState. It is live in
// a tab strip, kept out of sight while a start page waits for the next tab, or retiring once
// its tab has closed while boxes it opened are still up. Retire() is the one way out: a tab, a
// window or the program closing all take it, the last two through the destructor.
class TabPage : public QObject {
    Q_OBJECT
public:
    enum class Stage { Live, Kept, Retiring };

    // A page for the document (null: the start page), its context given the window's properties
    // before its QML is built. A page whose QML does not load stays empty and shows no
    // document; Qt has written the component's errors.
    TabPage(QQmlEngine* engine, PagesModel* model, const std::function<void(QQmlContext*)>& withWindow,
            QObject* owner);
    // Retires the page: boxes it opened close, and its widget goes at once.
    ~TabPage() override;

    // The page behind a tab record; null for a record of another kind of page.
    static TabPage* Of(const TabData& tab);
    // The pages' QML, compiling on the engine's loading thread for as long as the component
    // lives; a page made meanwhile waits for it and compiles nothing again.
    static std::unique_ptr<QQmlComponent> LoadAhead(QQmlEngine* engine);

    QQuickWidget* Widget() const;
    QQmlContext* Context() const;
    TabPageState* State() const;
    // Null while the page shows no document (a start page, or QML that did not load).
    PagesModel* Model() const;
    // The QML root's documentId; -1 without a root object or a readable value.
    int DocumentId() const;
    // The page's layout below its root ("rootLayout"); null when its QML did not load.
    QObject* RootLayout() const;
    bool Loaded() const;
    Stage GetStage() const { return m_stage; }

    // Out of sight until a later tab takes it: no longer an active view, and built once the
    // window has settled if it never was shown.
    void Keep(int buildAfterMs);
    // Back in a tab: it shows what a new start page would (the mode and view last used, no
    // search).
    void Revive();
    // Out of its tab for good. It stops being an active view at once: else a report arriving
    // meanwhile opened a second box in a context about to go. A box it opened answers only
    // while its QML lives, so the page waits for its boxes, then takes its QML down and deletes
    // itself; from the destructor the boxes close first.
    void Retire();

private:
    void TakeDown();
    void CloseBoxes();

    QPointer<QQuickWidget> m_widget;
    QPointer<QQmlContext> m_context;
    QPointer<TabPageState> m_state;
    Stage m_stage = Stage::Live;
    QTimer m_buildTimer;
    bool m_destroying = false;
};

}  // namespace Zarvel::PDF::UI
