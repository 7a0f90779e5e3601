#include <Foliandra/View/TabsController.h>

#include <Foliandra/Model/DocumentFile.h>
#include <Foliandra/Model/ISaveStrategy.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Model/SaveDialogStrategy.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/TabContextMenu.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabPagesModel.h>
#include <Foliandra/View/TabWidget.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#define BOOST_STACKTRACE_GNU_SOURCE_NOT_REQUIRED
#include <boost/stacktrace.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Zarvel::PDF::UI {

namespace {

const QUrl kTabPageUrl("qrc:/components/TabPageContent.qml");

QQuickWidget* ToQuickWidget(QWidget* page) {
    auto* quickWidget = qobject_cast<QQuickWidget*>(page);
    if (!quickWidget) {
        std::ostringstream stack;
        stack << boost::stacktrace::stacktrace();
        LOG(ERROR) << "Zarvel::PDF::UI::ToQuickWidget: QML Tab must be valid object\n" << stack.str();
        throw std::invalid_argument("QML Tab must be valid object");
    }
    return quickWidget;
}

// How long a tab stays out of sight before its document gives back its page images: switching
// back at once shows them as they were, a tab left behind costs no more than its objects.
constexpr int kBackgroundTabReleaseMs = 10000;

// How long after a start page was put aside it is built if it never was.
constexpr int kBuildKeptStartPageMs = 2000;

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

// The tab's own context holds the properties whether or not its QML loaded.
template <typename T>
T* ContextObject(const TabData& tab, const char* name) {
    ToQuickWidget(tab.widget);
    return tab.context ? qobject_cast<T*>(tab.context->contextProperty(name).value<QObject*>()) : nullptr;
}

// A page whose QML did not load shows no document, whatever its context holds.
PagesModel* GetPagesModel(const TabData& tab) {
    if (!ToQuickWidget(tab.widget)->rootObject())
        return nullptr;
    return ContextObject<PagesModel>(tab, "pagesModel");
}

TabPageState* GetTabPageState(const TabData& tab) {
    return ContextObject<TabPageState>(tab, "tabPageState");
}

// The shown windows (boxes) that the page's QML made: they run in its context.
std::vector<QPointer<QWindow>> BoxesOf(const TabData& tab) {
    std::vector<QPointer<QWindow>> boxes;
    if (!tab.context)
        return boxes;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        for (QQmlContext* context = qmlContext(window); context; context = context->parentContext()) {
            if (context == tab.context) {
                boxes.emplace_back(window);
                break;
            }
        }
    }
    return boxes;
}

// Deletes a closed or replaced page. Its QML still answers the controllers' signals until the
// deferred delete, so it stops being an active view at once: else a report arriving meanwhile
// opened a second box in a context about to go, a box that then took no click or key.
void DiscardPage(const TabData& tab) {
    if (TabPageState* state = tab.widget ? GetTabPageState(tab) : nullptr)
        state->setIsActiveView(false);
    // A page that goes keeps its scene when it is hidden: giving it back would cost a walk over
    // every node just before the widget takes it down anyway.
    if (auto* page = qobject_cast<QQuickWidget*>(tab.widget))
        page->quickWindow()->setPersistentSceneGraph(true);
    // Taking a tab's QML down takes a while: the window repaints without the tab first. The
    // widget takes its context with it, after its QML. A timer rather than a posted call, so that
    // the event loop takes input and its other timers between the close and the take-down.
    const auto takeDown = [widget = tab.widget] {
        QTimer::singleShot(1, [widget] {
            if (widget)
                widget->deleteLater();
        });
    };
    // A box the page opened (the default-application question when a file opened meanwhile
    // replaced the start page) answers only while the page's QML lives: the page waits for it.
    const std::vector<QPointer<QWindow>> boxes = BoxesOf(tab);
    if (boxes.empty() || !tab.widget) {
        takeDown();
        return;
    }
    auto open = std::make_shared<size_t>(boxes.size());
    for (const QPointer<QWindow>& box : boxes) {
        auto ended = std::make_shared<bool>(false);
        const auto closed = [open, ended, takeDown] {
            if (!std::exchange(*ended, true) && --*open == 0)
                takeDown();
        };
        QObject::connect(box, &QObject::destroyed, tab.widget, closed);
        QObject::connect(box, &QWindow::visibleChanged, tab.widget, [closed](bool visible) {
            if (!visible)
                closed();
        });
    }
}

