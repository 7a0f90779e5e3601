#pragma once

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Application/LookAndFeel/ILookAndFeelObserver.h>

#include <QObject>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QMenu;

namespace Zarvel::App {

// Keeps a language menu and a theme menu in step with the look-and-feel manager: one
// checkable item per code or theme, the current one checked. A pick switches the manager and
// is reported by LocaleChanged or ThemeChanged so that the owner can store it.
class LookAndFeelHandler : public QObject, public ILookAndFeelObserver {
    Q_OBJECT
public:
    // Either menu may be null. The manager must not be null.
    LookAndFeelHandler(std::shared_ptr<ILookAndFeelManager> manager, QMenu* localeMenu,
                       QMenu* themeMenu, QObject* parent = nullptr);
    ~LookAndFeelHandler() override;

    // Fill the menus; nothing is checked here.
    void SetLocaleList(const std::list<std::string>& locales);
    void SetThemeList(const std::list<std::string>& themes);
    // Clear the old menu and refill both.
    void SetLocaleMenu(QMenu* menu);
    void SetThemeMenu(QMenu* menu);
    void Refresh();
    // Check the item without calling the manager or signalling.
    void SelectLocale(const std::string& locale);
    void SelectTheme(const std::string& theme);

    void OnLocaleChanged(const std::string& locale) override;
    void OnThemeChanged(const std::string& theme) override;

signals:
    void LocaleChanged(const std::string& locale);
    void ThemeChanged(const std::string& theme);

private slots:
    void OnInnerLocaleChanged(QAction* action);
    void OnInnerThemeChanged(QAction* action);
    void Retranslate();

private:
    using Actions = std::map<std::string, QAction*>;
    using TitleRule = std::function<QString(const std::string&)>;

    void FillLocaleMenu();
    void FillThemeMenu();
    static void FillMenu(QMenu* menu, const std::list<std::string>& entries, QActionGroup* group,
                         Actions& actions, const TitleRule& title);
    static void CheckEntry(const std::string& entry, const Actions& actions);
    static void Retitle(const Actions& actions, const TitleRule& title);
    QString LocaleTitle(const std::string& locale) const;
    QString ThemeTitle(const std::string& theme) const;

    std::shared_ptr<ILookAndFeelManager> m_manager;

    QMenu* m_localeMenu;
    QActionGroup* m_localeGroup = nullptr;
    std::list<std::string> m_localeList;
    Actions m_localeActions;
    std::string m_currentLocale;

    QMenu* m_themeMenu;
    QActionGroup* m_themeGroup = nullptr;
    std::list<std::string> m_themeList;
    Actions m_themeActions;
    std::string m_currentTheme;
};

}  // namespace Zarvel::App
