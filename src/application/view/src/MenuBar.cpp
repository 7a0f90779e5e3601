/*
 * Builds the menu bar from one static table and ties its items, keys and languages to the bar's
 * request signals. Setup creates the menus and files them by object name; later passes walk the
 * same table to connect signals and set texts, and other code finds an item by that name. A click
 * goes from the action straight to a signal, while a key goes through a handler that first
 * refreshes the item states and then picks an enabled item. The constructor sets the order: menus
 * and bindings come first, customization last.
 */
#include "MenuBarImpl.h"

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Application/LookAndFeel/LookAndFeelManager.h>
#include <Customization/ICustomizationManager.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Utils/ShortcutProvider.h>
#include <Foliandra/View/TabPagesModel.h>

#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

#include <glog/logging.h>

#include <functional>
#include <variant>

namespace Zarvel::PDF::UI {

namespace {

// Caps the model rows that are read, not the entries shown: a row without a name still uses up one
// of the twelve.
constexpr int kMaxRecentFiles = 12;

using BoolSignal = void (MenuBar::*)(bool);
using PlainSignal = void (MenuBar::*)();

// Decides what SetupMenus creates for a table row: an action (Item, Checkable), a separator line,
// or an empty menu that other code fills at run time.
enum class Row { Item, Checkable, Separator, Submenu };

// One row of a menu. The name is the key under which the action or submenu is filed, so a repeated
// name on an action row means the same action shown again, not a second one.
struct ItemEntry {
    const char* name;
    // Source text, kept untranslated so that Retranslate can look it up again whenever the
    // language changes.
    const char* text;
    Row row;
    // The held alternative chooses the connection in ConnectMenus. Empty means nothing is
    // connected, as for separators, submenus and the second appearance of a shared item.
    std::variant<std::monostate, BoolSignal, PlainSignal> signal;
};

// One top-level menu with its rows. Its name must also be a key of the table in OnMenuAboutToShow,
// which looks it up without a default.
struct MenuEntry {
    const char* name;
    const char* title;  // null: no title
    // False keeps the menu off the bar, as for tabMenu and windowMacMenu; it is still created,
    // connected, translated and updated like the others.
    bool placed;
    std::vector<ItemEntry> items;
};

// Has neither name nor text, so passes over the rows must test for a separator, or for a null
// name, before they look anything up.
const ItemEntry kSeparator{nullptr, nullptr, Row::Separator, {}};

// The menus in the order they are built and connected; items in menu order.
const std::vector<MenuEntry>& Menus() {
    using M = MenuBar;
    // Built once, on the first call, and then shared by setup, connection and translation, so a
    // new row is picked up by all three. An item whose state varies also needs a line in the
    // matching update method, and one with a key needs an entry in kBindings.
    static const std::vector<MenuEntry> menus = {
        {"fileMenu", QT_TRANSLATE_NOOP("MenuBar", "File"), true,
         {
             {"newFileMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Create new file"), Row::Item, BoolSignal(&M::CreateNewFileRequested)},
             {"openFileMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Open file"), Row::Item, PlainSignal(&M::OpenFileRequested)},
             {"recentFilesMenu", QT_TRANSLATE_NOOP("MenuBar", "Recent Files"), Row::Submenu, {}},
             {"newTabMenuItem", QT_TRANSLATE_NOOP("MenuBar", "New Tab"), Row::Item, BoolSignal(&M::NewTabRequested)},
             {"newWindowItemFileMenu", QT_TRANSLATE_NOOP("MenuBar", "New Window"), Row::Item, PlainSignal(&M::OpenNewWindowRequested)},
             {"openFileIntoNewWindowFileMenu", QT_TRANSLATE_NOOP("MenuBar", "Open file into new window"), Row::Item, PlainSignal(&M::OpenCurrentTabIntoNewWindowRequested)},
             kSeparator,
             {"mergeFilesMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Merge Files"), Row::Item, PlainSignal(&M::MergeWindowRequested)},
             {"convertFilesMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Convert Files"), Row::Item, PlainSignal(&M::ConvertWindowRequested)},
             kSeparator,
             {"saveMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Save"), Row::Item, BoolSignal(&M::SaveRequested)},
             {"saveAsMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Save as"), Row::Item, BoolSignal(&M::SaveAsRequested)},
             {"saveAndSaveAsMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Save as"), Row::Item, BoolSignal(&M::SaveAsRequested)},
             kSeparator,
             {"sendFileByEmailMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Send file by email"), Row::Item, PlainSignal(&M::SendDocumentByEmailRequested)},
             kSeparator,
             {"showDocumentProperties", QT_TRANSLATE_NOOP("MenuBar", "Document properties"), Row::Item, BoolSignal(&M::ShowDocumentPropertiesRequested)},
             kSeparator,
             {"printMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Print"), Row::Item, BoolSignal(&M::PrintDocumentRequested)},
             kSeparator,
             {"openSearchMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Search..."), Row::Item, BoolSignal(&M::OpenSearchModeRequested)},
             kSeparator,
             {"exitMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Exit"), Row::Item, PlainSignal(&M::ExitRequested)},
         }},
        {"editMenu", QT_TRANSLATE_NOOP("MenuBar", "EditMenu"), true,
         {
             {"undoMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Undo"), Row::Item, PlainSignal(&M::UndoRequested)},
             {"redoMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Redo"), Row::Item, PlainSignal(&M::RedoRequested)},
             kSeparator,
             {"editTextMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Edit Text"), Row::Checkable, BoolSignal(&M::EditModeRequested)},
             {"addTextMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Text"), Row::Checkable, BoolSignal(&M::AddTextModeRequested)},
             {"addImageMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Image"), Row::Item, PlainSignal(&M::AddImageRequested)},
             {"addSignatureMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Signature"), Row::Item, PlainSignal(&M::AddSignatureRequested)},
             kSeparator,
             {"searchEditMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Search..."), Row::Item, BoolSignal(&M::OpenSearchModeRequested)},
         }},
        // The same "Signature" item as the Edit menu's.
        {"signatureMenu", QT_TRANSLATE_NOOP("MenuBar", "SignatureMenu"), true,
         {{"addSignatureMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Signature"), Row::Item, {}}}},
        {"manageMenu", QT_TRANSLATE_NOOP("MenuBar", "Manage pages"), true,
         {
             {"copyMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Copy"), Row::Item, PlainSignal(&M::CopyPageRequested)},
             {"pasteMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Paste"), Row::Item, PlainSignal(&M::PastePageRequested)},
             {"deleteMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Delete"), Row::Item, PlainSignal(&M::DeletePagesRequested)},
             kSeparator,
             {"rotateLeftMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Rotate Left"), Row::Item, PlainSignal(&M::RotatePageLeftRequested)},
             {"rotateRightMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Rotate Right"), Row::Item, PlainSignal(&M::RotatePageRightRequested)},
             {"rotate180MenuItem", QT_TRANSLATE_NOOP("MenuBar", "Rotate 180°"), Row::Item, PlainSignal(&M::RotatePage180Requested)},
             kSeparator,
             {"extractMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Extract"), Row::Item, PlainSignal(&M::ExtractPageRequested)},
             {"saveAsImageMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Save as image"), Row::Item, PlainSignal(&M::SavePageAsImageRequested)},
         }},
        {"viewMenu", QT_TRANSLATE_NOOP("MenuBar", "View"), true,
         {
             {"withPreviewMenuItem", QT_TRANSLATE_NOOP("MenuBar", "With Preview"), Row::Checkable, BoolSignal(&M::ShowPreviewRequested)},
             {"thumbnailsMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Thumbnails"), Row::Checkable, BoolSignal(&M::ManagePagesRequested)},
             kSeparator,
             {"actualSizeMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Actual size"), Row::Checkable, PlainSignal(&M::ActualSizeRequested)},
             {"fitToWidthMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Fit to width"), Row::Checkable, PlainSignal(&M::FitToWidthRequested)},
             {"fitToHeightMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Fit to height"), Row::Checkable, PlainSignal(&M::FitToHeightRequested)},
             {"fullScreenMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Full screen"), Row::Item, BoolSignal(&M::FullScreenRequested)},
             {"zoomInMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Zoom in"), Row::Item, BoolSignal(&M::ZoomInRequested)},
             {"zoomOutMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Zoom out"), Row::Item, BoolSignal(&M::ZoomOutRequested)},
         }},
        {"tabMenu", nullptr, false,
         {
             {"nextTabMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Next tab"), Row::Item, PlainSignal(&M::NextTabRequested)},
             {"prevTabMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Previous tab"), Row::Item, PlainSignal(&M::PreviousTabRequested)},
             {"closeCurrentTabAction", QT_TRANSLATE_NOOP("MenuBar", "Close current Tab"), Row::Item, PlainSignal(&M::CloseCurrentTabRequested)},
             {"closeAllTabsAction", QT_TRANSLATE_NOOP("MenuBar", "Close all Tabs"), Row::Item, PlainSignal(&M::CloseAllTabsRequested)},
             {"closeOtherTabsMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Close other tabs"), Row::Item, PlainSignal(&M::CloseOtherTabsRequested)},
         }},
        {"windowMacMenu", QT_TRANSLATE_NOOP("MenuBar", "Window"), false,
         {
             {"minimizeMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Minimize"), Row::Item, PlainSignal(&M::MinimizeWindowRequested)},
             {"maximizeMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Maximize"), Row::Item, PlainSignal(&M::MaximizeWindowRequested)},
             {"newWindowMacMenuItem", QT_TRANSLATE_NOOP("MenuBar", "New Window"), Row::Item, PlainSignal(&M::OpenNewWindowRequested)},
             {"openFileIntoNewWindowMacMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Open file into new window"), Row::Item, PlainSignal(&M::OpenCurrentTabIntoNewWindowRequested)},
         }},
        {"settingsMenu", QT_TRANSLATE_NOOP("MenuBar", "Setting"), true,
         {
             {"languageWinMenu", QT_TRANSLATE_NOOP("MenuBar", "Language"), Row::Submenu, {}},
             {"doNotCheckForUpdatesMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Do not check for updates"), Row::Checkable, BoolSignal(&M::DoNotCheckForUpdatesRequested)},
             kSeparator,
             {"useStatisticsMenuItem", QT_TRANSLATE_NOOP("MenuBar", "I give consent to send anonymous usage stats to Zarvel"), Row::Checkable, BoolSignal(&M::UseStatisticsRequested)},
         }},
        {"helpMenu", QT_TRANSLATE_NOOP("MenuBar", "Help"), true,
         {
             {"gettingStartedMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Getting Started"), Row::Item, PlainSignal(&M::OpenGettingStartedRequested)},
             {"userManualMenuItem", QT_TRANSLATE_NOOP("MenuBar", "User Manual"), Row::Item, BoolSignal(&M::HelpUrlRequested)},
             {"shortcutWindow", QT_TRANSLATE_NOOP("MenuBar", "Shortcut window"), Row::Item, PlainSignal(&M::ShortcutWindowRequested)},
             {"contactSupportMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Contact Support"), Row::Item, PlainSignal(&M::ContactSupportRequested)},
             {"checkForUpdatesWinMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Check for Updates"), Row::Item, PlainSignal(&M::CheckForUpdatesRequested)},
             {"privacyPolicyMenuItem", QT_TRANSLATE_NOOP("MenuBar", "Privacy policy"), Row::Item, PlainSignal(&M::PrivacyUrlRequested)},
             kSeparator,
             {"aboutWinMenuItem", QT_TRANSLATE_NOOP("MenuBar", "About"), Row::Item, PlainSignal(&M::ShowAboutDialogRequested)},
         }},
    };
    return menus;
}

