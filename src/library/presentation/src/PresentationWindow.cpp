/*
 * Shows a document full screen, with a toolbar that slides in over the page and out again. Impl
 * builds the widgets and holds the state, while PresentationWindow wires the signals and handles
 * window events. Page requests from buttons, menu, keys and the page field end in GoToPage, which
 * clamps the index and hands it to the view, the keeper of the current page. Rotation and closing
 * leave the window as signals for its owner. The toolbar alternates between slides and the hide
 * timer, with idle keeping mouse moves from starting a slide during another.
 */
#include <Slidara/PresentationWindow.h>

#include <Slidara/ViewFrame.h>

#include "Timing.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <map>

namespace Zarvel::PDF::Presentation::Detail {
ToolbarTiming& Timing() {
    static ToolbarTiming timing;
    return timing;
}
}  // namespace Zarvel::PDF::Presentation::Detail

namespace Zarvel::PDF::Presentation::UI {

namespace {

// Measured from the window's top edge. The strip that keeps the toolbar is taller than the one
// that calls it: at 30 pixels down, the cursor holds a shown toolbar but does not bring back a
// hidden one.
constexpr int kKeepShownStrip = 42;
constexpr int kSlideInStrip = 21;
// The toolbar's drop shadow.
constexpr int kShadowBlur = 20;
constexpr int kShadowOffset = 2;

// How far below a widget its graphics effect draws.
int EffectReachBelow(const QWidget* widget) {
    // The shadow's blur and offset widen the effect's rectangle; the part below the widget is
    // rounded up to whole pixels, and 0 stands for no effect.
    const QGraphicsEffect* effect = widget->graphicsEffect();
    const QRectF rect(widget->rect());
    return effect ? int(std::ceil(effect->boundingRectFor(rect).bottom() - rect.bottom())) : 0;
}

QString Tr(const char* text) { return QCoreApplication::translate("PresentationWindow", text); }

// The window's geometry on screen, cut to its top strip.
QRect TopStrip(const QWidget* window, int height) {
    QRect strip = window->geometry();
    strip.setHeight(height);
    return strip;
}

}  // namespace

// The size is read from the view at each call, so a later resize counts at once. The pixel ratio
// is not applied here.
SizeProvider::SizeProvider(QWidget* view_) : view(view_) {}
SizeProvider::~SizeProvider() = default;
double SizeProvider::GetWidth() const { return view ? view->size().width() : 0.0; }
double SizeProvider::GetHeight() const { return view ? view->size().height() : 0.0; }

class PresentationWindow::Impl : public QObject {
public:
    struct Widgets {
        QWidget* centralWidget = nullptr;
        ViewFrame* view = nullptr;
        QWidget* toolBar = nullptr;
        Util::MFrame* toolBarFrame = nullptr;
        QToolButton* rotateLeft = nullptr;
        QToolButton* rotateRight = nullptr;
        QToolButton* previousPage = nullptr;
        QLineEdit* pageEdit = nullptr;
        QLabel* pageCounter = nullptr;
        QToolButton* nextPage = nullptr;
        QToolButton* exit = nullptr;
        std::unique_ptr<QPropertyAnimation> slide;
    };

    explicit Impl(PresentationWindow* window);

    int PageCount() const { return model ? model->rowCount() : 0; }
    qint64 CurrentIndex() const { return ui->view->GetCurrentIndex(); }
    bool ToolBarShown() const { return ui->toolBar->y() >= 0; }

    void GoToPage(qint64 index);
    void NextPage();
    void PreviousPage();
    void CorrectPageField(const QString& text);
    void AnimateToolBar();
    void CheckHideTimer();
    void Retranslate();

