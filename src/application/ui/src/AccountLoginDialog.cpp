/*
 * Runs the account dialog for signing in, registering and resetting a password as a set of modes.
 * LookOf turns a mode into texts and visible fields, ApplyMode puts them on the widgets, and
 * SetMode leads from one mode to another. The main button checks the input and calls Send, which
 * notes the pending request, blocks the dialog and calls the web services controller. The answer
 * comes back as a signal; OnResult accepts it only if it fits the pending request, then unblocks
 * the dialog and sets a success or error mode. Typing leaves an error mode again.
 */
#include <Foliandra/UI/AccountLoginDialog.h>

#include <Foliandra/UI/GraphicsWaitEffect.h>
#include <Foliandra/UI/TightLayout.h>
#include <Foliandra/WebServicesController/ZarvelWebServicesController.h>

#include <QtUtils/EmailValidator.h>
#include <QtUtils/Widgets.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

namespace Zarvel::PDF::UI {

namespace {

using Mode = AccountLoginDialog::DialogMode;

QString Tr(const char* text) { return QCoreApplication::translate("AccountLoginDialog", text); }

// The texts below are the source texts of the context; Tr translates them where they are shown.
const char* const kInvalidEmail = "Invalid email address format";
const char* const kInvalidPassword = "Invalid password format";

// What one mode shows; a null text leaves its widget hidden.
struct ModeLook {
    // LookOf fills this by position, so a moved or added field has to be followed in each of its
    // rows. title and mainText may not be null: ApplyMode passes them to Tr without a test, while
    // a null message, hint, switchText or error is expected.
    const char* title;
    const char* message;
    const char* hint;
    const char* switchText;
    bool showEdits;
    bool showPassword;
    bool showReset;
    const char* error;
    const char* mainText;
};

const char* const kRegistrationTitle = "Zarvel account registration";
const char* const kLoginTitle = "Login to account";
const char* const kResetTitle = "Password restoration";
const char* const kSuccessTitle = "Check mail";
const char* const kRegistrationHint = "Have account?";
const char* const kLoginHint = "Don't you have account?";
const char* const kResetHint = "You will receive email with instructions to this email.";
const char* const kToLogin = "Login";
const char* const kToRegistration = "Sign in";
const char* const kCreate = "Create";
const char* const kOk = "Ok";
const char* const kLoginAction = "Login";
const char* const kSendInstruction = "Send instruction";

// An error mode has the same look as its base mode plus an error text, so a failed request leaves
// the form and its fields as they were.
ModeLook LookOf(Mode mode) {
    switch (mode) {
    case Mode::Registration:
        return {kRegistrationTitle, nullptr, kRegistrationHint, kToLogin, true, true, false, nullptr, kCreate};
    case Mode::RegistrationError:
        return {kRegistrationTitle, nullptr, kRegistrationHint, kToLogin, true, true, false,
                "This email is already in use or an error has occurred", kCreate};
    case Mode::RegistrationSuccess:
        return {kSuccessTitle, "email sent, check your mail and go to the link to confirm email", nullptr, nullptr,
                false, false, false, nullptr, kOk};
    case Mode::Login:
        return {kLoginTitle, nullptr, kLoginHint, kToRegistration, true, true, true, nullptr, kLoginAction};
    case Mode::LoginError:
        return {kLoginTitle, nullptr, kLoginHint, kToRegistration, true, true, true,
                "User not found, or email or password was entered invalid", kLoginAction};
    // ApplyMode accepts the dialog before it asks for a look in this mode, so this row is not
    // shown.
    case Mode::LoginSuccess:
        return {kSuccessTitle, nullptr, nullptr, nullptr, false, false, false, nullptr, kOk};
    case Mode::ResetPassword:
        return {kResetTitle, nullptr, kResetHint, nullptr, true, false, false, nullptr, kSendInstruction};
    case Mode::ResetPasswordError:
        return {kResetTitle, nullptr, kResetHint, nullptr, true, false, false,
                "Account with the email address not found", kSendInstruction};
    case Mode::ResetPasswordSuccess:
        return {kSuccessTitle, "email sent, check your mail and go to the link for password reset", nullptr,
                nullptr, false, false, false, nullptr, kOk};
    }
    return {};
}

// The request the dialog waits for; a result signal counts only for its own request.
enum class Request { None, Login, Register, ResetPassword };

}  // namespace

// Holds the state of the dialog and does its work. The widgets belong to their Qt parents and are
// not deleted here; the two validators are, in the destructor.
class AccountLoginDialog::Impl {
public:
    Impl(AccountLoginDialog* dialog, std::shared_ptr<ZarvelWebServicesController> webServices, Mode mode);
    ~Impl();