// The page's layout below its root ("rootLayout"); null when its QML did not load.
QObject* RootLayoutOf(const TabData& tab) {
    QQuickItem* root = tab.widget ? ToQuickWidget(tab.widget)->rootObject() : nullptr;
    return root ? root->findChild<QObject*>("rootLayout") : nullptr;
}

// The root object's documentId; -1 without a root object or a readable value.
int PageDocumentId(const TabData& tab) {
    QQuickItem* root = ToQuickWidget(tab.widget)->rootObject();
    if (!root)
        return -1;
    bool ok = false;
    const int id = root->property("documentId").toInt(&ok);
    return ok ? id : -1;
}

// The text of a document's tab: its file name.
QString TitleOf(const QString& path) { return QUrl::fromLocalFile(path).fileName(QUrl::FullyDecoded); }

bool SaveTabDocument(const TabData& tab, ISaveStrategy& saveStrategy, bool saveAs, Invoker::Type invoker) {
    // The model may go while a question is open (its document closed elsewhere).
    QPointer<PagesModel> model = GetPagesModel(tab);
    if (!model)
        return false;
    if (saveAs || model->containsTempDoc()) {
        SaveAsAnswer answer = saveStrategy.AskSavePath(ioPath(model->GetFilePath().toStdString()), invoker);
        // Another open document has that file: saving over it would give two tabs one file, and
        // a later save of the other tab would overwrite this one.
        while (answer.decision == SaveDecision::Save && model &&
               model->File().IsFileOfAnother(QString::fromStdString(answer.path.utf8string()))) {
            if (!saveStrategy.ReportPathInUse(answer.path))
                return false;
            // Asked again as from the menu: a closing tab has already answered "save".
            answer = saveStrategy.AskSavePath(ioPath(model->GetFilePath().toStdString()),
                                              invoker == Invoker::Close ? Invoker::Menu : invoker);
        }
        if (answer.decision == SaveDecision::DontSave)
            return true;
        if (answer.decision != SaveDecision::Save || !model)
            return false;
        return model->SaveDocumentAs(QString::fromStdString(answer.path.utf8string()));
    }
    // A file the user may not write is not replaced; the user may save under another name.
    if (IsReadOnlyFile(model->GetFilePath())) {
        const SaveDecision decision =
            saveStrategy.AskToSaveReadOnlyFileAs(ioPath(model->GetFilePath().toStdString()), invoker);
        if (decision != SaveDecision::Save)
            return decision == SaveDecision::DontSave;
        // Asked as from the menu: a closing tab has already answered.
        return SaveTabDocument(tab, saveStrategy, true, invoker == Invoker::Close ? Invoker::Menu : invoker);
    }
    // Another program's version of the file is not overwritten without the user's word.
    const SaveDecision decision =
        model->File().ChangedSinceSynced()
            ? saveStrategy.AskToSaveOverChangedFile(ioPath(model->GetFilePath().toStdString()), invoker)
            : saveStrategy.AskToSave(ioPath(model->GetFilePath().toStdString()), invoker);
    if (decision == SaveDecision::DontSave)
        return true;
    return decision == SaveDecision::Save && model && model->SaveDocument();
}

}  // namespace

TabsController::TabsController(QQmlEngine* engine, const std::shared_ptr<ISaveStrategy>& saveStrategy,
                               const std::shared_ptr<Util::ShortcutProvider>& shortcutProvider,
                               QPointer<TabPagesModel> tabPagesModel, ApplicationWindow* window, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_tabWidget(new TabWidget(QPointer<TabsController>(this), shortcutProvider)),
      m_saveStrategy(saveStrategy),
      m_tabPagesModel(std::move(tabPagesModel)),
      m_window(window) {
    qRegisterMetaType<TabData>();
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &TabsController::OnCurrentChanged);
    connect(m_tabWidget, &QTabWidget::tabCloseRequested, this, &TabsController::OnCloseRequested);
    connect(m_tabWidget, &TabWidget::TabHasLeft, this, &TabsController::OnTabHasLeft);
    connect(m_tabWidget, &TabWidget::TabShuffled, this, &TabsController::OnTabShuffled);
    connect(m_tabWidget, &TabWidget::AddTabRequested, this, &TabsController::AddEmptyTab);
    connect(m_tabWidget, &TabWidget::ContextMenuRequested, this, &TabsController::ShowTabContextMenu);
}