// Named apart from the table because the item sits in no menu; setup, connection and text are
// therefore done by hand for it.
const char* const kReloadStyleSheetItem = "reloadStyleSheetItem";

// Items that answer to keys, with their action ids, in binding order.
const std::pair<const char*, const char*> kBindings[] = {
    {"newFileMenuItem", "createNewFile"},   {"openFileMenuItem", "openFile"},
    {"newTabMenuItem", "newTab"},           {"saveMenuItem", "save"},
    {"saveAsMenuItem", "saveAs"},           {"saveAndSaveAsMenuItem", "saveAs"},
    {"showDocumentProperties", "metadata"}, {"printMenuItem", "print"},
    {"openSearchMenuItem", "search"},       {"editTextMenuItem", "edit"},
    {"undoMenuItem", "undo"},               {"redoMenuItem", "redo"},
    {"searchEditMenuItem", "search"},       {"copyMenuItem", "copy"},
    {"pasteMenuItem", "paste"},             {"fullScreenMenuItem", "fullscreen"},
    {"zoomInMenuItem", "zoomIn"},           {"zoomOutMenuItem", "zoomOut"},
    {"fitToWidthMenuItem", "fitToWidth"},   {"fitToHeightMenuItem", "fitToHeight"},
    {"nextTabMenuItem", "nextTab"},         {"prevTabMenuItem", "previousTab"},
    {"closeCurrentTabAction", "closeTab"},  {"closeAllTabsAction", "closeAllTabs"},
    {"userManualMenuItem", "onlineHelp"},   {kReloadStyleSheetItem, "reloadStyleSheet"},
};

