/*
 * Keeps a language menu and a theme menu in step with the look-and-feel manager. Lists of codes
 * become checkable actions in two action groups, and a pick in a menu goes to the manager, moves
 * the tick and is emitted as a signal. Changes made elsewhere arrive through the observer
 * callbacks and only move the tick. The current codes are remembered even without a menu, so one
 * attached later can be filled and ticked.
 */
#include <Application/LookAndFeel/LookAndFeelHandler.h>

#include <Application/LookAndFeel/LookAndFeelManager.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <stdexcept>

namespace Zarvel::App {

namespace {

std::string DataOf(const QAction* action) {
    return action->data().toString().toUtf8().toStdString();
}

}  // namespace

LookAndFeelHandler::LookAndFeelHandler(std::shared_ptr<ILookAndFeelManager> manager,
                                       QMenu* localeMenu, QMenu* themeMenu, QObject* parent)
    : QObject(parent),
      m_manager(std::move(manager)),
      m_localeMenu(localeMenu),
      m_themeMenu(themeMenu) {
    if (!m_manager) {
        throw std::logic_error("LookAndFeelHandler needs a look-and-feel manager");
    }
    // The manager is given a plain pointer, so the destructor has to take the registration back.
    m_manager->RegisterObserver(this);
    m_localeGroup = new QActionGroup(this);
    m_themeGroup = new QActionGroup(this);
    // A language pick switches the language first and then re-titles the items.
    connect(m_localeGroup, &QActionGroup::triggered, this, &LookAndFeelHandler::OnInnerLocaleChanged);
    connect(m_localeGroup, &QActionGroup::triggered, this, &LookAndFeelHandler::Retranslate);
    connect(m_themeGroup, &QActionGroup::triggered, this, &LookAndFeelHandler::OnInnerThemeChanged);
}

LookAndFeelHandler::~LookAndFeelHandler() {
    m_manager->UnregisterObserver(this);
}

// A code without a display name is shown as the code itself.
QString LookAndFeelHandler::LocaleTitle(const std::string& locale) const {
    const auto found = LanguageDisplayNames.find(locale);
    return QString::fromStdString(found != LanguageDisplayNames.end() ? found->second : locale);
}

QString LookAndFeelHandler::ThemeTitle(const std::string& theme) const {
    return QString::fromStdString(m_manager->GetLocalizedThemeName(theme));
}

void LookAndFeelHandler::FillLocaleMenu() {
    FillMenu(m_localeMenu, m_localeList, m_localeGroup, m_localeActions,
             [this](const std::string& code) { return LocaleTitle(code); });
    // Added after every fill; FillMenu has just emptied the menu, so separators do not pile up.
    if (m_localeMenu) {
        m_localeMenu->addSeparator();
    }
}

void LookAndFeelHandler::FillThemeMenu() {
    FillMenu(m_themeMenu, m_themeList, m_themeGroup, m_themeActions,
             [this](const std::string& theme) { return ThemeTitle(theme); });
}

void LookAndFeelHandler::SetLocaleList(const std::list<std::string>& locales) {
    // The new actions come up unticked. The tick returns with the next SelectLocale or Refresh.
    m_localeList = locales;
    FillLocaleMenu();
}

void LookAndFeelHandler::SetThemeList(const std::list<std::string>& themes) {
    m_themeList = themes;
    FillThemeMenu();
}

void LookAndFeelHandler::SetLocaleMenu(QMenu* menu) {
    // The entries belong to the action group, so clear() takes them out of the old menu without
    // deleting them; FillMenu disposes of them on the next fill.
    if (m_localeMenu) {
        m_localeMenu->clear();
    }
    m_localeMenu = menu;
    Refresh();
}

void LookAndFeelHandler::SetThemeMenu(QMenu* menu) {
    if (m_themeMenu) {
        m_themeMenu->clear();
    }
    m_themeMenu = menu;
    Refresh();
}

void LookAndFeelHandler::Refresh() {
    // Nothing is filled until a current language is known, so a menu set early stays empty until
    // SetLocaleList or a later Refresh.
    if (m_localeMenu && !m_currentLocale.empty()) {
        FillLocaleMenu();
        CheckEntry(m_currentLocale, m_localeActions);
    }
    if (m_themeMenu && !m_currentTheme.empty()) {
        FillThemeMenu();
        CheckEntry(m_currentTheme, m_themeActions);
    }
}

void LookAndFeelHandler::SelectLocale(const std::string& locale) {
    m_currentLocale = locale;
    if (m_localeMenu) {
        CheckEntry(m_currentLocale, m_localeActions);
    }
}

void LookAndFeelHandler::SelectTheme(const std::string& theme) {
    m_currentTheme = theme;
    if (m_themeMenu) {
        CheckEntry(m_currentTheme, m_themeActions);
    }
}

void LookAndFeelHandler::OnLocaleChanged(const std::string& locale) {
    SelectLocale(locale);
}

void LookAndFeelHandler::OnThemeChanged(const std::string& theme) {
    SelectTheme(theme);
}

void LookAndFeelHandler::OnInnerLocaleChanged(QAction* action) {
    const std::string code = DataOf(action);
    // The manager sends no notification when the language is already current, so the tick is also
    // set directly afterwards. LocaleChanged is emitted for menu picks only, not for changes that
    // come in through OnLocaleChanged.
    m_manager->SetLocale(code);
    SelectLocale(code);
    emit LocaleChanged(code);
}

void LookAndFeelHandler::OnInnerThemeChanged(QAction* action) {
    const std::string theme = DataOf(action);
    m_manager->SetTheme(theme);
    SelectTheme(theme);
    emit ThemeChanged(theme);
}

void LookAndFeelHandler::Retranslate() {
    // Theme titles depend on the language as well, so both menus are re-titled.
    Retitle(m_localeActions, [this](const std::string& code) { return LocaleTitle(code); });
    Retitle(m_themeActions, [this](const std::string& theme) { return ThemeTitle(theme); });
}

void LookAndFeelHandler::Retitle(const Actions& actions, const TitleRule& title) {
    for (const auto& entry : actions) {
        entry.second->setText(title(DataOf(entry.second)));
    }
}

void LookAndFeelHandler::FillMenu(QMenu* menu, const std::list<std::string>& entries,
                                  QActionGroup* group, Actions& actions, const TitleRule& title) {
    if (!menu || !group) {
        return;
    }
    // The map holds plain pointers to actions that are deleted below, so it is emptied first.
    actions.clear();
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
    }
    for (QAction* action : group->actions()) {
        group->removeAction(action);
        // Deletion waits for the event loop, so a refill started from an action's own signal does
        // not destroy that action while it is still running.
        action->deleteLater();
    }
    for (const std::string& entry : entries) {
        auto* action = new QAction(group);
        action->setText(title(entry));
        // The title changes with the language, so the code is kept as data; DataOf reads it back
        // for picks and re-titling.
        action->setData(QString::fromStdString(entry));
        action->setCheckable(true);
        group->addAction(action);
        menu->addAction(action);
        actions[entry] = action;
    }
}

// The group is exclusive by default, so ticking one entry clears the previous one. setChecked does
// not raise the group's triggered signal, so no pick is sent back to the manager. An unknown entry
// leaves the ticks as they are.
void LookAndFeelHandler::CheckEntry(const std::string& entry, const Actions& actions) {
    const auto found = actions.find(entry);
    if (found != actions.end() && !found->second->isChecked()) {
        found->second->setChecked(true);
    }
}

}  // namespace Zarvel::App