TabsController::~TabsController() {
    if (m_tabWidget && !m_tabWidget->parent())
        m_tabWidget->deleteLater();
}

TabData TabsController::CreateTab(PagesModel* model) {
    auto* page = new QQuickWidget(m_engine, nullptr);
    // A tab out of sight gives back its scene at once (the drawn pixmaps of its page and
    // thumbnail items), and its page images after a while.
    page->quickWindow()->setPersistentSceneGraph(false);
    if (model)
        new BackgroundTabImages(page, model);
    // The page refers to its component for as long as it lives.
    auto* component = new QQmlComponent(m_engine, kTabPageUrl, QQmlComponent::PreferSynchronous, page);
    auto* state = new TabPageState(page);
    // The context lives as long as its page, whichever window holds it; the widget's destructor
    // takes its QML down before its children.
    auto* context = new QQmlContext(m_engine->rootContext(), page);
    SetTabContext(context);
    context->setContextProperty("tabPageState", state);
    if (model)
        context->setContextProperty("pagesModel", model);

    // A page whose QML does not load stays empty; Qt has written the component's errors.
    if (component->isReady()) {
        QObject* root = component->beginCreate(context);
        page->setContent(component->url(), component, root);
        component->completeCreate();
    } else {
        LOG(WARNING) << "Zarvel::PDF::UI::TabsController::CreateTab: the tab page did not load: "
                     << component->errorString().toStdString();
    }
    page->setResizeMode(QQuickWidget::SizeRootObjectToView);

    const QString title =
        model ? TitleOf(model->GetFilePath()) : QCoreApplication::translate("ApplicationWindow", "New tab");
    return TabData(page, title, context, -1);
}

void TabsController::SetTabContext(QQmlContext* context) {
    context->setContextProperty("applicationWindow", static_cast<QObject*>(m_window));
    context->setContextProperty("tabsController", this);
}

void TabsController::Place(int tabId, TabData tabData) {
    if (TabPageState* state = GetTabPageState(tabData)) {
        state->SetTabId(tabId);
        if (m_tabPagesModel)
            m_tabPagesModel->Append(state);
    }
    tabData.index = m_tabWidget->count();
    m_tabs[tabId] = tabData;
    // A tab that comes during a question (a file handed over) opens behind the asked document.
    m_tabWidget->Insert(tabData, !QuestionInFront());
    if (PageDocumentId(tabData) != -1)
        emit OpenedDocumentIdsChanged();
}

void TabsController::AddEmptyTab() {
    AddTab(nullptr);
}

void TabsController::AddTab(PagesModel* model) {
    if (model || !m_keptStartPage.widget) {
        Place(m_nextTabId++, CreateTab(model));
        return;
    }
    const TabData tab = std::exchange(m_keptStartPage, {});
    Place(m_nextTabId++, tab);
    // Back in a tab, the kept page shows what a new one would: the mode and view last used, no
    // search.
    if (QObject* layout = RootLayoutOf(tab))
        QMetaObject::invokeMethod(layout, "startPageReturned");
}

bool TabsController::KeepStartPage(const TabData& tab) {
    // A page whose QML did not load shows nothing worth keeping, whatever its context holds.
    if (m_keptStartPage.widget || !tab.widget || !ToQuickWidget(tab.widget)->rootObject() ||
        PageDocumentId(tab) != -1)
        return false;
    if (TabPageState* state = GetTabPageState(tab))
        state->setIsActiveView(false);
    m_keptStartPage = tab;
    // One never shown (a start with a file) is built out of sight once the window has settled,
    // so the close of the last document shows it at once.
    QTimer::singleShot(kBuildKeptStartPageMs, this, [this] {
        if (QObject* layout = RootLayoutOf(m_keptStartPage))
            layout->setProperty("startPageShown", true);
    });
    return true;
}