    PresentationWindow* window;
    std::unique_ptr<Widgets> ui;
    std::shared_ptr<SizeProvider> sizeProvider;
    QTimer hideTimer;
    // True from the end of one slide to the start of the next; false until the first slide has
    // ended, so mouse moves start none before that.
    bool idle = false;
    QPointer<QAbstractItemModel> model;
    QAction* nextPageAction;
    QAction* previousPageAction;
    QAction* rotateLeftAction;
    QAction* rotateRightAction;
    QAction* closeAction;
    // Set while the next page request may be just the release of the click that dismissed the
    // context menu; that one request is then dropped.
    bool contextMenuFlag = false;
    // Shown in the context menu. The view handles these same keys on its own in keyPressEvent.
    std::map<QAction*, QKeySequence> shortcuts;
};

PresentationWindow::Impl::Impl(PresentationWindow* window_)
    : window(window_),
      ui(std::make_unique<Widgets>()),
      hideTimer(window_),
      nextPageAction(new QAction(window)),
      previousPageAction(new QAction(window)),
      rotateLeftAction(new QAction(window)),
      rotateRightAction(new QAction(window)),
      closeAction(new QAction(window)) {
    Widgets& w = *ui;
    w.centralWidget = new QWidget(window);
    w.centralWidget->setObjectName("centralWidget");
    auto* grid = new QGridLayout(w.centralWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    window->setCentralWidget(w.centralWidget);

    w.view = new ViewFrame(w.centralWidget);
    w.view->setObjectName("view");
    w.view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(w.view, 0, 0);

    w.toolBar = new QWidget(w.centralWidget);
    w.toolBar->setObjectName("toolBar");
    w.toolBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Same cell as the view: the toolbar lies over the top of the page instead of taking room from
    // it, so sliding it does not resize the view.
    grid->addWidget(w.toolBar, 0, 0, Qt::AlignTop);
    auto* barLayout = new QHBoxLayout(w.toolBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);

    w.toolBarFrame = new Util::MFrame(w.toolBar);
    w.toolBarFrame->setObjectName("toolBarFrame");
    barLayout->addWidget(w.toolBarFrame);
    auto* frameLayout = new QHBoxLayout(w.toolBarFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);

    // ConnectPresentationStatistic finds the rotate and exit buttons by these names, so keep the
    // two in step.
    const auto button = [&w](const char* name) {
        auto* b = new QToolButton(w.toolBarFrame);
        b->setObjectName(name);
        return b;
    };
    w.rotateLeft = button("rotatePageLeft");
    w.rotateRight = button("rotatePageRight");
    w.previousPage = button("prevPageButton");
    w.pageEdit = new QLineEdit(w.toolBarFrame);
    w.pageEdit->setObjectName("currentPageEdit");
    w.pageEdit->setAlignment(Qt::AlignRight);
    w.pageCounter = new QLabel(w.toolBarFrame);
    w.pageCounter->setObjectName("totalPageCounter");
    w.nextPage = button("nextPageButton");
    w.exit = button("exitFullScreenButton");

    frameLayout->addWidget(w.rotateLeft);
    frameLayout->addWidget(w.rotateRight);
    frameLayout->addStretch();
    frameLayout->addWidget(w.previousPage);
    frameLayout->addWidget(w.pageEdit);
    frameLayout->addWidget(w.pageCounter);
    frameLayout->addWidget(w.nextPage);
    frameLayout->addStretch();
    frameLayout->addWidget(w.exit);

    auto* shadow = new QGraphicsDropShadowEffect(w.toolBar);
    shadow->setBlurRadius(kShadowBlur);
    shadow->setOffset(0, kShadowOffset);
    w.toolBar->setGraphicsEffect(shadow);

    w.slide = std::make_unique<QPropertyAnimation>(w.toolBar, "geometry");

    sizeProvider = std::make_shared<SizeProvider>(w.view);
    // Named for the tests, which wait for its time-outs.
    hideTimer.setObjectName(QStringLiteral("hideTimer"));

    rotateLeftAction->setObjectName("rotatePageLeftAction");
    rotateRightAction->setObjectName("rotatePageRightAction");
    closeAction->setObjectName("closeAction");
    shortcuts = {{nextPageAction, QKeySequence(QStringLiteral("Right"), QKeySequence::PortableText)},
                 {previousPageAction, QKeySequence(QStringLiteral("Left"), QKeySequence::PortableText)},
                 {closeAction, QKeySequence(QStringLiteral("Esc"), QKeySequence::PortableText)}};
}

// Takes any index and clamps it: in a document of 5 pages, 9 becomes 4 and -3 becomes 0. A request
// for the page already shown ends early and leaves the view and the page field alone.
void PresentationWindow::Impl::GoToPage(qint64 index) {
    if (!model)
        return;
    const qint64 count = PageCount();
    index = std::min(std::max<qint64>(index, 0), count - 1);
    if (index == CurrentIndex())
        return;
    {
        // Without the blocker the new text would run CorrectPageField in the middle of the page
        // change.
        const QSignalBlocker blocker(ui->pageEdit);
        ui->pageEdit->setText(QString::number(index + 1));
    }
    ui->view->SetCurrentIndex(index);
}

void PresentationWindow::Impl::NextPage() {
    if (!model)
        return;
    // Wraps round: after the last of 5 pages, index 4, next is 5 and page 0 follows. PreviousPage
    // wraps the other way, from 0 to 4.
    const qint64 next = CurrentIndex() + 1;
    GoToPage(next < PageCount() ? next : 0);
}

void PresentationWindow::Impl::PreviousPage() {
    if (!model)
        return;
    const qint64 previous = CurrentIndex() - 1;
    GoToPage(previous < 0 ? PageCount() - 1 : previous);
}

// Runs at every change of the field's text. With 5 pages, a text of 12 is replaced by 5, which
// calls this method again without effect, and editingFinished then moves to the fifth page. An
// emptied field shows 1 but changes no page until editing ends.
void PresentationWindow::Impl::CorrectPageField(const QString& text) {
    if (!model)
        return;
    const int count = PageCount();
    if (text.toInt() > count) {
        ui->pageEdit->setText(QString::number(count));
        emit ui->pageEdit->editingFinished();
    }
    if (text.isEmpty())
        ui->pageEdit->setText(QStringLiteral("1"));
}

// Slides the toolbar to whichever end it is not at. Shown, with a height of 40 and a shadow reach
// of 22, it moves to -(40 + 22 + 2) = -64; hidden, it returns to 0.
void PresentationWindow::Impl::AnimateToolBar() {
    QPropertyAnimation& slide = *ui->slide;
    slide.setDuration(Detail::Timing().slideDuration);
    const QRect start = ui->toolBar->geometry();
    QRect end = start;
    // The toolbar slides whole, keeping its height. Hidden, it sits above the window by its
    // shadow's reach too, so no band of shadow stays on the page.
    end.moveTop(start.top() >= 0 ? -(start.height() + EffectReachBelow(ui->toolBar) + 2) : 0);
    idle = false;
    slide.setStartValue(start);
    slide.setEndValue(end);
    slide.start();
}

// The timer fires once, so it is started again for as long as the cursor is in the strip or the
// page field has focus. AnimateToolBar toggles, so here it relies on the toolbar being shown.
void PresentationWindow::Impl::CheckHideTimer() {
    const bool editing = ui->pageEdit->hasFocus();
    if (TopStrip(window, kKeepShownStrip).contains(QCursor::pos()) || editing)
        hideTimer.start();
    else
        AnimateToolBar();
}

void PresentationWindow::Impl::Retranslate() {
    ui->rotateLeft->setToolTip(Tr("Rotate page left"));
    ui->rotateRight->setToolTip(Tr("Rotate page right"));
    ui->previousPage->setToolTip(Tr("Go to previous page"));
    ui->nextPage->setToolTip(Tr("Go to next page"));
    ui->exit->setToolTip(Tr("Exit presentation mode") + QStringLiteral(" (Esc)"));
    nextPageAction->setText(Tr("Go to next page"));
    previousPageAction->setText(Tr("Go to previous page"));
    rotateLeftAction->setText(Tr("Rotate page left"));
    rotateRightAction->setText(Tr("Rotate page right"));
    closeAction->setText(Tr("Exit presentation mode"));
    for (const auto& [action, key] : shortcuts) {
        action->setShortcutVisibleInContextMenu(true);
        action->setShortcut(key);
    }
}

PresentationWindow::PresentationWindow(QWidget* parent) : QMainWindow(parent), d(std::make_unique<Impl>(this)) {
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint);

    Impl* impl = d.get();
    const Impl::Widgets& w = *d->ui;
    // Each way out goes through close(), so closeEvent is the single place that announces it.
    const auto close = [this] { this->close(); };
    const auto currentIndex = [impl] { return static_cast<int>(impl->CurrentIndex()); };
    connect(w.view, &ViewFrame::CloseRequested, this, close);
    connect(w.exit, &QToolButton::clicked, this, close);
    connect(d->closeAction, &QAction::triggered, this, close);
    connect(&d->hideTimer, &QTimer::timeout, impl, [impl] { impl->CheckHideTimer(); });
    // A left click on the view asks for the next page on release. A request flagged as the end of
    // the context menu only clears the flag.
    connect(w.view, &ViewFrame::NextPageRequested, impl, [impl] {
        if (impl->contextMenuFlag) {
            impl->contextMenuFlag = false;
            return;
        }
        impl->NextPage();
    });
    connect(w.view, &ViewFrame::PreviousPageRequested, impl, [impl] { impl->PreviousPage(); });
    connect(w.view, &ViewFrame::FirstPageRequested, impl, [impl] { impl->GoToPage(0); });
    connect(w.view, &ViewFrame::LastPageRequested, impl, [impl] { impl->GoToPage(impl->PageCount() - 1); });
    connect(w.nextPage, &QToolButton::pressed, impl, [impl] { impl->NextPage(); });
    connect(w.previousPage, &QToolButton::pressed, impl, [impl] { impl->PreviousPage(); });
    connect(d->nextPageAction, &QAction::triggered, impl, [impl] { impl->NextPage(); });
    connect(d->previousPageAction, &QAction::triggered, impl, [impl] { impl->PreviousPage(); });
    connect(w.rotateLeft, &QToolButton::pressed, this, [this, currentIndex] { emit RotatePageLeft(currentIndex()); });
    connect(w.rotateRight, &QToolButton::pressed, this, [this, currentIndex] { emit RotatePageRight(currentIndex()); });
    connect(d->rotateLeftAction, &QAction::triggered, this, [this, currentIndex] { emit RotatePageLeft(currentIndex()); });
    connect(d->rotateRightAction, &QAction::triggered, this,
            [this, currentIndex] { emit RotatePageRight(currentIndex()); });
    // The field counts pages from 1 and the view from 0. Text that is no number reads as 0 and so,
    // clamped, leads to the first page.
    connect(w.pageEdit, &QLineEdit::editingFinished, impl,
            [impl] { impl->GoToPage(impl->ui->pageEdit->text().toLongLong() - 1); });
    connect(w.pageEdit, &QLineEdit::textChanged, impl, [impl](const QString& text) { impl->CorrectPageField(text); });
    connect(w.slide.get(), &QAbstractAnimation::stateChanged, impl,
            [impl](QAbstractAnimation::State now, QAbstractAnimation::State before) {
                if (now == QAbstractAnimation::Running && before == QAbstractAnimation::Stopped)
                    impl->idle = false;
            });
    // A slide that ends shown starts the countdown to the next hiding; one that ends hidden starts
    // no timer, as the mouse brings the toolbar back.
    connect(w.slide.get(), &QAbstractAnimation::finished, impl, [impl] {
        impl->idle = true;
        if (impl->ToolBarShown()) {
            impl->hideTimer.start();
        } else {
            // A moved widget repaints its own rectangle only, not where its shadow fell.
            const int reach = impl->ui->toolBar->height() + EffectReachBelow(impl->ui->toolBar);
            impl->ui->centralWidget->update(0, 0, impl->ui->centralWidget->width(), reach);
        }
    });

    // Mouse moves and key presses go to the child under the cursor or with the focus, not straight
    // to the window, so the window watches them all. A widget added later needs its own filter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    d->hideTimer.setSingleShot(true);
    d->hideTimer.setInterval(Detail::Timing().hideDelay);
    d->Retranslate();
}

PresentationWindow::~PresentationWindow() = default;

// The model is stored before GoToPage, which does nothing without one. The page count is read once
// for the label and the validator, while the page methods ask the model each time.
void PresentationWindow::SetModel(QAbstractItemModel* model) {
    d->ui->view->SetModel(model);
    d->model = model;
    if (!model)
        return;
    const int count = d->PageCount();
    d->ui->pageCounter->setText(QStringLiteral("/ %1").arg(count));
    d->GoToPage(0);
    d->ui->pageEdit->setValidator(new QIntValidator(1, count, this));
}

void PresentationWindow::ResetModel() {
    d->ui->view->SetModel(nullptr);
    d->model = nullptr;
}

// Goes the same way as typing: pageIndex 2 writes 3 into the field, and editingFinished, which
// setText does not emit, then moves to index 2. The model must be set first, or only the text
// changes.
void PresentationWindow::SetCurrentPage(int pageIndex) {
    d->ui->pageEdit->setText(QString::number(pageIndex + 1));
    emit d->ui->pageEdit->editingFinished();
}

int PresentationWindow::GetCurrentPage() const { return static_cast<int>(d->CurrentIndex()); }

std::shared_ptr<IViewSizeProvider> PresentationWindow::GetSizeProvider() const { return d->sizeProvider; }

// Runs before the watched widget handles the event, so a stale flag is gone before a key or wheel
// turn asks for the next page. Events are only observed and go on to their targets.
bool PresentationWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        if (TopStrip(this, kSlideInStrip).contains(QCursor::pos()) && !d->ToolBarShown() && d->idle)
            d->AnimateToolBar();
        break;
    // A press, key or wheel turn after the menu closed starts something new: no dismissing
    // click is pending any more. (A press replayed while the menu closes comes before exec
    // returns, which sets the flag again.)
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        d->contextMenuFlag = false;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void PresentationWindow::closeEvent(QCloseEvent* event) {
    // Emitted first: a directly connected handler runs to its end, and may take the model away,
    // before the base class handles the event.
    emit CloseRequested();
    QMainWindow::closeEvent(event);
}

void PresentationWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (d->ui->toolBar->geometry().contains(event->pos()))
        return;
    d->contextMenuFlag = true;
    QMenu menu(this);
    menu.addAction(d->nextPageAction);
    menu.addAction(d->previousPageAction);
    menu.addSeparator();
    menu.addAction(d->rotateLeftAction);
    menu.addAction(d->rotateRightAction);
    menu.addSeparator();
    menu.addAction(d->closeAction);
    const QAction* chosen = menu.exec(event->globalPos());
    // Only a click outside the menu dismissed it with its button still down: swallow that
    // click's release, and nothing after an action or Escape.
    d->contextMenuFlag = !chosen && QGuiApplication::mouseButtons() != Qt::NoButton;
}

// With the focus on the view, its keys work at once instead of going to the page field. With a
// single page, next and previous would lead back to it, so they are disabled.
void PresentationWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    d->ui->view->setFocus(Qt::OtherFocusReason);
    d->hideTimer.start();
    if (d->model && d->PageCount() <= 1) {
        for (QAction* action : {d->nextPageAction, d->previousPageAction})
            action->setEnabled(false);
        for (QToolButton* button : {d->ui->nextPage, d->ui->previousPage})
            button->setEnabled(false);
    }
}

void PresentationWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        d->Retranslate();
    QMainWindow::changeEvent(event);
}

}  // namespace Zarvel::PDF::Presentation::UI
