/*
 * Runs one presentation at a time: EnterSlidara builds a model and a full-screen window for a
 * document, and CloseSlidara or the user closes that window again. The window's rotate signals go
 * straight to the model. Its CloseRequested signal leads to the one handler that has the model
 * restore the document, drops both objects and announces the page reached. A non-null window
 * pointer means that a presentation is running.
 */
#include <Slidara/PresentationController.h>

#include <Slidara/DocumentModel.h>
#include <Slidara/PresentationStatistic.h>
#include <Slidara/PresentationWindow.h>

#include "ScreenChoice.h"

#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>

namespace Zarvel::PDF::Presentation {

class PresentationController::Impl {
public:
    explicit Impl(const std::shared_ptr<IDocumentRegistry>& registry_)
        : registry(registry_), statistic(std::make_shared<PresentationStatistic>()) {}

    std::shared_ptr<IDocumentRegistry> registry;
    QPointer<UI::PresentationWindow> window;
    QPointer<DocumentModel> model;
    // -1 while no presentation runs.
    qint64 documentId = -1;
    std::shared_ptr<PresentationStatistic> statistic;
};

namespace {

// The screen of the window the user works in, where the presentation is to appear.
QScreen* StartScreen() {
    if (const QWidget* active = QApplication::activeWindow())
        return active->screen();
    return QGuiApplication::primaryScreen();
}

// The rectangles keep the order of the screens, so the index chosen among them picks the screen
// too; null without screens.
QScreen* ScreenHolding(const QWidget* window) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QVector<QRect> rects;
    for (const QScreen* screen : screens)
        rects.append(screen->geometry());
    const int chosen = ChooseScreen(rects, window->geometry());
    return chosen < 0 ? nullptr : screens[chosen];
}

}  // namespace

PresentationController::PresentationController(const std::shared_ptr<IDocumentRegistry>& registry)
    : d(std::make_unique<Impl>(registry)) {}

PresentationController::~PresentationController() = default;

void PresentationController::EnterSlidara(int documentId, int pageIndex) {
    // A second call while a window is open only raises it; its document and page are ignored.
    if (d->window) {
        d->window->raise();
        return;
    }
    d->documentId = documentId;
    auto* model = new DocumentModel(documentId, d->registry);
    d->model = model;
    const std::string title = d->registry->GetView(documentId)->GetFilePath().filename().utf8string();

    auto* window = new UI::PresentationWindow();
    d->window = window;
    window->setWindowTitle(QString::fromUtf8(title.c_str(), static_cast<int>(title.size())));
    ConnectPresentationStatistic(d->statistic.get(), window);
    model->SetViewSizeProvider(window->GetSizeProvider());
    window->SetModel(model);
    window->SetCurrentPage(pageIndex);

    // Without a window manager a full-screen window keeps its size hint: give it the screen.
    if (QScreen* screen = StartScreen())
        window->setGeometry(screen->geometry());
    window->showFullScreen();
    window->activateWindow();

    // Read only after the window is shown, when it has its place on a screen. At 96 dpi the scale
    // passed on is 96 / 72 = 1.33 pixels per point.
    QWidget* topLevel = window->window();
    const double pixelRatio = topLevel->devicePixelRatio();
    if (const QScreen* screen = ScreenHolding(topLevel))
        model->SetScreenInfo(pixelRatio, screen->logicalDotsPerInch() / 72.0);

    connect(window, &UI::PresentationWindow::RotatePageLeft, model, &DocumentModel::RotatePageLeft);
    connect(window, &UI::PresentationWindow::RotatePageRight, model, &DocumentModel::RotatePageRight);
    // The id is read before it is reset below. The window lets go of the model before either is
    // deleted, and deletion waits for the event loop because this handler runs inside the window's
    // own closeEvent. The fields are reset before the signal, so a receiver may enter again at
    // once.
    connect(window, &UI::PresentationWindow::CloseRequested, this, [this, window] {
        const int pageIndex = window->GetCurrentPage();
        const auto id = static_cast<int>(d->documentId);
        if (d->model)
            d->model->RestoreDocumentState();
        window->ResetModel();
        QObject::disconnect(window, nullptr, nullptr, nullptr);
        window->deleteLater();
        if (d->model)
            d->model->deleteLater();
        d->window = nullptr;
        d->documentId = -1;
        emit SwitchToNormalModeRequested(id, pageIndex);
    });
    emit SlidaraEntered(documentId);
}

void PresentationController::CloseSlidara() {
    if (d->window)
        d->window->close();
}

std::shared_ptr<Statistics::IStatisticProvider> PresentationController::GetStatisticProvider() const {
    return d->statistic;
}

}  // namespace Zarvel::PDF::Presentation
