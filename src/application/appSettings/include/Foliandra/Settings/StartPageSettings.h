#pragma once

#include <QObject>

namespace Zarvel::PDF::Settings {

// Which file list the start page shows (0 recent, 1 cloud) and how (0 list, 1 grid); kept for
// the run only.
class StartPageSettings : public QObject {
    Q_OBJECT
public:
    explicit StartPageSettings(QObject* parent = nullptr);
    ~StartPageSettings() override;

    Q_INVOKABLE int getFilesMode();
    Q_INVOKABLE int getFilesView();
    Q_INVOKABLE void setFilesMode(int filesMode);
    Q_INVOKABLE void setFilesView(int filesView);

private:
    int filesMode_ = 0;
    int filesView_ = 0;
};

}  // namespace Zarvel::PDF::Settings
