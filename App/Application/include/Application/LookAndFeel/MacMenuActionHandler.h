#pragma once

#include <QObject>

#include <functional>

class QMenuBar;
class QWidget;

namespace Zarvel::App {

// Wires the standard entries of a menu bar's application menu ("menuMacOSMenu") and window
// menu ("menuWindow"), found by object name, to window operations and shortcuts.
class MacMenuActionHandler : public QObject {
    Q_OBJECT
public:
    // The handler becomes a child of the menu bar. An empty predicate allows every window.
    MacMenuActionHandler(QMenuBar* menuBar, std::function<bool(QWidget*)> canManipulate);
    ~MacMenuActionHandler() override;

private slots:
    void onHideItself();
    void onHideOthers();
    void onMinimize();
    void onZoom();
    void onBringAllToFront();

private:
    virtual bool canManipulateWithWidget(QWidget* window);

    std::function<bool(QWidget*)> m_canManipulate;
};

}  // namespace Zarvel::App