// Requests made by key tell the window so (fromShortcut true); "edit" is absent on purpose:
// its item toggles.
std::function<void()> KeyRequest(MenuBar* bar, const QString& actionId) {
    using M = MenuBar;
    // The true sent with these signals is what sets a key apart from a click. QAction::triggered
    // passes its checked flag, which is false for an uncheckable item, so Save arrives as
    // SaveRequested(false) from the menu and as SaveRequested(true) from its key.
    static const std::map<QString, BoolSignal> withOrigin = {
        {"createNewFile", &M::CreateNewFileRequested}, {"newTab", &M::NewTabRequested},
        {"save", &M::SaveRequested},                   {"saveAs", &M::SaveAsRequested},
        {"metadata", &M::ShowDocumentPropertiesRequested}, {"print", &M::PrintDocumentRequested},
        {"search", &M::OpenSearchModeRequested},       {"fullscreen", &M::FullScreenRequested},
        {"zoomIn", &M::ZoomInRequested},               {"zoomOut", &M::ZoomOutRequested},
        {"onlineHelp", &M::HelpUrlRequested},          {"reloadStyleSheet", &M::ReloadStyleSheetRequested},
    };
    // These signals carry no origin. Fit to width and fit to height belong to checkable items, but
    // a key emits the signal without toggling them; their ticks follow the zoom mode at the next
    // state update.
    static const std::map<QString, PlainSignal> plain = {
        {"openFile", &M::OpenFileRequested},   {"undo", &M::UndoRequested},
        {"redo", &M::RedoRequested},           {"copy", &M::CopyPageRequested},
        {"paste", &M::PastePageRequested},     {"nextTab", &M::NextTabRequested},
        {"previousTab", &M::PreviousTabRequested}, {"closeTab", &M::CloseCurrentTabRequested},
        {"closeAllTabs", &M::CloseAllTabsRequested}, {"fitToWidth", &M::FitToWidthRequested},
        {"fitToHeight", &M::FitToHeightRequested},
    };
    if (const auto it = withOrigin.find(actionId); it != withOrigin.end())
        return [bar, signal = it->second] { (bar->*signal)(true); };
    if (const auto it = plain.find(actionId); it != plain.end())
        return [bar, signal = it->second] { (bar->*signal)(); };
    // An empty function tells the caller to trigger the menu item itself. For "edit" this toggles
    // the item and sends its new checked state, which a fixed true could not express.
    return {};
}

