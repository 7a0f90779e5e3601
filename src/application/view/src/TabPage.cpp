#include "TabPage.h"

#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/View/TabPageState.h>

#include <QEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QUrl>
#include <QWindow>

#include <glog/logging.h>

#include <memory>
#include <utility>
#include <vector>

namespace Zarvel::PDF::UI {

namespace {

const QUrl kTabPageUrl("qrc:/components/TabPageContent.qml");

// The widget's property that names its page.
const char* const kPageProperty = "tabPage";

// How long a tab stays out of sight before its document gives back its page images: switching
// back at once shows them as they were, a tab left behind costs no more than its objects.
constexpr int kBackgroundTabReleaseMs = 10000;

// Watches a tab's page: hidden (another tab is current) for a while, its document drops its
// page images; shown again, each page in view asks for its image anew.
class BackgroundTabImages : public QObject {
public:
    BackgroundTabImages(QWidget* page, PagesModel* model) : QObject(page), model_(model) {
        timer_.setSingleShot(true);
        timer_.setInterval(kBackgroundTabReleaseMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (model_)
                model_->ReleasePageImages();
        });
        page->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            timer_.start();
        else if (event->type() == QEvent::Show)
            timer_.stop();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<PagesModel> model_;
    QTimer timer_;
};

}  // namespace

std::unique_ptr<QQmlComponent> TabPage::LoadAhead(QQmlEngine* engine) {
    return std::make_unique<QQmlComponent>(engine, kTabPageUrl, QQmlComponent::Asynchronous);
}

TabPage::TabPage(QQmlEngine* engine, PagesModel* model, const std::function<void(QQmlContext*)>& withWindow,
                 QObject* owner)
    : QObject(owner) {
    auto* page = new QQuickWidget(engine, nullptr);
    m_widget = page;
    page->setProperty(kPageProperty, QVariant::fromValue<QObject*>(this));
    // A tab out of sight gives back its scene at once (the drawn pixmaps of its page and
    // thumbnail items), and its page images after a while.
    page->quickWindow()->setPersistentSceneGraph(false);
    if (model)
        new BackgroundTabImages(page, model);
    // The page refers to its component for as long as it lives.
    auto* component = new QQmlComponent(engine, kTabPageUrl, QQmlComponent::PreferSynchronous, page);
    m_state = new TabPageState(page);
    // The context lives as long as its page, whichever window holds it; the widget's destructor
    // takes its QML down before its children.
    m_context = new QQmlContext(engine->rootContext(), page);
    m_context->setContextProperty("tabPageState", m_state.data());
    if (model)
        m_context->setContextProperty("pagesModel", model);
    withWindow(m_context);

    if (component->isReady()) {
        QObject* root = component->beginCreate(m_context);
        page->setContent(component->url(), component, root);
        component->completeCreate();
    } else {
        LOG(WARNING) << "Zarvel::PDF::UI::TabPage: the tab page did not load: "
                     << component->errorString().toStdString();
    }
    page->setResizeMode(QQuickWidget::SizeRootObjectToView);

    // Taken down by someone else (a test, a record refused): nothing is left to own.
    connect(page, &QObject::destroyed, this, [this] {
        if (!m_destroying)
            deleteLater();
    });

    m_buildTimer.setSingleShot(true);
    connect(&m_buildTimer, &QTimer::timeout, this, [this] {
        if (QObject* layout = RootLayout())
            layout->setProperty("startPageShown", true);
    });
}

TabPage::~TabPage() {
    m_destroying = true;
    Retire();
    CloseBoxes();
    // The widget takes its context and state with it, after its QML.
    delete m_widget.data();
}

TabPage* TabPage::Of(const TabData& tab) {
    return tab.widget ? qobject_cast<TabPage*>(tab.widget->property(kPageProperty).value<QObject*>()) : nullptr;
}

QQuickWidget* TabPage::Widget() const { return m_widget; }

QQmlContext* TabPage::Context() const { return m_context; }

TabPageState* TabPage::State() const { return m_state; }

bool TabPage::Loaded() const { return m_widget && m_widget->rootObject(); }

PagesModel* TabPage::Model() const {
    if (!Loaded() || !m_context)
        return nullptr;
    return qobject_cast<PagesModel*>(m_context->contextProperty("pagesModel").value<QObject*>());
}

int TabPage::DocumentId() const {
    if (!Loaded())
        return -1;
    bool ok = false;
    const int id = m_widget->rootObject()->property("documentId").toInt(&ok);
    return ok ? id : -1;
}

QObject* TabPage::RootLayout() const {
    return Loaded() ? m_widget->rootObject()->findChild<QObject*>("rootLayout") : nullptr;
}

void TabPage::Keep(int buildAfterMs) {
    m_stage = Stage::Kept;
    if (m_state)
        m_state->setIsActiveView(false);
    // One never shown (a start with a file) is built out of sight once the window has settled,
    // so the close of the last document shows it at once.
    m_buildTimer.start(buildAfterMs);
}

void TabPage::Revive() {
    m_stage = Stage::Live;
    m_buildTimer.stop();
    if (QObject* layout = RootLayout())
        QMetaObject::invokeMethod(layout, "startPageReturned");
}

namespace {

// The shown windows (boxes) that the page's QML made: they run in its context.
std::vector<QPointer<QWindow>> BoxesIn(const QQmlContext* page) {
    std::vector<QPointer<QWindow>> boxes;
    if (!page)
        return boxes;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        for (QQmlContext* context = qmlContext(window); context; context = context->parentContext()) {
            if (context == page) {
                boxes.emplace_back(window);
                break;
            }
        }
    }
    return boxes;
}

}  // namespace

void TabPage::Retire() {
    if (m_stage == Stage::Retiring)
        return;
    m_stage = Stage::Retiring;
    m_buildTimer.stop();
    if (m_state)
        m_state->setIsActiveView(false);
    if (!m_widget || m_destroying)
        return;
    // A page that goes keeps its scene when it is hidden: giving it back would cost a walk over
    // every node just before the widget takes it down anyway.
    m_widget->quickWindow()->setPersistentSceneGraph(true);
    const std::vector<QPointer<QWindow>> boxes = BoxesIn(m_context);
    if (boxes.empty()) {
        TakeDown();
        return;
    }
    auto open = std::make_shared<size_t>(boxes.size());
    for (const QPointer<QWindow>& box : boxes) {
        auto ended = std::make_shared<bool>(false);
        const auto closed = [this, open, ended] {
            if (!m_destroying && !std::exchange(*ended, true) && --*open == 0)
                TakeDown();
        };
        connect(box, &QObject::destroyed, this, closed);
        connect(box, &QWindow::visibleChanged, this, [closed](bool visible) {
            if (!visible)
                closed();
        });
    }
}

void TabPage::TakeDown() {
    // Taking a tab's QML down takes a while: the window repaints without the tab first. A timer
    // rather than a posted call, so that the event loop takes input and its other timers
    // between the close and the take-down.
    QTimer::singleShot(1, this, [this] { deleteLater(); });
}

void TabPage::CloseBoxes() {
    // Hidden, not closed: their handlers would run into a page that is going.
    for (const QPointer<QWindow>& box : BoxesIn(m_context)) {
        if (box)
            box->hide();
    }
}

}  // namespace Zarvel::PDF::UI
