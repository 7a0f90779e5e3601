/*
 * Builds a frameless dialog in which the user draws a signature and chooses the pen's colour and
 * width. The constructor places the child widgets at fixed coordinates and connects them: buttons
 * and slider set the pen of the drawing area, and the area's modified signal switches the Apply
 * button and the example. GetImage passes on the area's cropped drawing. The mouse handlers move
 * the window, which has no title bar to drag it by.
 */
#include <Foliandra/UI/SignatureWindow.h>

#include <Foliandra/UI/ScribbleArea.h>
#include <QtUtils/StyleHint.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

namespace Zarvel::PDF::UI {

namespace {
const QRect kBackground(0, 0, 428, 372);
const QSize kDrawingSize(396, 217);

template <typename Widget>
Widget* Make(QWidget* parent, const char* name, const QRect& geometry) {
    // The parent owns the widget and deletes it, so callers may drop the pointer.
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry, const QString& text = {}) {
    auto* button = Make<QPushButton>(parent, name, geometry);
    button->setText(text);
    return button;
}
}  // namespace

SignatureWindow::SignatureWindow(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    // Later children lie above earlier ones, so the order counts: the backgrounds come first, the
    // transparent drawing area covers the example and the dotted line, and the colour buttons lie
    // above the ring.
    Make<QWidget>(this, "dialogBackground", kBackground);
    Make<QWidget>(this, "scribbleAreaBackground", {16, 95, 398, 219});
    auto* example = Make<QLabel>(this, "signExample", {79, 200, 272, 72});
    Make<QLabel>(this, "dottedLine", {19, 256, 392, 1});
    auto* ring = Make<QLabel>(this, "colorButtonBorder", {281, 57, 28, 28});
    scribbleArea_ = new ScribbleArea(kDrawingSize, this);
    scribbleArea_->setObjectName("scribbleArea");
    // One pixel inside the background at (16, 95), which is two pixels wider and higher and so
    // shows as a border.
    scribbleArea_->move(17, 96);

    auto* apply = MakeButton(this, "applyButton", {186, 326, 108, 28}, tr("Apply"));
    apply->setShortcut(QKeySequence::Save);
    apply->setEnabled(false);
    Util::applyStyleHint(apply, "activeButton");
    auto* clear = MakeButton(this, "clearButton", {16, 326, 108, 28}, tr("Clear"));
    clear->setShortcut(QKeySequence("Ctrl+L"));
    Util::applyStyleHint(clear, "rejectButton");
    auto* cancel = MakeButton(this, "cancelButton", {306, 326, 108, 28}, tr("Cancel"));
    cancel->setShortcut(QKeySequence::Quit);
    Util::applyStyleHint(cancel, "rejectButton");
    auto* image = MakeButton(this, "imageOpenButton", {250, 16, 120, 20}, tr("Image"));
    auto* black = MakeButton(this, "blackButton", {285, 61, 20, 20});
    auto* blue = MakeButton(this, "blueButton", {313, 61, 20, 20});
    auto* purple = MakeButton(this, "purpleButton", {341, 61, 20, 20});
    Make<QLabel>(this, "settingsLabel", {16, 62, 120, 20})->setText(tr("Settings:"));
    Make<QLabel>(this, "draftLabel", {96, 16, 70, 20})->setText(tr("Draft"));
    auto* penSize = Make<QLabel>(this, "penSizeLabel", {230, 64, 30, 15});
    Make<QWidget>(this, "draftEnableLine", {70, 40, 117, 5});
    auto* slider = Make<QSlider>(this, "penSizeSlider", {112, 66, 110, 15});
    slider->setOrientation(Qt::Horizontal);

    connect(apply, &QPushButton::released, this, &QDialog::accept);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    connect(clear, &QPushButton::released, scribbleArea_, &ScribbleArea::Clear);
    connect(image, &QPushButton::released, this, [this] {
        // Hidden first, so the window is off the screen while directly connected receivers run;
        // reject() then ends the dialog without an accepted signature.
        hide();
        emit imageDialogRequested();
        reject();
    });
    const auto colourButton = [this, ring](QPushButton* button, const QColor& colour, const QPoint& ringPosition) {
        // Captured by value, because the handler runs long after the constructor's locals are
        // gone. The ring is 28 wide around a button of 20, so its position is the button's minus
        // 4: 313 gives 309.
        connect(button, &QPushButton::released, this, [this, ring, colour, ringPosition] {
            scribbleArea_->SetPenColor(colour);
            ring->move(ringPosition);
        });
    };
    colourButton(black, Qt::black, {281, 57});
    colourButton(blue, QColor("#2c2b9b"), {309, 57});
    colourButton(purple, QColor("#724eba"), {337, 57});
    // Connected before the range and value are set, so the starting value 2 reaches the label and
    // the pen through this same handler.
    connect(slider, &QSlider::valueChanged, this, [this, penSize](int size) {
        penSize->setText(QString::number(size) + tr(" pt"));
        scribbleArea_->SetPenWidth(size);
    });
    slider->setRange(1, 8);
    slider->setValue(2);
    slider->setPageStep(1);
    // Every drawn line reports true and Clear reports false, so Apply is enabled only while there
    // are strokes, and the example returns after clearing.
    connect(scribbleArea_, &ScribbleArea::modified, this, [apply, example](bool modified) {
        apply->setEnabled(modified);
        example->setVisible(!modified);
    });

    // No layout: the window is its background's size, centred on the parent.
    resize(kBackground.size());
    if (parent != nullptr) {
        // The background's centre is (213, 185); a parent at (100, 100) of 1000 by 800 has its
        // centre at (599, 499), which puts the window at (386, 314).
        move(parent->geometry().center() - kBackground.center());
    }
}

QImage SignatureWindow::GetImage() const {
    return scribbleArea_->GetImage();
}

void SignatureWindow::mousePressEvent(QMouseEvent* event) {
    dragging_ = true;
    // The cursor's distance from the window's corner stays fixed during a drag: a window at (400,
    // 300) pressed at (450, 320) keeps (50, 20). Presses on the drawing area are accepted there
    // and do not start a drag.
    dragOffset_ = event->globalPos() - pos();
}

void SignatureWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        setProperty("pos", event->globalPos() - dragOffset_);
    }
}

void SignatureWindow::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

}  // namespace Zarvel::PDF::UI