// Falls back to the code itself, so a locale without a display name still gets a readable menu
// entry.
QString FindLanguageName(const std::string& code) {
    const auto it = App::LanguageDisplayNames.find(code);
    return QString::fromStdString(it == App::LanguageDisplayNames.end() ? code : it->second);
}

// Catches key presses that reach the window itself and fires the matching shortcut.
class ShortcutListener : public QObject {
public:
    // Keeps its own copy of the map, since the one in BuildShortcuts is local. The shortcuts stay
    // owned by the target widget, which is this object's parent too.
    ShortcutListener(std::map<QKeySequence, QShortcut*> shortcuts, QObject* parent)
        : QObject(parent), m_shortcuts(std::move(shortcuts)) {}
    ~ShortcutListener() override = default;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        int key = keyEvent->key();
        // A modifier pressed alone is not a complete key, and an unknown key cannot be looked up;
        // both are passed on to the widget.
        if (key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta ||
            key == Qt::Key_Alt)
            return false;
        // Keypad and group-switch modifiers are dropped: a keypad key matches its plain key.
        key |= int(keyEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                            Qt::MetaModifier));
        // The lookup uses one key with its modifiers, so a sequence of several strokes does not
        // match here. Ctrl with the keypad plus arrives as Key_Plus with the control and keypad
        // modifiers; without the keypad bit it equals the sequence for Ctrl and plus.
        const auto it = m_shortcuts.find(QKeySequence(key));
        if (it == m_shortcuts.end())
            return false;
        // Emitting the shortcut's own signal runs the same handlers as a normal activation,
        // including the fallbacks added in BuildShortcuts. Returning true then stops the event, so
        // the widget does not handle the key a second time.
        emit it->second->activated();
        return true;
    }