void TabsController::AppendWidget(TabData tabData) {
    if (!tabData.widget || !tabData.context) {
        LOG(WARNING) << "Zarvel::PDF::UI::TabsController::AppendWidget: Incorrect tabData insertion!";
        return;
    }
    // Hand the page's QML to this window; its state and model stay.
    SetTabContext(tabData.context);
    Place(m_nextTabId++, tabData);
}

void TabsController::ReplaceCurrentTab(PagesModel* model) {
    const int oldId = getActiveTabId();
    if (oldId == -1) {
        AddTab(model);
        return;
    }
    ReplaceTab(oldId, model);
}

bool TabsController::ReplaceTabDocument(int documentId, PagesModel* model) {
    for (const auto& [id, record] : m_tabs) {
        if (PageDocumentId(record) == documentId) {
            ReplaceTab(id, model);
            return true;
        }
    }
    return false;
}

void TabsController::ReplaceTab(int oldId, PagesModel* model) {
    TabData tab = CreateTab(model);
    tab.index = m_tabs[oldId].index;
    const int newId = m_nextTabId++;
    if (TabPageState* state = GetTabPageState(tab)) {
        state->SetTabId(newId);
        if (m_tabPagesModel)
            m_tabPagesModel->Append(state);
    }
    m_tabWidget->Replace(tab, !QuestionInFront());

    if (!KeepStartPage(m_tabs[oldId]))
        DiscardPage(m_tabs[oldId]);
    RemoveRecord(oldId);
    m_tabs[newId] = tab;
    // The handler that ran inside Replace still saw the old record.
    OnCurrentChanged();
    if (PageDocumentId(tab) != -1)
        emit OpenedDocumentIdsChanged();
}

void TabsController::RemoveRecord(int tabId) {
    m_tabs.erase(tabId);
    if (m_tabPagesModel)
        m_tabPagesModel->RemoveByTabId(tabId);
}

void TabsController::CloseTab(int index) {
    const int tabId = FindIdAt(index);
    if (tabId == -1)
        return;
    const TabData tab = m_tabs[tabId];
    const int documentId = GetDocumentId(tabId);
    if (documentId != -1)
        emit OpenedDocumentIdsChanged();
    if (!KeepStartPage(tab))
        DiscardPage(tab);
    RemoveRecord(tabId);
    for (auto& [id, record] : m_tabs) {
        if (record.index > index)
            --record.index;
    }
    m_tabWidget->removeTab(index);
    if (documentId != -1)
        emit TabWithDocumentClosed(documentId);
}

bool TabsController::MayClose(int tabId) {
    const auto it = m_tabs.find(tabId);
    if (it == m_tabs.end())
        return true;
    PagesModel* model = GetPagesModel(it->second);
    if (!model || !model->HasChanges())
        return true;
    const bool mayClose = Ask(tabId, false, Invoker::Close);
    // A tab that went away during the question has nothing left to lose.
    return mayClose || !m_tabs.count(tabId);
}

bool TabsController::Ask(int tabId, bool saveAs, Invoker::Type invoker) {
    // The question is about the document in front, and its tab stays there until it is answered.
    const TabData tab = m_tabs[tabId];
    m_tabWidget->setCurrentIndex(tab.index);
    const int outer = std::exchange(m_questionTabId, tabId);
    const bool answered = SaveTabDocument(tab, *m_saveStrategy, saveAs, invoker);
    m_questionTabId = outer;
    return answered;
}

bool TabsController::QuestionInFront() const { return m_questionTabId != -1 && m_tabs.count(m_questionTabId); }

void TabsController::CloseById(int tabId) {
    const int index = GetIndexByTabId(tabId);
    if (index >= 0)
        CloseTab(index);
}

void TabsController::OnCloseRequested(int index) {
    const int tabId = FindIdAt(index);
    if (tabId == -1 || !MayClose(tabId))
        return;
    CloseById(tabId);
    if (m_tabWidget->count() == 0)
        AddEmptyTab();
}

bool TabsController::CloseCurrentTab() {
    const int tabId = getActiveTabId();
    if (tabId == -1 || !MayClose(tabId))
        return false;
    CloseById(tabId);
    return true;
}

