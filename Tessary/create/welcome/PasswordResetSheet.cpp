/*
 * Runs one password reset request from an email field and shows its outcome in the same widget. A
 * click on the send button or Return in the field reaches send(), which checks the state and
 * starts the coroutine run(); that awaits the request handed to the constructor and stores either
 * an answer or a failure. What is visible, enabled and labelled follows from m_sending, m_answer
 * and m_failure through refresh(), so a change of these has to be followed by a call to it.
 * retranslate() sets the words and colours that depend on language and colour scheme, and ends in
 * refresh() for those that also depend on the state.
 */
#include "Tessary/create/welcome/PasswordResetSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/create/welcome/WelcomeRules.h"
#include "Tessary/create/welcome/WelcomeSpinner.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tessary {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace

PasswordResetSheet::PasswordResetSheet(Request request, const QString &email, QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
{
    setObjectName(QStringLiteral("PasswordResetSheet"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("passwordReset.title"));
    m_title->setFont(uiFont(17, QFont::DemiBold));
    column->addWidget(m_title);

    m_lead = new QLabel(this);
    m_lead->setFont(uiFont(12));
    m_lead->setWordWrap(true);
    column->addWidget(m_lead);

    m_field = new QLineEdit(email, this);
    m_field->setObjectName(QStringLiteral("passwordReset.email"));
    m_field->setFont(uiFont(13));
    m_field->setMinimumHeight(30);
    m_field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addWidget(m_field);
    // Focus given to the sheet as a whole lands in the address field.
    setFocusProxy(m_field);

    m_answerLabel = new QLabel(this);
    m_answerLabel->setObjectName(QStringLiteral("passwordReset.answer"));
    m_answerLabel->setFont(uiFont(12));
    m_answerLabel->setWordWrap(true);
    // The answer comes from the request and not from this code, so markup in it is shown as
    // characters and not interpreted.
    m_answerLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_answerLabel);

    m_failureLabel = new QLabel(this);
    m_failureLabel->setObjectName(QStringLiteral("passwordReset.failure"));
    m_failureLabel->setFont(uiFont(12));
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_failureLabel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_close = new TessaryButton(ButtonKind::secondary, this);
    m_close->setObjectName(QStringLiteral("passwordReset.close"));
    m_spinner = new WelcomeSpinner(secondaryColor(Appearance::instance().colorScheme()), this);
    m_send = new TessaryButton(ButtonKind::primary, this);
    m_send->setObjectName(QStringLiteral("passwordReset.send"));
    m_send->setFont(uiFont(14, QFont::DemiBold));
    // In a dialog an auto-default button is pressed by Return. The field already turns Return into
    // send(), so neither button may react to the same key.
    m_close->setAutoDefault(false);
    m_send->setAutoDefault(false);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_send);
    column->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &PasswordResetSheet::closeRequested);
    connect(m_send, &QPushButton::clicked, this, &PasswordResetSheet::send);
    connect(m_field, &QLineEdit::returnPressed, this, &PasswordResetSheet::send);
    // Typing changes whether the address can be sent; refresh() leaves the field's text alone, so
    // this does not loop.
    connect(m_field, &QLineEdit::textChanged, this, &PasswordResetSheet::refresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &PasswordResetSheet::retranslate);
    // Comes last because it reaches, partly through refresh(), the labels, the field, both buttons
    // and the spinner, which must exist by then.
    retranslate();
}

void PasswordResetSheet::send()
{
    // Return gets here without passing the send button, so its disabled or hidden state is no
    // protection and the conditions are tested again. An empty request function also ends here.
    if (m_answer || !m_request || !canRequestPasswordReset(m_field->text(), m_sending))
        return;
    // Set before run(), which executes at once up to its first suspension. If the request finishes
    // without suspending, run() has already cleared the flag on return; setting it afterwards
    // would leave the sheet sending for ever.
    m_sending = true;
    m_failure.reset();
    refresh();
    run(trimmedEmail(m_field->text()));
}

// The address is taken by value so that it lives in the coroutine's frame; a reference to send()'s
// temporary would dangle after the first suspension.
QCoro::Task<> PasswordResetSheet::run(QString email)
{
    QPointer<PasswordResetSheet> self(this);
    std::optional<QString> answer;
    try {
        answer = co_await m_request(std::move(email));
    } catch (...) {
        // The service's own words for a refusal are not shown: one fixed text says what to do.
    }
    // The sheet can be deleted while the request is awaited, so no member may be touched before
    // this test.
    if (!self)
        co_return;
    m_sending = false;
    // Having an answer counts, not its text: an empty string still confirms the request and locks
    // the sheet.
    if (answer)
        m_answer = std::move(answer);
    else
        m_failure = text(kFailureText);
    refresh();
}

void PasswordResetSheet::refresh()
{
    // While sending, the field is locked, the send button stays but has no words, and the spinner
    // shows. An answer hides the send button and keeps the field locked; a failure unlocks both
    // for another try.
    m_field->setEnabled(!m_sending && !m_answer);
    m_answerLabel->setText(m_answer.value_or(QString()));
    m_answerLabel->setVisible(m_answer.has_value());
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_failureLabel->setVisible(m_failure.has_value());
    m_close->setText(m_answer ? text("Done") : text("Cancel"));
    m_send->setVisible(!m_answer);
    m_send->setEnabled(canRequestPasswordReset(m_field->text(), m_sending));
    m_send->setText(m_sending ? QString() : text("Send link"));
    m_spinner->setVisible(m_sending);
}

void PasswordResetSheet::retranslate()
{
    // The style sheets hold finished colour values, so they are built again for each scheme.
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QString title = text("Reset your password");
    setWindowTitle(title);
    m_title->setText(title);
    m_title->setStyleSheet(textColorRule(primaryColor(scheme)));
    m_lead->setText(text("Enter the email of your Vemaris account. We'll send a link to set a new password."));
    m_lead->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_field->setPlaceholderText(text("Email"));
    m_field->setAccessibleName(text("Email"));
    m_answerLabel->setStyleSheet(textColorRule(namedColor(NamedColor::appMint, scheme)));
    m_failureLabel->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    refresh();
}

void PasswordResetSheet::changeEvent(QEvent *event)
{
    // Setting the window title in retranslate() sends another change event here, but of a
    // different type, so it does not recurse.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PasswordResetSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

} // namespace tessary