private:
    std::map<QKeySequence, QShortcut*> m_shortcuts;
};

}  // namespace

// Runs while the bar's own d pointer is still unset, so nothing called from here may use a MenuBar
// method that goes through d. The shared pointer parameters have the same names as the members and
// are already moved from in the body, hence the this-> on shortcutProvider.
MenuBar::Impl::Impl(MenuBar* bar, ApplicationWindow* window, std::shared_ptr<ModelController> modelController,
                    std::shared_ptr<Settings::SettingsController> settingsController,
                    std::shared_ptr<Statistics::StatisticsController> statisticsController,
                    std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel,
                    std::shared_ptr<const App::ICustomizationManager> customization, const FilesModel* recentFiles,
                    TabPagesModel* tabPagesModel, std::shared_ptr<Util::ShortcutProvider> shortcutProvider)
    : bar(bar),
      window(window),
      modelController(std::move(modelController)),
      settingsController(std::move(settingsController)),
      statisticsController(std::move(statisticsController)),
      lookAndFeel(std::move(lookAndFeel)),
      customization(std::move(customization)),
      recentFiles(recentFiles),
      tabPagesModel(tabPagesModel),
      shortcutProvider(std::move(shortcutProvider)) {
    // Must come before the binding loop, which looks up each bound item by name; the lookup uses
    // map::at and throws for an item that does not exist yet.
    SetupMenus();
    for (const auto& [item, actionId] : kBindings) {
        QAction* action = form.Item(item);
        // Stored even without a shortcut provider. The order of kBindings is kept, and it later
        // decides which of two items on one key is asked first.
        bindings.push_back({action, actionId});
        // The menus show the keys; the window's own shortcuts act on them (an item's key is
        // live only while the item's menu has the focus, which a popup never takes).
        if (this->shortcutProvider) {
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcuts(this->shortcutProvider->GetKeySequences(actionId));
        }
    }
}