std::vector<int> TabsController::IdsFromLast() const {
    std::vector<std::pair<int, int>> byIndex;
    for (const auto& [id, record] : m_tabs)
        byIndex.emplace_back(record.index, id);
    std::sort(byIndex.rbegin(), byIndex.rend());
    std::vector<int> ids;
    for (const auto& entry : byIndex)
        ids.push_back(entry.second);
    return ids;
}

bool TabsController::CloseAllTabs() {
    // Positions can change during each question; ids cannot.
    for (const int tabId : IdsFromLast()) {
        const int index = GetIndexByTabId(tabId);
        if (index < 0)
            continue;
        m_tabWidget->setCurrentIndex(index);
        if (!MayClose(tabId))
            return false;
        CloseById(tabId);
    }
    return true;
}

void TabsController::CloseOtherTabs(int index) {
    const int keep = FindIdAt(index);
    if (keep == -1)
        return;
    for (const int tabId : IdsFromLast()) {
        if (tabId == keep || !m_tabs.count(tabId))
            continue;
        if (!MayClose(tabId))
            return;
        CloseById(tabId);
    }
}

void TabsController::CloseTabWithDocument(int documentId) {
    for (const auto& [id, record] : m_tabs) {
        if (PageDocumentId(record) == documentId) {
            CloseTab(record.index);
            if (m_tabWidget->count() == 0)
                AddEmptyTab();
            return;
        }
    }
}

void TabsController::RenameDocumentTab(int documentId, const QString& path) {
    const QString title = TitleOf(path);
    for (auto& [id, record] : m_tabs) {
        if (PageDocumentId(record) == documentId) {
            record.title = title;
            m_tabWidget->setTabText(record.index, title);
            m_tabWidget->setTabToolTip(record.index, Qt::convertFromPlainText(title));
        }
    }
}

TabData TabsController::TakeTab(int tabId) {
    const auto it = m_tabs.find(tabId);
    if (it == m_tabs.end())
        return {};
    const TabData tab = it->second;
    RemoveRecord(tabId);
    for (auto& [id, record] : m_tabs) {
        if (record.index > tab.index)
            --record.index;
    }
    m_tabWidget->removeTab(tab.index);
    if (PageDocumentId(tab) != -1)
        emit OpenedDocumentIdsChanged();
    return tab;
}

void TabsController::SetActiveTab(int tabId) {
    if (tabId == getActiveTabId())
        return;
    const int index = GetIndexByTabId(tabId);
    if (index >= 0)
        m_tabWidget->setCurrentIndex(index);
}

void TabsController::SelectNextTab() {
    const int current = m_tabWidget->currentIndex();
    if (current < m_tabWidget->count())
        m_tabWidget->setCurrentIndex(current + 1);
}

void TabsController::SelectPreviousTab() {
    const int current = m_tabWidget->currentIndex();
    if (current > 0)
        m_tabWidget->setCurrentIndex(current - 1);
}

void TabsController::SwitchToUnsavedDocumentTab() {
    for (const auto& [id, record] : m_tabs) {
        PagesModel* model = GetPagesModel(record);
        if (model && model->HasChanges()) {
            m_tabWidget->setCurrentIndex(record.index);
            return;
        }
    }
}

bool TabsController::saveCurrentTab(Invoker::Type invoker) {
    const int tabId = getActiveTabId();
    if (tabId == -1)
        return false;
    PagesModel* model = GetPagesModel(m_tabs[tabId]);
    if (!model || !model->HasChanges())
        return true;
    return Ask(tabId, false, invoker);
}

bool TabsController::saveAsCurrentTab(Invoker::Type invoker) {
    const int tabId = getActiveTabId();
    if (tabId == -1)
        return false;
    return Ask(tabId, true, invoker);
}

int TabsController::getActiveTabId() const {
    if (!m_tabWidget || m_tabWidget->count() == 0)
        return -1;
    return FindIdAt(m_tabWidget->currentIndex());
}

int TabsController::getTabsCount() const {
    return m_tabWidget ? m_tabWidget->count() : 0;
}

int TabsController::FindIdAt(int index) const {
    if (index < 0)
        return -1;
    for (const auto& [id, record] : m_tabs) {
        if (record.index == index)
            return id;
    }
    return -1;
}