    void BuildWidgets();
    void SetTexts();
    void ApplyMode();
    void SetMode(Mode newMode);
    void LeaveErrorMode();
    void ShowInputError(const QString& text);
    void HideInputError();
    void UpdateMainActionButton();
    bool IsEmailValid() const { return IsValid(emailValidator, email->text()); }
    bool IsPasswordValid() const { return IsValid(passwordValidator, password->text()); }
    static bool IsValid(const QValidator* validator, QString text);

    void SwitchMode();
    void MainAction();
    void EmailEdited();
    void PasswordEdited();
    void Send(Request request);
    void StartWaiting();
    void StopWaiting();
    // A result of the web services controller: counts only while its request is pending.
    void OnResult(Request request, Mode result);
    void OnConnectionError();
    void ConnectResults();

    AccountLoginDialog* dialog;
    QLabel* title = nullptr;
    QLabel* message = nullptr;
    QLabel* infoHint = nullptr;
    QPushButton* switchMode = nullptr;
    QLineEdit* email = nullptr;
    QFrame* passwordFrame = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* passwordShow = nullptr;
    QLabel* inputError = nullptr;
    QLabel* inputErrorIcon = nullptr;
    QPushButton* mainAction = nullptr;
    QPushButton* passwordReset = nullptr;

    std::shared_ptr<ZarvelWebServicesController> webServices;
    Mode mode;
    QValidator* emailValidator = nullptr;
    QValidator* passwordValidator = nullptr;
    Request pending = Request::None;
};

AccountLoginDialog::Impl::Impl(AccountLoginDialog* dialog, std::shared_ptr<ZarvelWebServicesController> webServices,
                               Mode mode)
    : dialog(dialog), webServices(std::move(webServices)), mode(mode) {}

// The dialog's member d is destroyed before the QObject base deletes its children. A validator
// deleted here leaves its parent's child list, so it is not deleted a second time.
AccountLoginDialog::Impl::~Impl() {
    delete emailValidator;
    delete passwordValidator;
}

// Only Acceptable counts as valid; Intermediate, an input that could still become valid, does not.
// text is taken by value because validate receives it by non-const reference and may change it.
bool AccountLoginDialog::Impl::IsValid(const QValidator* validator, QString text) {
    int pos = 0;
    return validator->validate(text, pos) == QValidator::Acceptable;
}

// Creates the widgets of all modes at once; ApplyMode later shows, hides and relabels them. A
// style sheet can select them by object name, so changing a name can cost a widget its style.
void AccountLoginDialog::Impl::BuildWidgets() {
    const auto label = [this](const char* name) {
        auto* widget = new QLabel(dialog);
        widget->setObjectName(name);
        widget->setTextFormat(Qt::PlainText);
        return widget;
    };
    title = label("dialogTitleLabel");
    message = label("messageLabel");
    message->setWordWrap(true);
    infoHint = label("infoHintLabel");
    inputError = label("inputErrorLabel");
    inputError->setWordWrap(true);
    inputErrorIcon = label("inputErrorIconLabel");

    switchMode = new QPushButton(dialog);
    switchMode->setObjectName("switchModeButton");
    switchMode->setFlat(true);
    // The flat buttons and the show button take no focus, so a click on them leaves the cursor in
    // the edit and does not set off the focus-out checks in eventFilter.
    switchMode->setFocusPolicy(Qt::NoFocus);
    switchMode->setCursor(Qt::PointingHandCursor);

    email = new QLineEdit(dialog);
    email->setObjectName("emailEdit");

    passwordFrame = new QFrame(dialog);
    passwordFrame->setObjectName("passwordEditContainerFrame");
    password = new QLineEdit(passwordFrame);
    password->setObjectName("passwordEdit");
    password->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    passwordShow = new QPushButton(passwordFrame);
    passwordShow->setObjectName("passwordShowButton");
    passwordShow->setCheckable(true);
    passwordShow->setChecked(false);
    passwordShow->setFocusPolicy(Qt::NoFocus);
    passwordShow->setCursor(Qt::PointingHandCursor);
    auto* passwordRow = Tight(new QHBoxLayout(passwordFrame));
    passwordRow->addWidget(password);
    passwordRow->addWidget(passwordShow);

    mainAction = new QPushButton(dialog);
    mainAction->setObjectName("mainActionButton");
    mainAction->setDefault(true);

    passwordReset = new QPushButton(dialog);
    passwordReset->setObjectName("passwordResetButton");
    passwordReset->setFlat(true);
    passwordReset->setFocusPolicy(Qt::NoFocus);
    passwordReset->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    passwordReset->setCursor(Qt::PointingHandCursor);

    auto* layout = Tight(new QVBoxLayout(dialog));
    Zarvel::Util::installLayoutController(layout, dialog)->setObjectName("layoutController");
    layout->addWidget(title);
    layout->addWidget(message);
    auto* hintRow = MakeFlatHBoxLayout();
    Zarvel::Util::installLayoutController(hintRow, dialog)->setObjectName("hintLayoutController");
    hintRow->addWidget(infoHint);
    hintRow->addWidget(switchMode);
    hintRow->addStretch();
    layout->addLayout(hintRow);
    layout->addWidget(email);
    layout->addWidget(passwordFrame);
    layout->addWidget(Zarvel::Util::createSpacer("emptySpaceBetweenEdits", dialog));
    layout->addWidget(passwordReset, 0, Qt::AlignLeft);
    auto* errorRow = MakeFlatHBoxLayout();
    Zarvel::Util::installLayoutController(errorRow, dialog)->setObjectName("errorLayoutController");
    errorRow->addWidget(inputErrorIcon, 0, Qt::AlignTop);
    errorRow->addWidget(inputError, 1);
    layout->addLayout(errorRow);
    layout->addWidget(Zarvel::Util::createSpacer("emptySpaceBetweenButtons", dialog));
    layout->addWidget(mainAction);
    // Ties the dialog's size to the layout's size hint: it grows and shrinks as the modes show and
    // hide rows, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AccountLoginDialog::Impl::SetTexts() {
    email->setPlaceholderText(Tr("Your mail"));
    password->setPlaceholderText(Tr("Password"));
    passwordReset->setText(Tr("Forgot your password?"));
}

// Brings the widgets in line with mode, or closes the dialog on LoginSuccess. The old error goes
// first, because a mode without an error text would otherwise keep it, and because
// UpdateMainActionButton reads whether the error is hidden.
void AccountLoginDialog::Impl::ApplyMode() {
    HideInputError();
    if (mode == Mode::LoginSuccess) {
        dialog->accept();
        return;
    }
    const ModeLook look = LookOf(mode);
    const auto show = [](QWidget* widget, const char* text) {
        widget->setVisible(text != nullptr);
        return text != nullptr ? Tr(text) : QString();
    };
    title->setText(Tr(look.title));
    message->setText(show(message, look.message));
    infoHint->setText(show(infoHint, look.hint));
    // Only the long hint of the reset modes, which has the row to itself, may wrap.
    infoHint->setWordWrap(look.switchText == nullptr);
    switchMode->setText(show(switchMode, look.switchText));
    email->setVisible(look.showEdits);
    passwordFrame->setVisible(look.showPassword);
    passwordReset->setVisible(look.showReset);
    mainAction->setText(Tr(look.mainText));
    if (look.error != nullptr) {
        ShowInputError(Tr(look.error));
    }
    UpdateMainActionButton();
    // Qt does not re-evaluate style rules that select by property when the property changes, so
    // the repolish has to follow.
    Zarvel::Util::applyProperty(dialog, "DialogMode", QVariant::fromValue(mode));
    Zarvel::Util::repolishWidgetRecursive(dialog);
}

void AccountLoginDialog::Impl::SetMode(Mode newMode) {
    if (newMode == mode) {
        return;
    }
    mode = newMode;
    ApplyMode();
}

// Called on each edit: the first change after a failure returns to the base mode. From LoginError
// this means Login, with the error hidden and the main button enabled again if both fields are
// filled.
void AccountLoginDialog::Impl::LeaveErrorMode() {
    switch (mode) {
    case Mode::RegistrationError:
        SetMode(Mode::Registration);
        break;
    case Mode::LoginError:
        SetMode(Mode::Login);
        break;
    case Mode::ResetPasswordError:
        SetMode(Mode::ResetPassword);
        break;
    default:
        break;
    }
}

void AccountLoginDialog::Impl::ShowInputError(const QString& text) {
    inputError->setText(text);
    inputError->show();
    inputErrorIcon->show();
}

void AccountLoginDialog::Impl::HideInputError() {
    inputError->hide();
    inputErrorIcon->hide();
}

// Decides from the mode whether the main button can be pressed. In Registration, two filled fields
// suffice while no error shows, so a press can report what is wrong; once an error shows, both
// fields must be valid. Login checks no format, and its outcome is left to the controller's
// answer. Error modes keep the button off until an edit leaves them.
void AccountLoginDialog::Impl::UpdateMainActionButton() {
    const bool filled = !email->text().isEmpty() && !password->text().isEmpty();
    bool enabled = false;
    switch (mode) {
    case Mode::Registration:
        enabled = filled && (inputError->isHidden() || (IsEmailValid() && IsPasswordValid()));
        break;
    case Mode::Login:
        enabled = filled;
        break;
    case Mode::ResetPassword:
        enabled = !email->text().isEmpty() && IsEmailValid();
        break;
    case Mode::RegistrationSuccess:
    case Mode::LoginSuccess:
    case Mode::ResetPasswordSuccess:
        enabled = true;
        break;
    case Mode::RegistrationError:
    case Mode::LoginError:
    case Mode::ResetPasswordError:
        enabled = false;
        break;
    }
    mainAction->setEnabled(enabled);
}

void AccountLoginDialog::Impl::SwitchMode() {
    if (mode == Mode::Registration || mode == Mode::RegistrationError) {
        SetMode(Mode::Login);
    } else if (mode == Mode::Login || mode == Mode::LoginError) {
        SetMode(Mode::Registration);
    }
}

// Checks the input again before anything is sent, since in Registration the button can be enabled
// with a malformed address or password. The e-mail is tested first, so with both wrong its error
// is the one reported. After a successful registration or reset request the press just closes the
// dialog.
void AccountLoginDialog::Impl::MainAction() {
    switch (mode) {
    case Mode::Registration:
        if (email->text().isEmpty() || !IsEmailValid()) {
            ShowInputError(Tr(kInvalidEmail));
            UpdateMainActionButton();
        } else if (password->text().isEmpty() || !IsPasswordValid()) {
            ShowInputError(Tr(kInvalidPassword));
            UpdateMainActionButton();
        } else {
            Send(Request::Register);
        }
        break;
    case Mode::Login:
        if (!email->text().isEmpty() && !password->text().isEmpty()) {
            Send(Request::Login);
        }
        break;
    case Mode::ResetPassword:
        if (!email->text().isEmpty() && IsEmailValid()) {
            Send(Request::ResetPassword);
        }
        break;
    case Mode::RegistrationSuccess:
    case Mode::ResetPasswordSuccess:
        dialog->accept();
        break;
    default:
        break;
    }
}

void AccountLoginDialog::Impl::Send(Request request) {
    // Set first: the result may arrive inside the call.
    pending = request;
    // The dialog has to be waiting before the call: if the answer arrives inside it, StopWaiting
    // runs there, and a later start would leave the dialog blocked.
    StartWaiting();
    switch (request) {
    case Request::Register:
        webServices->Register(email->text(), password->text());
        break;
    case Request::Login:
        webServices->Login(email->text(), password->text());
        break;
    case Request::ResetPassword:
        webServices->ResetPassword(email->text());
        break;
    case Request::None:
        break;
    }
}

void AccountLoginDialog::Impl::EmailEdited() {
    LeaveErrorMode();
    UpdateMainActionButton();
    if (mode != Mode::Registration && mode != Mode::ResetPassword) {
        return;
    }
    QString text = email->text();
    int pos = 0;
    // Typing can pass through Intermediate, which changes nothing. Acceptable removes the error;
    // Invalid is reported at once only in ResetPassword, while in Registration it waits for the
    // edit to lose focus or for the main button.
    const QValidator::State state = emailValidator->validate(text, pos);
    if (state == QValidator::Acceptable) {
        HideInputError();
    } else if (state == QValidator::Invalid && mode == Mode::ResetPassword) {
        ShowInputError(Tr(kInvalidEmail));
    }
}

void AccountLoginDialog::Impl::PasswordEdited() {
    LeaveErrorMode();
    UpdateMainActionButton();
    if (mode == Mode::Registration && IsPasswordValid()) {
        HideInputError();
    }
}

void AccountLoginDialog::Impl::StartWaiting() {
    dialog->setEnabled(false);
    // The effect is made once and reused. setGraphicsEffect gives it to the dialog, which deletes
    // it; an effect of another type yields null here and is replaced.
    auto* effect = qobject_cast<GraphicsWaitEffect*>(dialog->graphicsEffect());
    if (effect == nullptr) {
        effect = new GraphicsWaitEffect(nullptr);
        effect->setEnabled(false);
        dialog->setGraphicsEffect(effect);
    }
    effect->Start();
}

void AccountLoginDialog::Impl::StopWaiting() {
    if (auto* effect = qobject_cast<GraphicsWaitEffect*>(dialog->graphicsEffect())) {
        effect->Stop();
        dialog->setEnabled(true);
    }
}

// With Register pending, for example, AuthorizationCompleted arrives as Request::Login and is
// dropped.
void AccountLoginDialog::Impl::OnResult(Request request, Mode result) {
    // A token refresh or the cloud also report sign-ins and failures; they are not this dialog's.
    if (pending != request) {
        return;
    }
    pending = Request::None;
    StopWaiting();
    SetMode(result);
}

void AccountLoginDialog::Impl::OnConnectionError() {
    // No reply says nothing of the e-mail or the password: the offline notice alone speaks, and
    // the form stays as it was, ready to send again. The failure that follows is not this one's.
    if (pending == Request::None) {
        return;
    }
    pending = Request::None;
    StopWaiting();
    UpdateMainActionButton();
}

// Ties each result signal to the request it answers and the mode it leads to. The dialog is the
// context object, so Qt drops the connections when it is destroyed, even if others still hold the
// controller.
void AccountLoginDialog::Impl::ConnectResults() {
    using Controller = ZarvelWebServicesController;
    Controller* source = webServices.get();
    const auto result = [this, source](void (Controller::*signal)(), Request request, Mode mode) {
        QObject::connect(source, signal, dialog, [this, request, mode] { OnResult(request, mode); });
    };
    result(&Controller::AuthorizationFailed, Request::Login, Mode::LoginError);
    result(&Controller::AuthorizationCompleted, Request::Login, Mode::LoginSuccess);
    result(&Controller::PasswordResetEmailFailed, Request::ResetPassword, Mode::ResetPasswordError);
    result(&Controller::PasswordResetEmailCompleted, Request::ResetPassword, Mode::ResetPasswordSuccess);
    result(&Controller::RegistrationCompleted, Request::Register, Mode::RegistrationSuccess);
    result(&Controller::RegistrationFailed, Request::Register, Mode::RegistrationError);
    QObject::connect(source, &Controller::InternetConnectionError, dialog, [this] { OnConnectionError(); });
}

// The order matters: the widgets must exist before texts and modes are applied, and the validators
// before the edits are connected, since the checks use them without a null test.
AccountLoginDialog::AccountLoginDialog(const std::shared_ptr<ZarvelWebServicesController>& webServices,
                                       DialogMode mode, QWidget* parent)
    : QDialog(parent), d(std::make_unique<Impl>(this, webServices, mode)) {
    // Registers the type once per process, before ApplyMode stores the mode in a QVariant.
    static const int registered =
        qRegisterMetaType<DialogMode>("Zarvel::PDF::UI::AccountLoginDialog::DialogMode");
    (void)registered;
    setObjectName("accountLoginDialog");
    d->BuildWidgets();
    d->SetTexts();
    d->emailValidator = Zarvel::Util::GetEmailValidator(this);
    // Requires at least eight characters with a digit, a lower-case and an upper-case letter from
    // the ASCII range: Abcdefg1 passes, abcdefg1 fails for want of a capital. Neither validator is
    // set on its edit here, so typing is not restricted, only judged.
    d->passwordValidator =
        new QRegExpValidator(QRegExp("(?=.*[0-9])(?=.*[a-z])(?=.*[A-Z]).{8,}", Qt::CaseSensitive), this);
    d->ApplyMode();
    d->password->setEchoMode(d->passwordShow->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    d->password->installEventFilter(this);
    d->email->installEventFilter(this);

    connect(d->switchMode, &QPushButton::clicked, this, [this] { d->SwitchMode(); });
    connect(d->passwordReset, &QPushButton::clicked, this, [this] { d->SetMode(ResetPassword); });
    connect(d->mainAction, &QPushButton::clicked, this, [this] { d->MainAction(); });
    connect(d->email, &QLineEdit::textChanged, this, [this] { d->EmailEdited(); });
    connect(d->password, &QLineEdit::textChanged, this, [this] { d->PasswordEdited(); });
    connect(d->passwordShow, &QPushButton::toggled, this,
            [this](bool on) { d->password->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    d->ConnectResults();

    setWindowTitle(" ");
    // Changing window flags hides a widget that is already shown, so this belongs in the
    // constructor. It removes the title bar's question mark button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The e-mail field takes the keys, so what is typed at once is not lost.
    d->email->setFocus();
}

AccountLoginDialog::~AccountLoginDialog() = default;

AccountLoginDialog::DialogMode AccountLoginDialog::GetMode() const { return d->mode; }

// Watches both edits. Leaving a filled, malformed field in Registration shows its error; an empty
// field is left alone, so passing through the form raises none. The event always goes on to the
// base class, so the edits still handle their own focus.
bool AccountLoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == d->password && event->type() == QEvent::FocusIn) {
        Zarvel::Util::applyProperty(d->passwordFrame, "Focus", true);
    } else if (watched == d->password && event->type() == QEvent::FocusOut) {
        Zarvel::Util::applyProperty(d->passwordFrame, "Focus", false);
        if (d->mode == Registration && !d->password->text().isEmpty() && !d->IsPasswordValid()) {
            d->ShowInputError(Tr(kInvalidPassword));
        }
    } else if (watched == d->email && event->type() == QEvent::FocusOut) {
        if (d->mode == Registration && !d->email->text().isEmpty() && !d->IsEmailValid()) {
            d->ShowInputError(Tr(kInvalidEmail));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AccountLoginDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // SetTexts covers the fixed texts and ApplyMode the ones that depend on the mode, so both
        // are needed after a change of language.
        d->SetTexts();
        d->ApplyMode();
    }
    QDialog::changeEvent(event);
}

void AccountLoginDialog::mousePressEvent(QMouseEvent* event) {
    // A click beside an edit ends its editing, so the checks on leaving it run.
    if (d->email->hasFocus() && !d->email->geometry().contains(event->pos())) {
        d->email->clearFocus();
    }
    // The position is in the dialog's coordinates. The password edit's own geometry is relative to
    // its frame, so the frame, a direct child of the dialog, is tested instead; the show button's
    // area thereby counts as inside.
    if (d->password->hasFocus() && !d->passwordFrame->geometry().contains(event->pos())) {
        d->password->clearFocus();
    }
    QDialog::mousePressEvent(event);
}

}  // namespace Zarvel::PDF::UI