// Creates the objects without texts or connections. The first pass makes and files every menu and
// item; the last one puts the placed menus on the bar in table order.
void MenuBar::Impl::SetupMenus() {
    for (const MenuEntry& menuEntry : Menus()) {
        auto* menu = new QMenu(bar);
        menu->setObjectName(menuEntry.name);
        form.menus[menuEntry.name] = menu;
        for (const ItemEntry& item : menuEntry.items) {
            if (item.row == Row::Separator) {
                menu->addSeparator();
            } else if (item.row == Row::Submenu) {
                // Left empty here: FillLanguageMenu and UpdateRecentFilesSubMenu find it by name
                // and add its entries.
                auto* submenu = new QMenu(menu);
                submenu->setObjectName(item.name);
                form.menus[item.name] = submenu;
                menu->addMenu(submenu);
            } else if (const auto existing = form.items.find(item.name); existing != form.items.end()) {
                // Adds the action that already exists, so both menus share one enabled state and
                // one connection. This is how "Signature" appears in the Edit and the signature
                // menu.
                menu->addAction(existing->second);
            } else {
                auto* action = new QAction(menu);
                action->setObjectName(item.name);
                // Only a checkable action flips its state when clicked and hands the new state to
                // its signal.
                action->setCheckable(item.row == Row::Checkable);
                form.items[item.name] = action;
                menu->addAction(action);
            }
        }
    }
    // Only its key reaches it.
    auto* reload = new QAction(form.Menu("helpMenu"));
    reload->setObjectName(kReloadStyleSheetItem);
    form.items[kReloadStyleSheetItem] = reload;

    form.languagesGroup = new QActionGroup(bar);
    form.languagesGroup->setObjectName("languagesGroup");
    // Checking one language unchecks the one that was checked before.
    form.languagesGroup->setExclusive(true);

    for (const MenuEntry& menuEntry : Menus()) {
        if (menuEntry.placed)
            bar->addMenu(form.Menu(menuEntry.name));
    }
}

// Meant to run once: a second run would connect everything again, and each click would then send
// its request twice.
void MenuBar::Impl::ConnectMenus() {
    for (const MenuEntry& menuEntry : Menus()) {
        const QString name = menuEntry.name;
        // Only the top-level menus are connected. The submenus have no entry in OnMenuAboutToShow,
        // so connecting them too would make its lookup throw.
        connect(form.Menu(name), &QMenu::aboutToShow, this, [this, name] { OnMenuAboutToShow(name); });
        for (const ItemEntry& item : menuEntry.items) {
            // Null for separators and submenus. Their rows hold no signal, so neither branch below
            // uses the null pointer.
            QAction* action = item.name && form.items.count(item.name) ? form.Item(item.name) : nullptr;
            // The action's checked flag becomes the signal's argument: the new state for a
            // checkable item, false for a plain one. The signature menu's row holds no signal
            // because its action is already connected through the Edit menu; a second connection
            // would send AddSignatureRequested twice per click.
            if (const auto* signal = std::get_if<BoolSignal>(&item.signal))
                connect(action, &QAction::triggered, bar, *signal);
            else if (const auto* plainSignal = std::get_if<PlainSignal>(&item.signal))
                connect(action, &QAction::triggered, bar, *plainSignal);
        }
    }
    connect(form.Item(kReloadStyleSheetItem), &QAction::triggered, bar, &MenuBar::ReloadStyleSheetRequested);
}

// Runs at construction and again at each language change, so it only replaces texts and adds no
// objects or connections.
void MenuBar::Impl::Retranslate() {
    for (const MenuEntry& menuEntry : Menus()) {
        // A menu with a null title, such as tabMenu, is left untitled.
        if (menuEntry.title)
            form.Menu(menuEntry.name)->setTitle(QCoreApplication::translate("MenuBar", menuEntry.title));
        for (const ItemEntry& item : menuEntry.items) {
            // Separators have no text and must not reach translate with a null source; they get an
            // empty string that is then not used.
            const QString text = item.text ? QCoreApplication::translate("MenuBar", item.text) : QString();
            if (item.row == Row::Submenu)
                form.Menu(item.name)->setTitle(text);
            else if (item.row != Row::Separator)
                form.Item(item.name)->setText(text);
        }
    }
    form.Item(kReloadStyleSheetItem)->setText("Reload Style Sheet");
}