int TabsController::GetDocumentId(int tabId) const {
    const auto it = m_tabs.find(tabId);
    return it == m_tabs.end() ? -1 : PageDocumentId(it->second);
}

int TabsController::GetActiveDocumentId() const {
    return GetDocumentId(getActiveTabId());
}

QSet<int> TabsController::GetOpenedDocumentIds() const {
    QSet<int> ids;
    for (const auto& [id, record] : m_tabs) {
        const int documentId = PageDocumentId(record);
        if (documentId != -1)
            ids.insert(documentId);
    }
    return ids;
}

int TabsController::GetTabIdByIndex(int index) const {
    return FindIdAt(index);
}

int TabsController::GetIndexByTabId(int tabId) const {
    const auto it = m_tabs.find(tabId);
    return it == m_tabs.end() ? -1 : it->second.index;
}

QString TabsController::GetTabTitle(int tabId) const {
    const auto it = m_tabs.find(tabId);
    return it == m_tabs.end() ? QString() : it->second.title;
}

bool TabsController::TabHasDocument(int tabId) const {
    const auto it = m_tabs.find(tabId);
    return it != m_tabs.end() && it->second.widget && GetPagesModel(it->second);
}

bool TabsController::CurrentTabHasDocument() const {
    return TabHasDocument(getActiveTabId());
}

int TabsController::FindTabIdByPath(const QString& path) const {
    if (path.isEmpty())
        return -1;
    for (const auto& [id, record] : m_tabs) {
        PagesModel* model = GetPagesModel(record);
        if (model && model->GetFilePath() == path)
            return id;
    }
    return -1;
}

QPointer<TabWidget> TabsController::GetTabWidget() const {
    return m_tabWidget;
}

void TabsController::OnCurrentChanged() {
    const int tabId = getActiveTabId();
    const int count = m_tabWidget->count();
    m_tabWidget->setTabsClosable(count > 1 || (tabId != -1 && TabHasDocument(tabId)));
    m_tabWidget->setMovable(count > 1);
    if (m_tabPagesModel) {
        const QModelIndex row = m_tabPagesModel->FindByTabId(tabId);
        if (row.isValid())
            m_tabPagesModel->setData(row, true, TabPagesModel::IsActiveViewRole);
    }
    emit CurrentTabChanged(tabId);
}

void TabsController::OnTabHasLeft(int index) {
    const int tabId = FindIdAt(index);
    if (tabId != -1)
        emit TabExtracted(TakeTab(tabId));
}

void TabsController::OnTabShuffled(int from, int to) {
    TabData* first = nullptr;
    for (auto& [id, record] : m_tabs) {
        if (record.index != from && record.index != to)
            continue;
        if (!first) {
            first = &record;
            continue;
        }
        std::swap(first->index, record.index);
        return;
    }
}

void TabsController::ShowTabContextMenu(int index, QPoint globalPosition) {
    // The menu runs a nested loop; act on the tab by id, not by a position that may move.
    const int tabId = FindIdAt(index);
    unsigned options = 0;
    if (getTabsCount() >= 2) {
        options = TabContextMenu::Close;
        if (tabId != -1 && TabHasDocument(tabId))
            options |= TabContextMenu::OpenInNewWindow;
    }
    TabContextMenu menu(options);
    connect(&menu, &TabContextMenu::CloseAllTabs, this, [this] {
        if (CloseAllTabs())
            AddEmptyTab();
    });
    connect(&menu, &TabContextMenu::CloseTab, this, [this, tabId] {
        const int current = GetIndexByTabId(tabId);
        if (current >= 0)
            OnCloseRequested(current);
    });
    connect(&menu, &TabContextMenu::CloseOtherTabs, this, [this, tabId] {
        const int current = GetIndexByTabId(tabId);
        if (current >= 0)
            CloseOtherTabs(current);
    });
    connect(&menu, &TabContextMenu::OpenFileIntoNewWindow, this, [this, tabId] {
        if (m_tabs.count(tabId))
            emit OpenTabFromContextMenuRequested(TakeTab(tabId));
    });
    menu.exec(globalPosition);
}

}  // namespace Zarvel::PDF::UI
