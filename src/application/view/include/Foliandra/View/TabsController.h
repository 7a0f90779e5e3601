#pragma once

#include <Foliandra/View/Invoker.h>
#include <Foliandra/View/TabData.h>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QQmlComponent;
class QQmlContext;
class QQmlEngine;

namespace Zarvel::PDF {
class ISaveStrategy;
class PagesModel;
namespace Util {
class ShortcutProvider;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::UI {

class ApplicationWindow;
class TabPagesModel;
class TabWidget;

// The tabs of one main window: one record per tab, each showing a tab page (its QQuickWidget,
// QML context and state), which the controller owns and moves between the tab widget and the
// one slot where a start page waits for the next tab. It opens, closes (asking before changed
// documents are lost), saves, hands tabs to other windows and adopts theirs. Its pages go with
// it, by the road a closed tab takes.
class TabsController : public QObject {
    Q_OBJECT
public:
    TabsController(QQmlEngine* engine, const std::shared_ptr<ISaveStrategy>& saveStrategy,
                   const std::shared_ptr<Util::ShortcutProvider>& shortcutProvider,
                   QPointer<TabPagesModel> tabPagesModel, ApplicationWindow* window, QObject* parent = nullptr);
    ~TabsController() override;

    // Starts compiling the tab pages' QML on the engine's loading thread, while the caller does
    // other work; the first tab of a window made meanwhile finds it ready. Keep the component
    // until that tab is made.
    static std::unique_ptr<QQmlComponent> LoadPagesAhead(QQmlEngine* engine);

    Q_INVOKABLE bool saveCurrentTab(Zarvel::PDF::Invoker::Type invoker);
    Q_INVOKABLE bool saveAsCurrentTab(Zarvel::PDF::Invoker::Type invoker);
    // -1 when there is no current tab.
    Q_INVOKABLE int getActiveTabId() const;
    Q_INVOKABLE int getTabsCount() const;

    // A start-page tab at the end, made current.
    void AddEmptyTab();
    // A tab for the document (null: the start page) at the end, made current.
    void AddTab(PagesModel* model);
    // Adopts a tab that another controller gave up with TakeTab.
    void AppendWidget(TabData tabData);
    // A new tab for the document in place of the current one.
    void ReplaceCurrentTab(PagesModel* model);
    // The document's tab shows the model instead (its file read again), in the same place and
    // made current; false when no tab shows the document.
    bool ReplaceTabDocument(int documentId, PagesModel* model);
    // Closes without asking.
    void CloseTab(int index);
    // The answer of a question that may wait for a save: true when the tabs may go (or went).
    using Answered = std::function<void(bool)>;
    // Ask before a changed document is lost; a tab whose document is saved closes once the file
    // is written. `done` answers once (now, or when the write answers): false when the user
    // cancelled or a save failed. Returns false when that was answered at once.
    bool CloseCurrentTab(Answered done = {});
    bool CloseAllTabs(Answered done = {});
    void CloseOtherTabs(int index);
    // Closes the document's tab without asking; a start-page tab replaces the last one.
    void CloseTabWithDocument(int documentId);
    // The document's tab names the file at the path (after Save As).
    void RenameDocumentTab(int documentId, const QString& path);
    // Removes the tab and returns its record; the page lives on.
    TabData TakeTab(int tabId);
    void SetActiveTab(int tabId);
    void SelectNextTab();
    void SelectPreviousTab();
    void SwitchToUnsavedDocumentTab();

    int GetDocumentId(int tabId) const;
    int GetActiveDocumentId() const;
    QSet<int> GetOpenedDocumentIds() const;
    int GetTabIdByIndex(int index) const;
    int GetIndexByTabId(int tabId) const;
    QString GetTabTitle(int tabId) const;
    bool TabHasDocument(int tabId) const;
    bool CurrentTabHasDocument() const;
    int FindTabIdByPath(const QString& path) const;
    QPointer<TabWidget> GetTabWidget() const;
    void ShowTabContextMenu(int index, QPoint globalPosition);

signals:
    void TabExtracted(Zarvel::PDF::UI::TabData tabData);
    void TabWithDocumentClosed(int documentId);
    void OpenedDocumentIdsChanged();
    void OpenTabFromContextMenuRequested(Zarvel::PDF::UI::TabData tabData);
    void CurrentTabChanged(int tabId);

private:
    TabData CreateTab(PagesModel* model);
    void SetTabContext(QQmlContext* context);
    void Place(int tabId, TabData tabData);
    void OnCurrentChanged();
    void OnCloseRequested(int index);
    void OnTabHasLeft(int index);
    void OnTabShuffled(int from, int to);
    // The tab at the position, by id; -1 when none.
    int FindIdAt(int index) const;
    // Asks before the tab's changed document is lost; `done` answers true when it may close.
    void MayClose(int tabId, const Answered& done);
    // Asks the save questions of the tab's document with its tab current; `done` answers false
    // when cancelled or the save failed. Returns false when that was answered at once.
    bool Ask(int tabId, bool saveAs, Invoker::Type invoker, Answered done);
    // Closes the tabs of the ids from `next` on, asking as they come; stops at the first kept.
    void CloseEach(std::vector<int> ids, size_t next, const Answered& done);
    // A question about a document is open, and its tab is still there.
    bool QuestionInFront() const;
    void CloseById(int tabId);
    // Tab ids from the last position to the first.
    std::vector<int> IdsFromLast() const;
    void RemoveRecord(int tabId);
    // A new tab for the model in place of the tab, made current.
    void ReplaceTab(int tabId, PagesModel* model);
    // Keeps a start page that leaves its tab for the next tab without a document; false when
    // the page shows a document or one is kept already.
    bool KeepStartPage(const TabData& tab);

    QQmlEngine* m_engine;
    QPointer<TabWidget> m_tabWidget;
    int m_nextTabId = 0;
    std::unordered_map<int, TabData> m_tabs;
    // Building a start page takes long enough to hold the window: one is made per window.
    TabData m_keptStartPage;
    // The tab whose document a save question is about, -1 when none is open.
    int m_questionTabId = -1;
    std::shared_ptr<ISaveStrategy> m_saveStrategy;
    QPointer<TabPagesModel> m_tabPagesModel;
    ApplicationWindow* m_window;
};

}  // namespace Zarvel::PDF::UI
