/*
 * Shows a modal about box with product name, version, status, release date and a link. ShowAbout
 * takes the version from the customization, builds the dialog on the stack and blocks in exec
 * until it closes. The constructor sets what does not depend on the language and hides each
 * optional row that has no value. Retranslate fills in the translated texts, once during
 * construction and again on a language change, so the values it needs are kept as members.
 */
#include <ProductServices/AboutBox.h>

#include <Customization/ICustomizationManager.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Zarvel::App {

void AboutBoxDialog::ShowAbout(const QString& productName, const QString& statusText, const QString& url,
                               TimePoint date, const std::shared_ptr<ICustomizationManager>& customization,
                               const std::shared_ptr<ILinksManager>&,
                               const std::shared_ptr<ILookAndFeelManager>&, QWidget* parent) {
    // Without a customization the version stays empty, and the constructor then hides the version
    // row.
    const QString version =
        customization ? QString::fromStdString(customization->GetProductVersion().ToString()) : QString();
    AboutBoxDialog dialog(productName, version, statusText, url, date, parent);
    dialog.exec();
}

AboutBoxDialog::AboutBoxDialog(const QString& productName, const QString& version, const QString& statusText,
                               const QString& url, TimePoint date, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      url_(url),
      version_(version),
      date_(date),
      name_(new QLabel(this)),
      versionLabel_(new QLabel(this)),
      status_(new QLabel(this)),
      dateLabel_(new QLabel(this)),
      link_(new QLabel(this)),
      close_(new QPushButton(this)) {
    setObjectName("AboutBoxDialog");
    setWindowTitle(" ");
    setModal(true);
    name_->setObjectName("aboutProductName");
    name_->setTextFormat(Qt::PlainText);
    name_->setText(productName);
    versionLabel_->setObjectName("aboutVersion");
    versionLabel_->setTextFormat(Qt::PlainText);
    // A hidden label takes no room in the layout, so a missing version, status, date or address
    // leaves no gap.
    versionLabel_->setVisible(!version.isEmpty());
    status_->setObjectName("aboutStatus");
    status_->setTextFormat(Qt::PlainText);
    status_->setText(statusText);
    status_->setVisible(!statusText.isEmpty());
    dateLabel_->setObjectName("aboutDate");
    dateLabel_->setTextFormat(Qt::PlainText);
    // A default-constructed time point, the clock's epoch, stands for "no date".
    dateLabel_->setVisible(date != TimePoint{});
    link_->setObjectName("aboutLink");
    link_->setTextFormat(Qt::RichText);
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this off the label emits linkActivated instead of opening the href itself, which is
    // just the placeholder "open"; the handler below opens url_.
    link_->setOpenExternalLinks(false);
    link_->setVisible(!url.isEmpty());
    connect(link_, &QLabel::linkActivated, this,
            [this] { QDesktopServices::openUrl(QUrl(url_, QUrl::TolerantMode)); });
    close_->setObjectName("aboutCloseButton");
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    // Spacing and fonts come from the style sheet, which knows the labels by their names.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(name_);
    layout->addWidget(versionLabel_);
    layout->addWidget(status_);
    layout->addWidget(dateLabel_);
    layout->addWidget(link_);
    layout->addLayout(buttons);
    // Must come before the size is fixed, because sizeHint depends on the texts set here.
    Retranslate();
    setFixedSize(sizeHint());
}

AboutBoxDialog::~AboutBoxDialog() = default;

// Language changes are handled first, then every event goes on to QDialog, which has its own
// handling for other state changes.
void AboutBoxDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
    }
    QDialog::changeEvent(event);
}

void AboutBoxDialog::Retranslate() {
    // The address is shown as text inside the link, never as markup.
    link_->setText(QStringLiteral("<a href=\"open\">%1</a>").arg(url_.toHtmlEscaped()));
    if (date_ != TimePoint{}) {
        // The date is shown in the local time zone: 86400 seconds give 1970-01-02 in UTC but
        // 1970-01-01 in a zone west of it.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(date_.time_since_epoch()).count();
        dateLabel_->setText(QCoreApplication::translate("AboutBoxDialog", "Release date: %1")
                                .arg(QDateTime::fromSecsSinceEpoch(seconds).date().toString(Qt::ISODate)));
    }
    versionLabel_->setText(QCoreApplication::translate("AboutBoxDialog", "Version %1").arg(version_));
    close_->setText(QCoreApplication::translate("AboutBoxDialog", "Close"));
}

}  // namespace Zarvel::App