// Appends without clearing, so a second call would list every language twice. The order of the
// entries must stay that of GetLocales, because both LocaleChanged and UpdateSettingsMenu identify
// a language by its position.
void MenuBar::Impl::FillLanguageMenu() {
    if (!lookAndFeel)
        return;
    const std::string& current = lookAndFeel->GetCurrentLocale();
    int index = 0;
    for (const std::string& code : lookAndFeel->GetLocales()) {
        const QByteArray name = FindLanguageName(code).toUtf8();
        // The display name itself is the source text of the translation; without a translation Qt
        // returns it unchanged. The byte array has to outlive the call because translate takes a
        // plain character pointer.
        auto* item = form.Menu("languageWinMenu")->addAction(QCoreApplication::translate("MenuBar", name.constData()));
        // Must precede setChecked, which has no effect on an action that is not checkable.
        item->setCheckable(true);
        form.languagesGroup->addAction(item);
        item->setChecked(code == current);
        // The index is captured by value, so each entry keeps its own position: the third locale
        // emits LocaleChanged(2).
        connect(item, &QAction::triggered, bar, [bar = bar, index] { emit bar->LocaleChanged(index); });
        ++index;
    }
}

void MenuBar::Impl::UpdateRecentFilesSubMenu() {
    QMenu* menu = form.Menu("recentFilesMenu");
    // Also deletes the old entries, which belong to this menu, and their connections go with them.
    // Without this each refresh would add to the previous list.
    menu->clear();
    // Tested after the clear, so that the entries vanish when the model is absent or has been
    // destroyed; the QPointer is null in both cases.
    if (!recentFiles)
        return;
    // With 20 recent files 12 rows are read, with 3 all three, and with none the submenu stays
    // empty.
    const int rows = std::min(recentFiles->rowCount(), kMaxRecentFiles);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = recentFiles->index(row);
        const QVariant name = recentFiles->data(index, FilesModel::Name);
        if (name.isNull())
            continue;
        // Captured by value in the handler, so an entry opens the file it was made for even if the
        // model's rows have moved since.
        const QVariant url = recentFiles->data(index, FilesModel::Url);
        auto* item = menu->addAction(name.toString());
        connect(item, &QAction::triggered, bar, [bar = bar, url] {
            VLOG(30) << "Zarvel::PDF::UI::MenuBar::UpdateRecentFilesSubMenu: Attempt to open file with url: "
                     << url.toString().toStdString() << " from: RECENT (menu)";
            emit bar->OpenRecentFileRequest({{"url", url}, {"method", "RECENT"}});
        });
    }
}

// Needs a shortcut provider, which the caller checks. Bindings are first grouped by key, then each
// key gets one shortcut on the target, and last come the fallbacks and the key listener, which
// both rely on the finished shortcut map.
void MenuBar::Impl::BuildShortcuts(QWidget* target) {
    // Keeps binding order within each key. The keys of "search" thus list openSearchMenuItem
    // before searchEditMenuItem, and those of "saveAs" list saveAsMenuItem before
    // saveAndSaveAsMenuItem.
    std::map<QKeySequence, std::vector<Binding>> keys;
    for (const Binding& binding : bindings) {
        for (const QKeySequence& key : shortcutProvider->GetKeySequences(binding.actionId)) {
            // A standard key may have no binding on this platform.
            if (!key.isEmpty())
                keys[key].push_back(binding);
        }
    }
    std::map<QKeySequence, QShortcut*> shortcuts;
    for (const auto& [key, items] : keys) {
        // One shortcut per distinct key. Two on the same key and widget would be ambiguous to Qt,
        // which then emits activatedAmbiguously instead of activated, and neither handler would
        // run.
        auto* shortcut = new QShortcut(key, target);
        // Makes the key work while the target or any widget inside it has the focus.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Only the first enabled item acts, so a key bound to two items asks once.
        connect(shortcut, &QShortcut::activated, bar, [this, items = items] {
            // Item states are otherwise refreshed when a menu opens, so at a key press they may be
            // out of date; the isEnabled test below depends on fresh ones.
            UpdateMenus();
            for (const Binding& binding : items) {
                if (!binding.item->isEnabled())
                    continue;
                // Most actions have a direct request that reports the key as its origin; the
                // others go through the item, as a click would.
                if (const auto request = KeyRequest(bar, binding.actionId))
                    request();
                else
                    binding.item->activate(QAction::Trigger);
                // Ends the search after one request. If no item is enabled the loop runs out and
                // this handler does nothing, which leaves the key to a fallback, if it has one.
                return;
            }
        });
        shortcuts[key] = shortcut;
    }
    // Adds a second handler to an existing shortcut, which sends the signal only when no item on
    // that key is enabled. Qt calls handlers in connection order, so it runs after the main one.
    const auto fallback = [&](const char* actionId, PlainSignal signal) {
        for (const QKeySequence& key : shortcutProvider->GetKeySequences(actionId)) {
            const auto it = shortcuts.find(key);
            // An empty key sequence was skipped above and has no shortcut to attach to.
            if (it == shortcuts.end())
                continue;
            // Takes a copy of the key's whole binding list, since the map is gone once the
            // function returns. Items of other actions on the same key count as well: one enabled
            // item is enough to hold the fallback back.
            connect(it->second, &QShortcut::activated, bar, [this, signal, items = keys[key]] {
                UpdateMenus();
                const bool taken = std::any_of(items.begin(), items.end(),
                                               [](const Binding& binding) { return binding.item->isEnabled(); });
                if (!taken)
                    (bar->*signal)();
            });
        }
    };
    // With no page selected the copy item is disabled, so the same key sends CopyRequested instead
    // of CopyPageRequested.
    fallback("copy", &MenuBar::CopyRequested);
    fallback("paste", &MenuBar::PasteRequested);
    // The print item is disabled without a document or when printing is protected; the key then
    // reports a refusal instead of doing nothing.
    fallback("print", &MenuBar::PrintRefused);
    // Serves presses that did not activate a shortcut but still reached the target, for example
    // after a focused child claimed the key and then ignored it.
    target->installEventFilter(new ShortcutListener(shortcuts, target));
}

