#pragma once

#include <QDialog>
#include <QString>

#include <chrono>
#include <memory>

class QLabel;
class QPushButton;

namespace Zarvel::App {

class ICustomizationManager;
class ILinksManager;
class ILookAndFeelManager;

// The modal "about" window: product name, a status line, the product's web link and a close
// button.
class AboutBoxDialog : public QDialog {
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // A default time point shows no date. Returns when the window is closed.
    static void ShowAbout(const QString& productName, const QString& statusText, const QString& url,
                          TimePoint date, const std::shared_ptr<ICustomizationManager>& customization,
                          const std::shared_ptr<ILinksManager>& links,
                          const std::shared_ptr<ILookAndFeelManager>& lookAndFeel, QWidget* parent);

    AboutBoxDialog(const QString& productName, const QString& statusText, const QString& url,
                   TimePoint date, QWidget* parent = nullptr);
    ~AboutBoxDialog() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();

    QString url_;
    TimePoint date_;
    QLabel* name_;
    QLabel* status_;
    QLabel* dateLabel_;
    QLabel* link_;
    QPushButton* close_;
};

}  // namespace Zarvel::App
