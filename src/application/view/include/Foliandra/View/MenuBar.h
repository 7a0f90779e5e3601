#pragma once

#include <QMenuBar>
#include <QVariantMap>

#include <memory>

namespace Zarvel::App {
class ICustomizationManager;
class ILookAndFeelManager;
}  // namespace Zarvel::App

namespace Zarvel::PDF {
class FilesModel;
class ModelController;
namespace Settings {
class SettingsController;
}
namespace Statistics {
class StatisticsController;
}
namespace Util {
class ShortcutProvider;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::UI {

class ApplicationWindow;
class TabPagesModel;

// The menu bar of a main window. Every item emits a request; the window does the work. The
// bar enables and checks its items when a menu opens or a key is pressed, and gives the window
// the keys of its items.
class MenuBar : public QMenuBar {
    Q_OBJECT
public:
    // The window is asked for its active document; the parent widget receives the keys.
    MenuBar(ApplicationWindow* window, std::shared_ptr<ModelController> modelController,
            std::shared_ptr<Settings::SettingsController> settingsController,
            std::shared_ptr<Statistics::StatisticsController> statisticsController,
            std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel,
            std::shared_ptr<const App::ICustomizationManager> customization, const FilesModel* recentFiles,
            TabPagesModel* tabPagesModel, std::shared_ptr<Util::ShortcutProvider> shortcutProvider,
            QWidget* parent);
    ~MenuBar() override;

signals:
    void OpenRecentFileRequest(QVariantMap openingInfo);
    void LocaleChanged(int localeIndex);
    void CreateNewFileRequested(bool fromShortcut = false);
    void OpenFileRequested();
    void NewTabRequested(bool fromShortcut = false);
    void OpenNewWindowRequested();
    void OpenCurrentTabIntoNewWindowRequested();
    void MergeWindowRequested();
    void ConvertWindowRequested();
    void SaveRequested(bool fromShortcut = false);
    void SaveAsRequested(bool fromShortcut = false);
    void SendDocumentByEmailRequested();
    void ShowDocumentPropertiesRequested(bool fromShortcut = false);
    void PrintDocumentRequested(bool fromShortcut = false);
    // The print key while the print item is disabled (no document, or one that forbids printing).
    void PrintRefused();
    void OpenSearchModeRequested(bool fromShortcut = false);
    void ExitRequested();
    void UndoRequested();
    void RedoRequested();
    void EditModeRequested(bool checked);
    void AddTextModeRequested(bool checked);
    void AddImageRequested();
    void AddSignatureRequested();
    void CopyRequested();
    void PasteRequested();
    void CopyPageRequested();
    void PastePageRequested();
    void DeletePagesRequested();
    void RotatePageLeftRequested();
    void RotatePageRightRequested();
    void RotatePage180Requested();
    void ExtractPageRequested();
    void SavePageAsImageRequested();
    void ShowPreviewRequested(bool checked);
    void ManagePagesRequested(bool checked);
    void ActualSizeRequested();
    void FitToWidthRequested();
    void FitToHeightRequested();
    void FullScreenRequested(bool fromShortcut = false);
    void ZoomInRequested(bool fromShortcut = false);
    void ZoomOutRequested(bool fromShortcut = false);
    void NextTabRequested();
    void PreviousTabRequested();
    void CloseCurrentTabRequested();
    void CloseAllTabsRequested();
    void CloseOtherTabsRequested();
    void MinimizeWindowRequested();
    void MaximizeWindowRequested();
    void DoNotCheckForUpdatesRequested(bool checked);
    void UseStatisticsRequested(bool checked);
    void OpenGettingStartedRequested();
    void HelpUrlRequested(bool fromShortcut = false);
    void ShortcutWindowRequested();
    void ContactSupportRequested();
    void CheckForUpdatesRequested();
    void PrivacyUrlRequested();
    void ReloadStyleSheetRequested(bool fromShortcut = false);
    void ShowAboutDialogRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void UpdateRecentFilesSubMenu();

    class Impl;
    Impl* d;
};

}  // namespace Zarvel::PDF::UI