// Callers set their own item states first, so a change made by the customization is not
// overwritten within the same update.
void MenuBar::Impl::UpdateControls(QObject* object) const {
    if (customization)
        customization->UpdateControls(object);
}

// The parent doubles as the target of the shortcuts, so a bar made without one has working menus
// but no keys. The models, look and feel, customization and shortcut provider may be null; the
// parts that need them are then skipped.
MenuBar::MenuBar(ApplicationWindow* window, std::shared_ptr<ModelController> modelController,
                 std::shared_ptr<Settings::SettingsController> settingsController,
                 std::shared_ptr<Statistics::StatisticsController> statisticsController,
                 std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel,
                 std::shared_ptr<const App::ICustomizationManager> customization, const FilesModel* recentFiles,
                 TabPagesModel* tabPagesModel, std::shared_ptr<Util::ShortcutProvider> shortcutProvider,
                 QWidget* parent)
    : QMenuBar(parent),
      d(new Impl(this, window, std::move(modelController), std::move(settingsController),
                 std::move(statisticsController), std::move(lookAndFeel), std::move(customization), recentFiles,
                 tabPagesModel, std::move(shortcutProvider))) {
    // Keeps the bar inside the window even on platforms that offer a shared system menu bar.
    setNativeMenuBar(false);
    if (recentFiles)
        connect(recentFiles, &FilesModel::filesQuantityChanged, this, &MenuBar::UpdateRecentFilesSubMenu);
    // Reads the provider from d, because the parameter has been moved from.
    if (parent && d->shortcutProvider)
        d->BuildShortcuts(parent);
    d->FillLanguageMenu();
    d->ConnectMenus();
    // Gives the items their first texts; until here they have none.
    d->Retranslate();
    UpdateRecentFilesSubMenu();
    // Comes last so that the customization sees the complete bar, with its texts, languages and
    // recent files.
    d->UpdateControls(this);
}

MenuBar::~MenuBar() {
    // The Impl has no QObject parent, so nothing else would delete it. The menus are children of
    // the bar and go later, with the base class.
    delete d;
}

void MenuBar::UpdateRecentFilesSubMenu() {
    d->UpdateRecentFilesSubMenu();
}

void MenuBar::changeEvent(QEvent* event) {
    // Qt sends this event when a translator is installed or removed, so the texts change without
    // rebuilding the bar.
    if (event->type() == QEvent::LanguageChange)
        d->Retranslate();
    QMenuBar::changeEvent(event);
}

}  // namespace Zarvel::PDF::UI
