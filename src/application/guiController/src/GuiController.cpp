/*
 * Serves QML with cursors, shortcut texts and fonts, and turns its requests into signals for the
 * rest of the program. It owns the MenuController and relays three of that object's signals as its
 * own, so listeners can connect to one object. Cursor calls share a flag that allows at most one
 * override cursor from this object at a time. The fonts model is filled during construction and
 * can be refilled with another provider.
 */
#include <Foliandra/GuiController/GuiController.h>

#include <Foliandra/GuiController/MenuController.h>

#include <Foundation/URLKeys.h>
#include <Customization/ILinksManager.h>
#include <FontsProvider/IFontProvider.h>

#include <glog/logging.h>

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPixmap>
#include <QQmlContext>
#include <QTransform>
#include <QUrl>

#include <map>

namespace Zarvel::PDF {
namespace {

struct CursorPicture {
    const char* file;
    bool beamHotSpot;  // y 4 px above the middle; otherwise the centre
};

// Built on the first call and then shared, so iterators from separate calls belong to the same map
// and can be compared.
const std::map<QString, CursorPicture>& Cursors() {
    static const std::map<QString, CursorPicture> cursors = {
        {"Beam", {":/res/beamCursor@2x.png", true}},
        {"Rotate", {":/res/rotateCursor@2x.png", false}},
        {"Hand", {":/res/handCursor@2x.png", false}},
        {"Drag", {":/res/dragCursor@2x.png", false}},
        {"SizeDrag", {":/res/sizeDragCursor@2x.png", false}},
    };
    return cursors;
}

}  // namespace

GuiController::GuiController(const std::shared_ptr<App::ILinksManager>& links,
                             const std::shared_ptr<App::ILookAndFeelManager>& lookAndFeel,
                             const std::shared_ptr<App::ICustomizationManager>& customization,
                             const std::shared_ptr<IFontProvider>& fontProvider, QObject* parent)
    : QObject(parent),
      links_(links),
      menuController_(std::make_shared<MenuController>(links, lookAndFeel, customization, nullptr)) {
    SetSystemFontProvider(fontProvider);
    connect(menuController_.get(), &MenuController::HandleLocaleChanged, this, &GuiController::LocaleChanged);
    connect(menuController_.get(), &MenuController::HandleOpenGettingStarted, this,
            &GuiController::OpenGettingStarted);
    connect(menuController_.get(), &MenuController::HandleCheckForUpdatesClicked, this,
            &GuiController::CheckForUpdates);
}

GuiController::~GuiController() {
    // The override cursor belongs to the whole application and would otherwise outlast this
    // object.
    restoreDefaultCursor();
}

void GuiController::AttachToQmlContext(QQmlContext* context) {
    // The context does not take ownership of these objects, so they must live as long as QML uses
    // them.
    context->setContextProperty("menuController", menuController_.get());
    context->setContextProperty("guiController", this);
    context->setContextProperty("fontsModel", &fontsModel_);
}

std::shared_ptr<MenuController> GuiController::GetMenuController() { return menuController_; }

void GuiController::SetSystemFontProvider(const std::shared_ptr<IFontProvider>& fontProvider) {
    fontProvider_ = fontProvider;
    // Cleared before the null check, so a null provider leaves the model empty rather than showing
    // old families.
    fontsModel_.Clear();
    if (!fontProvider_) {
        return;
    }
    for (const std::string& family : fontProvider_->GetFamilies()) {
        QStringList styles;
        for (const std::string& style : fontProvider_->GetStyles(family)) {
            styles.append(QString::fromStdString(style));
        }
        fontsModel_.SetFonts(QString::fromStdString(family), styles);
    }
}

void GuiController::setCustomCursor(QString name, int rotateAngle) {
    // Qt stacks override cursors, so the previous one is taken off before another is pushed. An
    // unknown name therefore ends with no custom cursor from this object.
    restoreDefaultCursor();
    const auto found = Cursors().find(name);
    if (found == Cursors().end()) {
        LOG(ERROR) << "Function GuiController::setCustomCursor take an unknown value: " << name.toStdString();
        return;
    }
    QPixmap picture(QString::fromLatin1(found->second.file));
    // Only this cursor follows the angle; the others ignore it.
    if (name == QLatin1String("SizeDrag")) {
        picture = picture.transformed(QTransform().rotate(rotateAngle), Qt::SmoothTransformation);
    }
    // Measured after the rotation, which enlarges the picture. A 32 by 32 picture turned by 45
    // degrees becomes about 45 by 45, so its middle moves from 16 to about 22.
    const int hotX = picture.width() / 2;
    const int hotY = found->second.beamHotSpot ? picture.height() / 2 - 4 : picture.height() / 2;
    QGuiApplication::setOverrideCursor(QCursor(picture, hotX, hotY));
    customCursorSet_ = true;
}

void GuiController::setCustomCursor(QString name) { setCustomCursor(std::move(name), 0); }

void GuiController::restoreDefaultCursor() {
    // Without the flag, an extra call could pop an override cursor set elsewhere in the
    // application.
    if (customCursorSet_) {
        QGuiApplication::restoreOverrideCursor();
        customCursorSet_ = false;
    }
}

bool GuiController::isCustomCursorSet() { return customCursorSet_; }

QString GuiController::getShortcutText(int key) {
    // QML passes the standard key as a plain number. The text follows the platform's own binding
    // and is empty where the platform has none.
    return QKeySequence(QKeySequence::StandardKey(key)).toString(QKeySequence::NativeText);
}

QString GuiController::getShortcutText(QString keySequence) {
    return QKeySequence(keySequence, QKeySequence::NativeText).toString(QKeySequence::NativeText);
}

void GuiController::homepageLinkActivated() {
    // Tolerant mode lets Qt mend small errors in the link, such as encoding a space as %20.
    QDesktopServices::openUrl(QUrl(links_->GetUrl(HOMEPAGE_URL), QUrl::TolerantMode));
}

void GuiController::clearRecentClicked() { emit ClearRecentClicked(); }

void GuiController::removeRecentFiles(QStringList filePaths) { emit RemoveRecentFilesRequested(filePaths); }

void GuiController::renameRecentFiles(QStringList oldFilepaths, QString newFilename) {
    emit RenameRecentFilesRequested(oldFilepaths, newFilename);
}

void GuiController::retrieveFilesListFromCloud() { emit RetrieveFilesListFromCloudRequested(); }

void GuiController::reloadStyleSheet() {}

}  // namespace Zarvel::PDF
