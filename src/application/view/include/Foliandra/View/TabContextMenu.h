#pragma once

#include <QMenu>

#include <memory>

namespace Zarvel::PDF::UI {

// The menu of a right-clicked tab. Bit 0 of the options enables "Open file into new window",
// bit 1 the three close items.
class TabContextMenu : public QMenu {
    Q_OBJECT
public:
    enum Option : unsigned { OpenInNewWindow = 1, Close = 2 };

    explicit TabContextMenu(unsigned options, QWidget* parent = nullptr);
    ~TabContextMenu() override;

signals:
    void CloseAllTabs();
    void CloseTab();
    void CloseOtherTabs();
    void OpenFileIntoNewWindow();

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};

}  // namespace Zarvel::PDF::UI
