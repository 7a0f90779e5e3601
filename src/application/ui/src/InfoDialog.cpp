/*
 * Shows a message with an optional title and a single OK button that accepts the dialog. The
 * constructor takes the title and message as finished texts, so a language change renews only the
 * button's.
 */
#include <Foliandra/UI/InfoDialog.h>

#include <Foliandra/UI/TightLayout.h>

#include <QtUtils/Widgets.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zarvel::PDF::UI {

struct InfoDialog::Form {
    QLabel* title = nullptr;
    QLabel* message = nullptr;
    QPushButton* ok = nullptr;
};

namespace {

// An empty text hides the label, and a label hidden this way stays hidden when the dialog is
// shown, so the layout leaves it no room.
QLabel* PlainLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    if (text.isEmpty()) {
        label->hide();
    }
    return label;
}

}  // namespace

InfoDialog::InfoDialog(const QString& title, const QString& message, QWidget* parent)
    : QDialog(parent), m_form(std::make_unique<Form>()) {
    m_form->title = PlainLabel(title, "dialogTitleLabel", this);
    m_form->message = PlainLabel(message, "messageLabel", this);
    m_form->ok = new QPushButton(this);
    m_form->ok->setObjectName("okButton");

    auto* layout = Tight(new QVBoxLayout(this));
    Zarvel::Util::installLayoutController(layout, this);
    layout->addWidget(m_form->title);
    layout->addWidget(m_form->message);
    layout->addWidget(m_form->ok);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_form->ok, &QPushButton::clicked, this, &QDialog::accept);
    Retranslate();
    setWindowTitle(" ");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// The empty title makes PlainLabel hide the title label.
InfoDialog::InfoDialog(const QString& message, QWidget* parent) : InfoDialog(QString(), message, parent) {}

InfoDialog::~InfoDialog() = default;

void InfoDialog::Retranslate() { m_form->ok->setText(QCoreApplication::translate("InfoDialog", "OK")); }

void InfoDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // One direct call is enough here: ok is a plain button, with no button box to reset its
        // text afterwards.
        Retranslate();
    }
    QWidget::changeEvent(event);
}

}  // namespace Zarvel::PDF::UI
