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

#include "TabPage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QTextDocument>
#include <QUrl>

#define BOOST_STACKTRACE_GNU_SOURCE_NOT_REQUIRED
#include <boost/stacktrace.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Zarvel::PDF::UI {

namespace {

using Answered = TabsController::Answered;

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

// How long after a start page was put aside it is built if it never was.
constexpr int kBuildKeptStartPageMs = 2000;

// The page of a record this controller made; the record must show a QML page.
TabPage* PageOf(const TabData& tab) {
    ToQuickWidget(tab.widget);
    return TabPage::Of(tab);
}

// A page whose QML did not load shows no document, whatever its context holds.
PagesModel* GetPagesModel(const TabData& tab) {
    TabPage* page = PageOf(tab);
    return page ? page->Model() : nullptr;
}

TabPageState* GetTabPageState(const TabData& tab) {
    TabPage* page = PageOf(tab);
    return page ? page->State() : nullptr;
}

// A closed or replaced page goes its one way out.
void DiscardPage(const TabData& tab) {
    if (TabPage* page = tab.widget ? TabPage::Of(tab) : nullptr)
        page->Retire();
}

// The root object's documentId; -1 without a root object or a readable value.
int PageDocumentId(const TabData& tab) {
    TabPage* page = PageOf(tab);
    return page ? page->DocumentId() : -1;
}

// The text of a document's tab: its file name.
QString TitleOf(const QString& path) { return QUrl::fromLocalFile(path).fileName(QUrl::FullyDecoded); }

// Asks the save questions of the tab's document and saves it; `done` answers once, at once or
// when the write has answered: true when the document may go (written, or not to be saved).
void SaveTabDocument(const TabData& tab, ISaveStrategy& saveStrategy, bool saveAs, Invoker::Type invoker,
                     const Answered& done) {
    // The model may go while a question is open (its document closed elsewhere).
    QPointer<PagesModel> model = GetPagesModel(tab);
    if (!model)
        return done(false);
    if (saveAs || model->containsTempDoc()) {
        SaveAsAnswer answer = saveStrategy.AskSavePath(ioPath(model->GetFilePath().toStdString()), invoker);
        // Another open document has that file: saving over it would give two tabs one file, and
        // a later save of the other tab would overwrite this one.
        while (answer.decision == SaveDecision::Save && model &&
               model->File().IsFileOfAnother(QString::fromStdString(answer.path.utf8string()))) {
            if (!saveStrategy.ReportPathInUse(answer.path))
                return done(false);
            // Asked again as from the menu: a closing tab has already answered "save".
            answer = saveStrategy.AskSavePath(ioPath(model->GetFilePath().toStdString()),
                                              invoker == Invoker::Close ? Invoker::Menu : invoker);
        }
        if (answer.decision == SaveDecision::DontSave)
            return done(true);
        if (answer.decision != SaveDecision::Save || !model ||
            !model->SaveDocumentAs(QString::fromStdString(answer.path.utf8string()), done))
            done(false);
        return;
    }
    // A file the user may not write is not replaced; the user may save under another name.
    if (IsReadOnlyFile(model->GetFilePath())) {
        const SaveDecision decision =
            saveStrategy.AskToSaveReadOnlyFileAs(ioPath(model->GetFilePath().toStdString()), invoker);
        if (decision != SaveDecision::Save)
            return done(decision == SaveDecision::DontSave);
        // Asked as from the menu: a closing tab has already answered.
        return SaveTabDocument(tab, saveStrategy, true, invoker == Invoker::Close ? Invoker::Menu : invoker, done);
    }
    // Another program's version of the file is not overwritten without the user's word.
    const SaveDecision decision =
        model->File().ChangedSinceSynced()
            ? saveStrategy.AskToSaveOverChangedFile(ioPath(model->GetFilePath().toStdString()), invoker)
            : saveStrategy.AskToSave(ioPath(model->GetFilePath().toStdString()), invoker);
    if (decision == SaveDecision::DontSave)
        return done(true);
    if (decision != SaveDecision::Save || !model || !model->SaveDocument(done))
        done(false);
}

// Runs a step that answers once, at once or later, and passes its answer on. Returns what it
// answered before it returned: false when refused or cancelled at once, true otherwise.
bool AnsweredSoFar(const std::function<void(Answered)>& step, Answered done) {
    auto early = std::make_shared<std::optional<bool>>();
    auto returned = std::make_shared<bool>(false);
    step([early, returned, done = std::move(done)](bool answer) {
        if (!*returned)
            *early = answer;
        if (done)
            done(answer);
    });
    *returned = true;
    return early->value_or(true);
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

// The pages, its children, retire as they go: a window's close takes the road a tab's does.
TabsController::~TabsController() {
    if (m_tabWidget && !m_tabWidget->parent())
        m_tabWidget->deleteLater();
}

TabData TabsController::CreateTab(PagesModel* model) {
    auto* page = new TabPage(m_engine, model, [this](QQmlContext* context) { SetTabContext(context); }, this);
    const QString title =
        model ? TitleOf(model->GetFilePath()) : QCoreApplication::translate("ApplicationWindow", "New tab");
    return TabData(page->Widget(), title, page->Context(), -1);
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

std::unique_ptr<QQmlComponent> TabsController::LoadPagesAhead(QQmlEngine* engine) {
    return TabPage::LoadAhead(engine);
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
    if (TabPage* page = TabPage::Of(tab))
        page->Revive();
}

bool TabsController::KeepStartPage(const TabData& tab) {
    // A page whose QML did not load shows nothing worth keeping, whatever its context holds.
    TabPage* page = m_keptStartPage.widget || !tab.widget ? nullptr : PageOf(tab);
    if (!page || !page->Loaded() || page->DocumentId() != -1)
        return false;
    page->Keep(kBuildKeptStartPageMs);
    m_keptStartPage = tab;
    return true;
}

void TabsController::AppendWidget(TabData tabData) {
    if (!tabData.widget || !tabData.context) {
        LOG(WARNING) << "Zarvel::PDF::UI::TabsController::AppendWidget: Incorrect tabData insertion!";
        return;
    }
    // Hand the page's QML to this window; its state and model stay.
    SetTabContext(tabData.context);
    if (TabPage* page = TabPage::Of(tabData))
        page->setParent(this);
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

void TabsController::MayClose(int tabId, const Answered& done) {
    const auto it = m_tabs.find(tabId);
    if (it == m_tabs.end())
        return done(true);
    PagesModel* model = GetPagesModel(it->second);
    if (!model)
        return done(true);
    // A document being written closes once the write has answered: with its changes in the
    // file, or with the questions again.
    QPointer<TabsController> alive(this);
    if (model->AfterSave([alive, tabId, done](bool saved) {
            if (saved || !alive)
                done(true);
            else
                alive->MayClose(tabId, done);
        }))
        return;
    if (!model->HasChanges())
        return done(true);
    Ask(tabId, false, Invoker::Close, [alive, tabId, done](bool mayClose) {
        // A tab that went away meanwhile has nothing left to lose.
        done(mayClose || !alive || !alive->m_tabs.count(tabId));
    });
}

bool TabsController::Ask(int tabId, bool saveAs, Invoker::Type invoker, Answered done) {
    // The question is about the document in front, and its tab stays there until it is answered.
    const TabData tab = m_tabs[tabId];
    m_tabWidget->setCurrentIndex(tab.index);
    const int outer = std::exchange(m_questionTabId, tabId);
    const bool answered = AnsweredSoFar(
        [&](Answered answer) { SaveTabDocument(tab, *m_saveStrategy, saveAs, invoker, answer); }, std::move(done));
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
    if (tabId == -1)
        return;
    QPointer<TabsController> alive(this);
    MayClose(tabId, [alive, tabId](bool mayClose) {
        if (!alive || !mayClose)
            return;
        alive->CloseById(tabId);
        if (alive->m_tabWidget->count() == 0)
            alive->AddEmptyTab();
    });
}

bool TabsController::CloseCurrentTab(Answered done) {
    const int tabId = getActiveTabId();
    if (tabId == -1) {
        if (done)
            done(false);
        return false;
    }
    QPointer<TabsController> alive(this);
    return AnsweredSoFar(
        [&](Answered answer) {
            MayClose(tabId, [alive, tabId, answer](bool mayClose) {
                if (alive && mayClose)
                    alive->CloseById(tabId);
                answer(alive && mayClose);
            });
        },
        std::move(done));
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

void TabsController::CloseEach(std::vector<int> ids, size_t next, const Answered& done) {
    // Positions can change during each question and save; ids cannot.
    while (next < ids.size() && GetIndexByTabId(ids[next]) < 0)
        ++next;
    if (next == ids.size())
        return done(true);
    const int tabId = ids[next];
    m_tabWidget->setCurrentIndex(GetIndexByTabId(tabId));
    QPointer<TabsController> alive(this);
    MayClose(tabId, [alive, ids = std::move(ids), next, tabId, done](bool mayClose) {
        if (!alive || !mayClose)
            return done(false);
        alive->CloseById(tabId);
        alive->CloseEach(ids, next + 1, done);
    });
}

bool TabsController::CloseAllTabs(Answered done) {
    return AnsweredSoFar([&](Answered answer) { CloseEach(IdsFromLast(), 0, answer); }, std::move(done));
}

void TabsController::CloseOtherTabs(int index) {
    const int keep = FindIdAt(index);
    if (keep == -1)
        return;
    std::vector<int> others = IdsFromLast();
    others.erase(std::remove(others.begin(), others.end(), keep), others.end());
    CloseEach(std::move(others), 0, [](bool) {});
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
    // In flight to another window, which adopts it; this one may close meanwhile.
    if (TabPage* page = TabPage::Of(tab))
        page->setParent(nullptr);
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
    // The write under way saves what there is to save.
    if (!model || !model->HasChanges() || model->IsSaving())
        return true;
    return Ask(tabId, false, invoker, {});
}

bool TabsController::saveAsCurrentTab(Invoker::Type invoker) {
    const int tabId = getActiveTabId();
    if (tabId == -1)
        return false;
    PagesModel* model = GetPagesModel(m_tabs[tabId]);
    if (model && model->IsSaving())
        return false;
    return Ask(tabId, true, invoker, {});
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
        QPointer<TabsController> alive(this);
        CloseAllTabs([alive](bool closed) {
            if (alive && closed)
                alive->AddEmptyTab();
        });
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
