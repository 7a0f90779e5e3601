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

// The modal "about" window in the program's look: product name, version, a status line, the
// product's web link and a close button.
class AboutBoxDialog : public QDialog {
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // A default time point shows no date; the version is the customization's. Returns when the
    // window is closed.
    static void ShowAbout(const QString& productName, const QString& statusText, const QString& url,
                          TimePoint date, const std::shared_ptr<ICustomizationManager>& customization,
                          const std::shared_ptr<ILinksManager>& links,
                          const std::shared_ptr<ILookAndFeelManager>& lookAndFeel, QWidget* parent);

    // An empty version shows no version line.
    AboutBoxDialog(const QString& productName, const QString& version, const QString& statusText,
                   const QString& url, TimePoint date, QWidget* parent = nullptr);
    ~AboutBoxDialog() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();

    QString url_;
    QString version_;
    TimePoint date_;
    QLabel* name_;
    QLabel* versionLabel_;
    QLabel* status_;
    QLabel* dateLabel_;
    QLabel* link_;
    QPushButton* close_;
};

}  // namespace Zarvel::App
