/*
 * Asks for an e-mail address in a modal dialog and stores it in the settings. Create hands the
 * call to a replacement factory if one is set, and otherwise builds the built-in dialog, which
 * needs settings. The same address check is used twice: while typing, to enable Ok, and in Run,
 * before anything is stored.
 */
#include <ProductServices/EmailDialog.h>

#include <Customization/ILinksManager.h>
#include <Settings/ISettingsManager.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Zarvel::App {
namespace {

bool IsValidEmail(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,}$)"));
    return pattern.match(text).hasMatch();
}

class EmailDialog : public AbstractEmailDialog {
public:
    EmailDialog(std::shared_ptr<ISettingsManager> settings, const std::shared_ptr<ILinksManager>& links,
                QWidget* parent)
        : settings_(std::move(settings)), dialog_(parent) {
        dialog_.setObjectName("emailDialog");
        dialog_.setWindowTitle(QDialog::tr("Stay in touch"));
        auto* layout = new QVBoxLayout(&dialog_);
        layout->addWidget(new QLabel(QDialog::tr("Enter your e-mail address to hear about news and offers."), &dialog_));
        auto* address = new QLineEdit(&dialog_);
        address->setObjectName("email");
        address->setPlaceholderText(QDialog::tr("name@example.com"));
        layout->addWidget(address);
        if (links) {
            const QString privacy = links->GetUrl(PRIVACY_POLICY_URL);
            if (!privacy.isEmpty()) {
                auto* policy = new QLabel(&dialog_);
                policy->setTextFormat(Qt::RichText);
                policy->setOpenExternalLinks(true);
                // Escaping keeps a quote or ampersand in the address from ending the href early.
                policy->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                    .arg(privacy.toHtmlEscaped(), QDialog::tr("Privacy Policy")));
                layout->addWidget(policy);
            }
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog_);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        // textChanged fires on edits alone, so the empty field's state has to be set by hand.
        ok->setEnabled(false);
        layout->addWidget(buttons);
        QObject::connect(address, &QLineEdit::textChanged, ok,
                         [ok](const QString& text) { ok->setEnabled(IsValidEmail(text.trimmed())); });
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog_, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog_, &QDialog::reject);
        address_ = address;
    }

    void Run() override {
        // Cancelling or closing the dialog leaves both settings as they were.
        if (dialog_.exec() != QDialog::Accepted) {
            return;
        }
        const QString email = address_->text().trimmed();
        if (IsValidEmail(email)) {
            settings_->SetString("Email", email.toStdString());
            settings_->SetString("IsRegUser", "1");
        }
    }

private:
    std::shared_ptr<ISettingsManager> settings_;
    // Held by value yet parented to the caller's window, so this object must be destroyed before
    // that window is.
    QDialog dialog_;
    // Owned by dialog_ through Qt's parent-child tree; never deleted here.
    QLineEdit* address_ = nullptr;
};

// A function-local static is built on first use, so a factory can be set at any point of start-up.
EmailDialogCreator::Factory& CurrentFactory() {
    static EmailDialogCreator::Factory factory;
    return factory;
}

}  // namespace

std::unique_ptr<AbstractEmailDialog> EmailDialogCreator::Create(const std::shared_ptr<ISettingsManager>& settings,
                                                                const std::shared_ptr<ILinksManager>& links,
                                                                QWidget* parent) {
    // Asked before the settings check, so a replacement factory is called even with null settings
    // and must cope with that itself.
    if (const Factory& factory = CurrentFactory()) {
        return factory(settings, links, parent);
    }
    if (!settings) {
        return nullptr;
    }
    return std::make_unique<EmailDialog>(settings, links, parent);
}

void EmailDialogCreator::SetFactory(Factory factory) { CurrentFactory() = std::move(factory); }

}  // namespace Zarvel::App
