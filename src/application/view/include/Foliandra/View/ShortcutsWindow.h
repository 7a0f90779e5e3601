#pragma once

#include <QDialog>

#include <memory>

namespace Zarvel::PDF::UI {

// The modal reference of the program's keyboard shortcuts: five sections of rows, each an
// action label and its key text. It changes nothing.
class ShortcutsWindow : public QDialog {
    Q_OBJECT
public:
    // A fixed size; the scroll area fills it.
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 600;

    explicit ShortcutsWindow(QWidget* parent = nullptr);
    ~ShortcutsWindow() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::UI
