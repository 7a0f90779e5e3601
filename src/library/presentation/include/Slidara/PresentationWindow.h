#pragma once

#include <Slidara/IViewSizeProvider.h>

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAbstractItemModel;

namespace Zarvel::PDF::Presentation::UI {

// The size of the presentation's view widget.
class SizeProvider : public IViewSizeProvider {
public:
    explicit SizeProvider(QWidget* view);
    ~SizeProvider() override;
    double GetWidth() const override;
    double GetHeight() const override;

private:
    QPointer<QWidget> view;
};

// The full-screen window: the page view with an auto-hiding toolbar over its top edge and a
// context menu. It never changes the document; it asks for rotations and reports closing.
class PresentationWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PresentationWindow(QWidget* parent = nullptr);
    ~PresentationWindow() override;

    void SetModel(QAbstractItemModel* model);
    void ResetModel();
    void SetCurrentPage(int pageIndex);
    int GetCurrentPage() const;
    std::shared_ptr<IViewSizeProvider> GetSizeProvider() const;

signals:
    void CloseRequested();
    void RotatePageLeft(int index);
    void RotatePageRight(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::Presentation::UI
