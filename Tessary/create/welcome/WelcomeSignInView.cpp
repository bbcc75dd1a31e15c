/*
 * Builds the sign-in card over the welcome backdrop and keeps it in step with the model. Signals
 * from the model, the sign-in and the connections, and typing in either field, lead to refresh,
 * which works out from the current state what is shown and enabled. The actions check their
 * conditions, then hand over to the sign-in or the connections, whose progress comes back through
 * the connection status. The e-mail check differs: the view awaits its answer in a coroutine and
 * picks the next step from it. Fixed texts are set by retranslate, which ends in refresh, so the
 * widgets have to exist before either runs.
 */
#include "Tessary/create/welcome/WelcomeSignInView.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/create/welcome/GoogleSignInMark.h"
#include "Tessary/create/welcome/PasswordResetSheet.h"
#include "Tessary/create/welcome/SignInField.h"
#include "Tessary/create/welcome/WelcomeGlass.h"
#include "Tessary/create/welcome/WelcomeLanguageButton.h"
#include "Tessary/create/welcome/WelcomeSpinner.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ManagedAccountSignIn.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VemarisWordmark.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The general chat records here whether the service offers a free chat; the welcome only reads it.
constexpr char kFreeChatOfferedKey[] = "chat.freeChatOffered";
constexpr int kLanguageMargin = 18;

const QColor kWhite(Qt::white);

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

QString colorRule(const QColor &color)
{
    // HexArgb writes the alpha into the style sheet as well, so a translucent colour stays
    // translucent.
    return QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
}

QLabel *label(QWidget *parent, const char *name, QFont font, const QColor &color)
{
    auto *made = new QLabel(parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setFont(font);
    made->setStyleSheet(colorRule(color));
    return made;
}

// A wrapping message in the coral colour, shown as plain text whatever it holds.
QLabel *messageLabel(QWidget *parent, const char *name)
{
    QLabel *made = label(parent, name, uiFont(13), namedColor(NamedColor::appCoral, ColorScheme::dark));
    // errorText can return a message just as the service sent it. As plain text its markup, if it
    // has some, is shown as characters and not interpreted.
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    made->hide();
    return made;
}

// A plain text button (no frame) in `color`.
QToolButton *textButton(QWidget *parent, const char *name, QFont font, const QColor &color)
{
    auto *made = new QToolButton(parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setAutoRaise(true);
    made->setCursor(Qt::PointingHandCursor);
    made->setFont(font);
    // The colour at 40 % marks the disabled state, since the button has no frame that could show
    // it.
    made->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; padding: 0; }"
                                       "QToolButton:disabled { color: %2; }")
                            .arg(color.name(QColor::HexArgb), withOpacity(color, 0.4).name(QColor::HexArgb)));
    return made;
}

// A row of a spinner (optional) and a text centred inside a button, which keeps the clicks.
QWidget *buttonLabel(QPushButton *button, QWidget *leading, QLabel *text)
{
    // The layout sits inside the button, whose own text stays empty; a stretch on either side
    // centres the row. Assistive tools therefore find no text on the button, and retranslate gives
    // it an accessible name. The return value is the button itself.
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(14, 0, 14, 0);
    // The Google mark stands 12 px from its text, a spinner 8 px.
    row->setSpacing(leading && qobject_cast<GoogleSignInMark *>(leading) ? 12 : 8);
    row->addStretch(1);
    if (leading) {
        leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(leading);
    }
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text);
    row->addStretch(1);
    return button;
}

// A line of white at 12 %, 1 px high.
QWidget *hairline(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(withOpacity(kWhite, 0.12).name(QColor::HexArgb)));
    return line;
}

// Catches the clicks outside the open language panel and closes it.
class ClickCatcher final : public QWidget {
public:
    ClickCatcher(QWidget *parent, std::function<void()> clicked)
        : QWidget(parent)
        , m_clicked(std::move(clicked))
    {
        setObjectName(QStringLiteral("welcome.clickCatcher"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press keeps it from going on to the parent, so the click that closes the
        // panel does nothing else.
        event->accept();
        m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

// The selected provider wins if the model still knows it, else the first one in the list. With no
// providers the result is a null id, for which the status lookups find no entry.
QUuid WelcomeSignInView::welcomeProvider(const AppModel &model)
{
    if (model.provider(model.selectedProviderID()))
        return model.selectedProviderID();
    return model.providers().empty() ? QUuid() : model.providers().front().id;
}

WelcomeSignInView::WelcomeSignInView(AppModel &model, QUuid providerID, bool offersLanguagePicker,
    WelcomeBackdrop::Services backdropServices, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_signIn(ManagedAccountSignIn::of(model))
    , m_connections(ProviderConnections::of(model))
    , m_providerID(providerID)
    , m_offersLanguagePicker(offersLanguagePicker)
    , m_backdrop(new WelcomeBackdrop(model.configuration().ui.welcomeReel, std::move(backdropServices), this))
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("WelcomeSignInView"));
    // The welcome always draws dark, over its picture, whatever the program's appearance.
    setProperty(kFixedColorSchemeProperty, QStringLiteral("dark"));
    setPalette(paletteFor(ColorScheme::dark));
    setAutoFillBackground(true);
    // Starts from the dark palette set just above and replaces its window colour, so the view
    // fills itself with pure black behind the backdrop.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setMinimumSize(480, 560);

    m_scroll->setObjectName(QStringLiteral("welcome.scroll"));

    scrollWithContent(*m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(40, 40, 40, 40);
    pageColumn->setSpacing(0);
    // This stretch and the one after the card centre the card vertically. When the window is lower
    // than the page, both shrink to nothing and the page scrolls.
    pageColumn->addStretch(1);
    buildCard();
    pageColumn->addWidget(m_card, 0, Qt::AlignHCenter);
    pageColumn->addStretch(1);
    m_scroll->setWidget(page);
    // The picture shows through the page: the scroll area would fill both with the window colour.
    page->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    // The click catcher and the picker are made together or not at all, so a test of m_language
    // covers both. The catcher stays hidden until the picker opens, so its click handler cannot
    // run before m_language is set.
    if (m_offersLanguagePicker) {
        m_clickCatcher = new ClickCatcher(this, [this] { m_language->setOpen(false); });
        m_clickCatcher->hide();
        m_language = new WelcomeLanguageButton(this);
        connect(m_language, &WelcomeLanguageButton::openChanged, this, [this](bool open) {
            // The stacking order matters. The catcher rises above the card to take the clicks
            // outside the panel, then the picker rises above the catcher, which would otherwise
            // take the clicks meant for the list. The picker is placed again because its size hint
            // has changed with the panel.
            m_clickCatcher->setVisible(open);
            if (open)
                m_clickCatcher->raise();
            m_language->raise();
            placeLanguagePicker();
        });
    }

    connect(m_model, &AppModel::connectionStatusChanged, this, &WelcomeSignInView::refresh);
    connect(m_model, &AppModel::welcomeChanged, this, &WelcomeSignInView::refresh);
    // The connections and the sign-in may be null. The view then still shows its card, and the
    // actions that need them return early.
    if (m_connections)
        connect(m_connections, &ProviderConnections::connectionsChanged, this, &WelcomeSignInView::refresh);
    if (m_signIn)
        connect(m_signIn, &ManagedAccountSignIn::browserWaitingChanged, this, &WelcomeSignInView::refresh);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &WelcomeSignInView::retranslate);
    // Both calls end in refresh, which touches the widgets of the card, so they have to come after
    // buildCard.
    retranslate();
    setStep(WelcomeStep::email);
}

// The reset sheet is made on the window, not on this view, so it does not go away with the view's
// children. deleteLater lets events under way in the sheet finish first.
WelcomeSignInView::~WelcomeSignInView()
{
    if (m_resetSheet)
        m_resetSheet->deleteLater();
}

QWidget *WelcomeSignInView::card() const
{
    return m_card;
}

void WelcomeSignInView::buildCard()
{
    // Made without a parent; adding it to the page's layout gives it one.
    m_card = new WelcomeGlass(20, 0.25, 0.12);
    m_card->setObjectName(QStringLiteral("welcome.card"));
    // The 64 are the side margins of 32 set below, so kCardWidth is the width left for the
    // contents.
    m_card->setFixedWidth(kCardWidth + 64);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(32, 30, 32, 30);
    column->setSpacing(24);

    // The header: wordmark, title, the free chat when the service offers one.
    auto *header = new QVBoxLayout;
    header->setSpacing(12);
    auto *wordmark = new VemarisWordmark(40, m_card);
    header->addWidget(wordmark, 0, Qt::AlignHCenter);
    m_title = label(m_card, "welcome.title", uiFont(24, QFont::DemiBold), kWhite);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setContentsMargins(0, 4, 0, 0);
    header->addWidget(m_title);
    m_freeChat = new QWidget(m_card);
    m_freeChat->setObjectName(QStringLiteral("welcome.freeChat"));
    auto *freeRow = new QHBoxLayout(m_freeChat);
    freeRow->setContentsMargins(0, 0, 0, 0);
    freeRow->setSpacing(6);
    const QColor mint = namedColor(NamedColor::appMint, ColorScheme::dark);
    auto *gift = new QLabel(m_freeChat);
    gift->setPixmap(symbolIcon(QStringLiteral("gift"), mint).pixmap(13, 13));
    m_freeChatText = label(m_freeChat, "welcome.freeChat.text", uiFont(12.5, QFont::Medium), mint);
    freeRow->addWidget(gift);
    freeRow->addWidget(m_freeChatText);
    header->addWidget(m_freeChat, 0, Qt::AlignHCenter);
    column->addLayout(header);

    // The state section.
    auto *section = new QVBoxLayout;
    section->setSpacing(12);
    m_banner = new QWidget(m_card);
    m_banner->setObjectName(QStringLiteral("welcome.signedIn"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(0, 0, 0, 0);
    bannerRow->setSpacing(6);
    auto *check = new QLabel(m_banner);
    check->setPixmap(symbolIcon(QStringLiteral("checkmark.circle"), mint).pixmap(14, 14));
    m_bannerText = label(m_banner, "welcome.signedIn.text", uiFont(13, QFont::Medium), mint);
    bannerRow->addWidget(check);
    bannerRow->addWidget(m_bannerText);
    section->addWidget(m_banner, 0, Qt::AlignHCenter);
    // Both steps sit in the column all the time and refresh shows at most one of them. A hidden
    // step takes no height, so the card shrinks to fit the step on show.
    section->addWidget(buildEmailStep());
    section->addWidget(buildPasswordStep());
    buildStatusAndFailure(section);
    column->addLayout(section);

    m_terms = label(m_card, "welcome.terms", uiFont(11.5), secondaryColor(ColorScheme::dark));
    m_terms->setTextFormat(Qt::RichText);
    m_terms->setWordWrap(true);
    m_terms->setAlignment(Qt::AlignCenter);
    // Links arrive through linkActivated instead and go to openLink, so they open with the browser
    // opener of the model's environment.
    m_terms->setOpenExternalLinks(false);
    m_terms->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_terms, &QLabel::linkActivated, this, [this](const QString &link) { openLink(QUrl(link)); });
    column->addWidget(m_terms);
}

QWidget *WelcomeSignInView::buildEmailStep()
{
    // The Google section and the e-mail form are separate widgets, because where Google is not
    // offered the first is hidden, divider included, while the form stays.
    auto *step = new QWidget(m_card);
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // "Continue with Google" and the "or" divider.
    m_googleSection = new QWidget(step);
    m_googleSection->setObjectName(QStringLiteral("welcome.googleSection"));
    auto *google = new QVBoxLayout(m_googleSection);
    google->setContentsMargins(0, 0, 0, 0);
    google->setSpacing(12);
    m_google = new TessaryButton(ButtonKind::secondary, m_googleSection);
    m_google->setObjectName(QStringLiteral("welcome.google"));
    m_google->setMinimumHeight(44);
    m_googleText = label(m_google, "welcome.google.text", uiFont(13, QFont::Medium), kWhite);
    buttonLabel(m_google, new GoogleSignInMark(m_google), m_googleText);
    connect(m_google, &QPushButton::clicked, this, &WelcomeSignInView::signInWithGoogle);
    google->addWidget(m_google);
    auto *divider = new QHBoxLayout;
    divider->setContentsMargins(0, 4, 0, 4);
    divider->setSpacing(10);
    m_or = label(m_googleSection, "welcome.or", uiFont(12), secondaryColor(ColorScheme::dark));
    divider->addWidget(hairline(m_googleSection), 1, Qt::AlignVCenter);
    divider->addWidget(m_or);
    divider->addWidget(hairline(m_googleSection), 1, Qt::AlignVCenter);
    google->addLayout(divider);
    column->addWidget(m_googleSection);

    // The e-mail form.
    m_emailForm = new QWidget(step);
    m_emailForm->setObjectName(QStringLiteral("welcome.emailForm"));
    auto *form = new QVBoxLayout(m_emailForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    m_emailField = new SignInField(m_emailForm);
    m_email = new QLineEdit(m_emailField);
    m_email->setObjectName(QStringLiteral("welcome.email"));
    // A hint to input methods such as on-screen keyboards; it does not restrict what can be typed.
    // isEmailValid does the checking.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setPlaceholderText(QStringLiteral("name@example.com"));
    m_emailField->addContent(m_email);
    // Return reaches continueWithEmail even while the button is disabled, so that method repeats
    // the button's conditions.
    connect(m_email, &QLineEdit::returnPressed, this, &WelcomeSignInView::continueWithEmail);
    connect(m_email, &QLineEdit::textChanged, this, &WelcomeSignInView::refresh);
    form->addWidget(m_emailField);
    m_emailError = messageLabel(m_emailForm, "welcome.email.error");
    form->addWidget(m_emailError);
    m_continue = new TessaryButton(ButtonKind::primary, m_emailForm);
    m_continue->setObjectName(QStringLiteral("welcome.continue"));
    m_continue->setMinimumHeight(42);
    // In a dialog an auto-default button answers Return too, and the field's returnPressed already
    // starts the check.
    m_continue->setAutoDefault(false);
    m_checkingSpinner = new WelcomeSpinner(kWhite, m_continue);
    m_continueText = label(m_continue, "welcome.continue.text", uiFont(14, QFont::DemiBold), kWhite);
    buttonLabel(m_continue, m_checkingSpinner, m_continueText);
    connect(m_continue, &QPushButton::clicked, this, &WelcomeSignInView::continueWithEmail);
    form->addWidget(m_continue);
    column->addWidget(m_emailForm);
    return step;
}

// One form serves both password steps. refresh shows the title and the hint for a new account, and
// the "Forgot password?" row for an existing one.
QWidget *WelcomeSignInView::buildPasswordStep()
{
    m_passwordForm = new QWidget(m_card);
    m_passwordForm->setObjectName(QStringLiteral("welcome.passwordForm"));
    auto *column = new QVBoxLayout(m_passwordForm);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *emailRow = new QHBoxLayout;
    emailRow->setSpacing(6);
    m_shownEmail = label(m_passwordForm, "welcome.shownEmail", uiFont(13, QFont::Medium), kWhite);
    m_shownEmail->setTextFormat(Qt::PlainText);
    // With the Ignored policy and a minimum of 1 px the label takes the width the row leaves it,
    // whatever its text asks for. A long address therefore cannot push "Change" out of the card;
    // refresh elides it to the label's width.
    m_shownEmail->setMinimumWidth(1);
    m_shownEmail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_change = textButton(m_passwordForm, "welcome.change", uiFont(13), namedColor(NamedColor::appAccent, ColorScheme::dark));
    connect(m_change, &QToolButton::clicked, this, &WelcomeSignInView::changeEmail);
    emailRow->addWidget(m_shownEmail, 1);
    emailRow->addSpacing(6);
    emailRow->addWidget(m_change);
    column->addLayout(emailRow);

    m_createTitle = label(m_passwordForm, "welcome.createTitle", uiFont(15, QFont::DemiBold), kWhite);
    m_createHint = label(m_passwordForm, "welcome.createHint", uiFont(12), secondaryColor(ColorScheme::dark));
    m_createHint->setWordWrap(true);
    column->addWidget(m_createTitle);
    column->addWidget(m_createHint);

    auto *field = new SignInField(m_passwordForm);
    m_password = new QLineEdit(field);
    m_password->setObjectName(QStringLiteral("welcome.password"));
    m_password->setEchoMode(QLineEdit::Password);
    field->addContent(m_password);
    m_showPassword = new QToolButton(field);
    m_showPassword->setObjectName(QStringLiteral("welcome.showPassword"));
    m_showPassword->setAutoRaise(true);
    m_showPassword->setFixedSize(26, 26);
    m_showPassword->setIconSize(QSize(14, 14));
    m_showPassword->setCursor(Qt::PointingHandCursor);
    m_showPassword->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    field->addContent(m_showPassword);
    // The echo mode is the sole record of whether the password is shown. Clicking moves the focus
    // back to the field, and retranslate reads the mode to renew the icon and its texts.
    connect(m_showPassword, &QToolButton::clicked, this, [this] {
        m_password->setEchoMode(m_password->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        m_password->setFocus(Qt::OtherFocusReason);
        retranslate();
    });
    connect(m_password, &QLineEdit::returnPressed, this, &WelcomeSignInView::submitPassword);
    connect(m_password, &QLineEdit::textChanged, this, &WelcomeSignInView::refresh);
    column->addWidget(field);

    // Shows the same m_stepError as the label of the e-mail form. At most one of the two forms is
    // visible, so the message appears once.
    m_passwordError = messageLabel(m_passwordForm, "welcome.password.error");
    column->addWidget(m_passwordError);

    m_submit = new TessaryButton(ButtonKind::primary, m_passwordForm);
    m_submit->setObjectName(QStringLiteral("welcome.submit"));
    m_submit->setMinimumHeight(42);
    m_submit->setFont(uiFont(14, QFont::DemiBold));
    m_submit->setAutoDefault(false);
    connect(m_submit, &QPushButton::clicked, this, &WelcomeSignInView::submitPassword);
    column->addWidget(m_submit);

    // The button and its stretch share a widget, so hiding the row also removes its height and
    // spacing from the form.
    m_forgotRow = new QWidget(m_passwordForm);
    auto *forgotRow = new QHBoxLayout(m_forgotRow);
    forgotRow->setContentsMargins(0, 0, 0, 0);
    m_forgot = textButton(m_forgotRow, "welcome.forgot", uiFont(13), namedColor(NamedColor::appAccent, ColorScheme::dark));
    connect(m_forgot, &QToolButton::clicked, this, &WelcomeSignInView::showPasswordReset);
    forgotRow->addStretch(1);
    forgotRow->addWidget(m_forgot);
    column->addWidget(m_forgotRow);
    return m_passwordForm;
}

// Adds the rows below the steps: progress, failure, support link, retry and the other way to sign
// in. They go straight into `section`, so the caller has no use for the returned status row.
// refresh decides which of them show.
QWidget *WelcomeSignInView::buildStatusAndFailure(QVBoxLayout *section)
{
    m_statusRow = new QWidget(m_card);
    m_statusRow->setObjectName(QStringLiteral("welcome.status"));
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(10);
    status->addStretch(1);
    status->addWidget(new WelcomeSpinner(secondaryColor(ColorScheme::dark), m_statusRow));
    m_statusText = label(m_statusRow, "welcome.status.text", uiFont(13), secondaryColor(ColorScheme::dark));
    status->addWidget(m_statusText);
    m_cancelBrowser = new TessaryButton(ButtonKind::quiet, m_statusRow);
    m_cancelBrowser->setObjectName(QStringLiteral("welcome.cancelBrowser"));
    m_cancelBrowser->setAutoDefault(false);
    connect(m_cancelBrowser, &QPushButton::clicked, this, &WelcomeSignInView::cancelBrowserSignIn);
    status->addWidget(m_cancelBrowser);
    status->addStretch(1);
    section->addWidget(m_statusRow);

    // Carries the failure of the connection as the model reports it, unlike m_stepError, which the
    // view sets itself when an e-mail check or a password is turned down.
    m_failure = messageLabel(m_card, "welcome.failure");
    m_failure->setAlignment(Qt::AlignCenter);
    section->addWidget(m_failure);
    m_support = label(m_card, "welcome.support", uiFont(13), namedColor(NamedColor::appAccent, ColorScheme::dark));
    m_support->setTextFormat(Qt::RichText);
    m_support->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_support, &QLabel::linkActivated, this, [this](const QString &link) { openLink(QUrl(link)); });
    section->addWidget(m_support, 0, Qt::AlignHCenter);
    m_retry = new TessaryButton(ButtonKind::primary, m_card);
    m_retry->setObjectName(QStringLiteral("welcome.retry"));
    m_retry->setMinimumHeight(42);
    m_retry->setFont(uiFont(14, QFont::DemiBold));
    m_retry->setAutoDefault(false);
    connect(m_retry, &QPushButton::clicked, this, &WelcomeSignInView::retryConnection);
    section->addWidget(m_retry);
    m_another = textButton(m_card, "welcome.another", uiFont(11), secondaryColor(ColorScheme::dark));
    connect(m_another, &QToolButton::clicked, this, &WelcomeSignInView::signInAnotherWay);
    section->addWidget(m_another, 0, Qt::AlignHCenter);
    return m_statusRow;
}

bool WelcomeSignInView::isConnecting() const
{
    if (!m_model)
        return false;
    const auto found = m_model->connectionStatus().find(m_providerID);
    // A provider without a status entry counts as not connecting.
    return found != m_model->connectionStatus().end() && found->second.state == ConnectionStatus::State::connecting;
}

// Tells whether the account's sign-in went through, which can be true while the connection is
// still being made or has failed. The texts and the buttons depend on this difference.
bool WelcomeSignInView::isSignedIn() const
{
    return m_signIn && m_signIn->signInCompleted().contains(m_providerID);
}

bool WelcomeSignInView::isBrowserWaiting() const
{
    // The waiting flag names no provider, so it counts here just while this view's provider is
    // connecting.
    return m_signIn && m_signIn->isBrowserSignInWaiting() && isConnecting();
}

// Without a site domain the site counts as not regional, which leaves the decision to the
// interface language. The call below is qualified because this method hides the free function of
// the same name.
bool WelcomeSignInView::googleOffered() const
{
    bool regional = false;
    if (m_model && m_model->environment().siteDomain) {
        SiteDomain &site = *m_model->environment().siteDomain;
        regional = site.current() == site.domains().regional;
    }
    return tessary::googleOffered(regional, AppLanguage::current());
}

std::optional<QString> WelcomeSignInView::connectionErrorText() const
{
    if (!m_model)
        return std::nullopt;
    const auto found = m_model->connectionStatus().find(m_providerID);
    // A text exists for the failed state alone, so an empty result also covers a provider without
    // a status and one that is connecting or connected.
    if (found == m_model->connectionStatus().end() || found->second.state != ConnectionStatus::State::failed)
        return std::nullopt;
    // The step on show matters: on the new-account step a plain refusal appears in the service's
    // own words, on the others it is replaced by a fixed text.
    return errorText(found->second.message, isSignedIn(), m_step == WelcomeStep::create, googleOffered());
}

bool WelcomeSignInView::freeChatOffered() const
{
    if (!m_model)
        return false;
    const auto &environment = m_model->environment();
    // The standard defaults take precedence; the environment's other defaults serve when there are
    // none. With neither, no free chat is announced.
    const auto &defaults = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
    return defaults && defaults->boolean(QString::fromLatin1(kFreeChatOfferedKey));
}

void WelcomeSignInView::continueWithEmail()
{
    // The conditions of the button are tested again here, because Return in the field calls this
    // directly. m_checking is set before the check starts, so a second Return during the check
    // ends here.
    if (!isEmailValid(m_email->text()) || m_checking || isConnecting() || !m_signIn)
        return;
    m_stepError.reset();
    m_checking = true;
    refresh();
    // The returned task is not awaited. A QCoro task starts at once and runs on by itself, and
    // checkEmail deals with its own failure.
    checkEmail(trimmedEmail(m_email->text()));
}

// The view can be destroyed while the request is under way, so members are touched after the wait
// just when `self` still stands. The address is passed by value because the coroutine outlives the
// caller's temporary string.
QCoro::Task<> WelcomeSignInView::checkEmail(QString email)
{
    QPointer<WelcomeSignInView> self(this);
    QPointer<ManagedAccountSignIn> signIn = m_signIn;
    const QUuid provider = m_providerID;
    std::optional<bool> exists;
    std::exception_ptr failure;
    try {
        exists = co_await signIn->checkEmail(provider, std::move(email));
    } catch (...) {
        // Kept and handled after the try block, so success and failure share the one test that the
        // view still exists.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before setStep or refresh, since both update the spinner and the button from it.
    m_checking = false;
    if (exists) {
        m_password->clear();
        m_password->setEchoMode(QLineEdit::Password);
        setStep(stepAfterEmailCheck(*exists));
    } else {
        // Neither signed in nor creating, so the service's own words are not shown: a message with
        // "timed out" becomes the network text, an unknown one the generic text. The qualified
        // name reaches the free function that this class's method of the same name hides.
        m_stepError = errorText(tessary::connectionErrorText(failure), false, false, googleOffered());
        refresh();
    }
}

void WelcomeSignInView::submitPassword()
{
    // Return gets here even with the button disabled. On the new-account step a password of 4
    // characters therefore gets the message below instead of silence.
    switch (passwordSubmission(m_step, m_password->text(), isConnecting())) {
    case PasswordSubmission::ignored:
        return;
    case PasswordSubmission::tooShort:
        // The 6 is written out in this text and in the hint of the new-account step. Both have to
        // change together with kNewPasswordMinimumLength.
        m_stepError = text("Password must be at least 6 characters.");
        refresh();
        return;
    case PasswordSubmission::send:
        break;
    }
    if (!m_signIn)
        return;
    m_stepError.reset();
    // The password lives on only in the sign-in that takes it.
    const QString password = m_password->text();
    // Copied first, since this empties the field. Clearing also sends textChanged, which runs
    // refresh.
    m_password->clear();
    const bool create = m_step == WelcomeStep::create;
    refresh();
    // Nothing is returned here. Progress and failure show up in the connection status, whose
    // change signal runs refresh.
    m_signIn->signInWithPassword(m_providerID, trimmedEmail(m_email->text()), password, create);
}

void WelcomeSignInView::signInWithGoogle()
{
    // Browser sign-in needs an OAuth configuration for the provider. refresh disables the button
    // by the same test.
    if (isConnecting() || !m_signIn || !m_signIn->nativeOAuthConfiguration(m_providerID))
        return;
    m_signIn->signInWithBrowser(m_providerID);
}

void WelcomeSignInView::cancelBrowserSignIn()
{
    if (m_signIn)
        m_signIn->cancelBrowserSignIn();
}

// The address stays in its field for editing, while the password and the message of the step are
// dropped.
void WelcomeSignInView::changeEmail()
{
    m_password->clear();
    m_stepError.reset();
    setStep(WelcomeStep::email);
}

void WelcomeSignInView::retryConnection()
{
    if (isConnecting() || !m_connections)
        return;
    // Stays empty when no sign-in key is waiting for this provider. A waiting key is copied out of
    // the map, so the call below does not depend on the map's entry.
    std::optional<QString> key;
    const auto &pending = m_connections->pendingSignInKeys();
    if (const auto found = pending.find(m_providerID); found != pending.end())
        key = found->second;
    m_connections->setProviderSecret(key, m_providerID);
}

void WelcomeSignInView::signInAnotherWay()
{
    // Makes refresh show the sign-in step although the account counts as signed in, and hides the
    // "Sign in another way" button.
    m_alternateSignIn = true;
    refresh();
}

void WelcomeSignInView::showPasswordReset()
{
    // Lets one sheet exist at a time; the finished handler clears the pointer, and the next click
    // can make another.
    if (m_resetSheet || !m_signIn)
        return;
    QPointer<ManagedAccountSignIn> signIn = m_signIn;
    const QUuid provider = m_providerID;
    // Holds a weak pointer to the sign-in and a copy of the id, not the view, so the request does
    // not depend on the view's lifetime. If the sign-in is gone, the exception ends the request as
    // a failure.
    PasswordResetSheet::Request request = [signIn, provider](QString email) -> QCoro::Task<QString> {
        if (!signIn)
            throw std::runtime_error("the sign-in is gone");
        co_return co_await signIn->requestPasswordReset(provider, std::move(email));
    };
    auto *sheet = new PasswordResetSheet(std::move(request), trimmedEmail(m_email->text()));
    m_resetSheet = new SheetDialog(window(), sheet);
    // The dialog deletes itself on closing, which is why the finished handler has to drop the
    // pointer to it.
    m_resetSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &PasswordResetSheet::closeRequested, m_resetSheet, &QDialog::reject);
    connect(m_resetSheet, &QDialog::finished, this, [this] {
        m_resetSheet = nullptr;
        refresh();
    });
    // open returns at once, without an event loop of its own, so the code after a close belongs in
    // the finished handler.
    m_resetSheet->open();
}

// refresh comes first because it makes the form of the new step visible, and with it the field to
// focus. A view not yet on screen skips the focus; showEvent sets it later.
void WelcomeSignInView::setStep(WelcomeStep step)
{
    m_step = step;
    refresh();
    if (!isVisible())
        return;
    if (step == WelcomeStep::email)
        m_email->setFocus(Qt::OtherFocusReason);
    else
        m_password->setFocus(Qt::OtherFocusReason);
}

// Can run at any time and any number of times, since it derives everything from the present state.
// It writes to labels, visibility and enabled states but not to the two input fields, whose
// textChanged would call it again.
void WelcomeSignInView::refresh()
{
    const bool connecting = isConnecting();
    const bool signedIn = isSignedIn();
    const bool switching = m_connections && m_connections->switchingLanguage();
    const std::optional<QString> failure = connectionErrorText();
    // Someone who is signed in does not see the steps again unless they asked for another way to
    // sign in.
    const bool showStep = !signedIn || m_alternateSignIn;

    m_freeChat->setVisible(freeChatOffered());
    // Shown together with a failure, so that the message below is read as a failed connection and
    // not as a failed sign-in.
    m_banner->setVisible(signedIn && failure.has_value());

    const bool emailStep = showStep && m_step == WelcomeStep::email;
    const bool google = googleOffered();
    m_googleSection->setVisible(emailStep && google);
    m_google->setEnabled(!connecting && m_signIn && m_signIn->nativeOAuthConfiguration(m_providerID).has_value());
    m_emailForm->setVisible(emailStep);
    m_emailForm->setEnabled(!connecting);
    m_emailError->setText(m_stepError.value_or(QString()));
    m_emailError->setVisible(m_stepError.has_value());
    // The same tests as in continueWithEmail, so the button is not offered for an address the
    // method would ignore.
    m_continue->setEnabled(!connecting && !m_checking && isEmailValid(m_email->text()));
    m_checkingSpinner->setVisible(m_checking);

    m_passwordForm->setVisible(showStep && m_step != WelcomeStep::email);
    m_passwordForm->setEnabled(!connecting);
    m_change->setEnabled(!connecting);
    m_createTitle->setVisible(m_step == WelcomeStep::create);
    m_createHint->setVisible(m_step == WelcomeStep::create);
    // The middle is elided, which keeps the start of the address and its domain readable, and the
    // tooltip holds it in full. Before the first layout the label's width means little, so at
    // least 40 px are assumed; resizeEvent runs refresh again when the view's size changes.
    const QString shown = trimmedEmail(m_email->text());
    m_shownEmail->setText(QFontMetrics(m_shownEmail->font())
                              .elidedText(shown, Qt::ElideMiddle, std::max(40, m_shownEmail->width())));
    m_shownEmail->setToolTip(shown);
    m_passwordError->setText(m_stepError.value_or(QString()));
    m_passwordError->setVisible(m_stepError.has_value());
    m_submit->setEnabled(!connecting && canSubmitPassword(m_step, m_password->text()));
    m_forgotRow->setVisible(m_step == WelcomeStep::password);

    // The status row: the language switch first, else the sign-in's progress.
    const bool browserWaiting = isBrowserWaiting();
    QString status;
    // The first match wins. Waiting for the browser implies connecting, so it has to be tested
    // before it, or its text would not appear. Once signed in, a connection that is still being
    // made reads "Getting your workspace ready…".
    if (switching)
        status = mcp::fillFormat(text("Switching to %@…"), {AppLanguage::currentDisplayName()});
    else if (browserWaiting)
        status = text("Finish signing in in your browser");
    else if (connecting)
        status = signedIn ? text("Getting your workspace ready…") : text("Completing sign-in…");
    m_statusText->setText(status);
    m_statusRow->setVisible(!status.isEmpty());
    // Hidden during a language switch, because the row then speaks of the switch and "Cancel"
    // would seem to belong to it.
    m_cancelBrowser->setVisible(browserWaiting && !switching);

    m_failure->setText(failure.value_or(QString()));
    m_failure->setVisible(failure.has_value());
    // Both texts are made in the current language within this call, so the comparison holds after
    // a language switch too.
    m_support->setVisible(failure && isGenericFailure(*failure));
    // Connecting again makes sense only with a credential at hand; without one the person has to
    // go through a step.
    m_retry->setVisible(failure && m_connections && m_connections->hasCredential(m_providerID));
    m_retry->setEnabled(!connecting);
    m_another->setVisible(signedIn && !m_alternateSignIn && !switching);
    m_another->setEnabled(!connecting);
}

// Sets the texts that depend on the language, then runs refresh for the status and failure texts,
// which are put together there. Besides language changes, the show-password button calls it to
// renew its icon and tooltip.
void WelcomeSignInView::retranslate()
{
    m_title->setText(text("Turn your ideas into films."));
    m_freeChatText->setText(text("Free chat included"));
    m_bannerText->setText(text("You're signed in"));
    m_googleText->setText(text("Continue with Google"));
    m_google->setAccessibleName(m_googleText->text());
    m_or->setText(text("or"));
    m_email->setAccessibleName(text("Email"));
    m_continueText->setText(text("Continue"));
    m_continue->setAccessibleName(m_continueText->text());
    m_change->setText(text("Change"));
    m_createTitle->setText(text("Create a password"));
    m_createHint->setText(text("No Vemaris account uses this email yet. At least 6 characters."));
    m_password->setPlaceholderText(text("Password"));
    m_password->setAccessibleName(text("Password"));
    // The icon and the tooltip name what a click will do, not the present state: the crossed-out
    // eye stands for a password that is visible now.
    const bool shown = m_password->echoMode() == QLineEdit::Normal;
    m_showPassword->setIcon(symbolIcon(shown ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
        secondaryColor(ColorScheme::dark)));
    m_showPassword->setToolTip(shown ? text("Hide password") : text("Show password"));
    m_showPassword->setAccessibleName(m_showPassword->toolTip());
    m_submit->setText(m_step == WelcomeStep::create ? text("Create account") : text("Sign in"));
    m_forgot->setText(text("Forgot password?"));
    m_cancelBrowser->setText(text("Cancel"));
    m_retry->setText(text("Try connecting again"));
    m_another->setText(text("Sign in another way"));

    const QColor accent = namedColor(NamedColor::appAccent, ColorScheme::dark);
    // Without a site domain the addresses stay empty. The names still look like links, but
    // openLink ignores an invalid address.
    SiteDomain *site = m_model && m_model->environment().siteDomain ? m_model->environment().siteDomain.get() : nullptr;
    const QUrl termsURL = site ? site->url(QStringLiteral("/terms")) : QUrl();
    const QUrl policyURL = site ? site->url(QStringLiteral("/policy")) : QUrl();
    const QString termsName = text("Terms");
    const QString policyName = text("Privacy Policy");
    // The names are put into the sentence in the same language in which termsLineParts then looks
    // for them. The numbered placeholders let a translation put the policy first.
    const QString sentence = mcp::fillFormat(text("By continuing, you agree to the %1$@ and %2$@."), {termsName, policyName});
    m_terms->setText(termsLineHTML(termsLineParts(sentence, termsName, termsURL, policyName, policyURL),
        accent.name(QColor::HexRgb)));
    const QUrl supportURL = site ? site->url(QStringLiteral("/support")) : QUrl();
    // A list of one linked part, so the support link gets the same escaping and style as the links
    // of the terms line.
    m_support->setText(termsLineHTML({{text("Contact support"), supportURL}}, accent.name(QColor::HexRgb)));
    refresh();
}

void WelcomeSignInView::openLink(const QUrl &url) const
{
    // Does nothing for an invalid address or without a browser opener, so callers need not check
    // either.
    if (!url.isValid() || !m_model || !m_model->environment().browserOpener)
        return;
    (void)m_model->environment().browserOpener->open(url);
}

// The size hint includes the panel while it is open, so the picker grows upwards from a fixed
// corner. In a view of 800 × 700 a closed picker 32 px high has its top at 650; open, at 340 + 8 +
// 32 = 380 px, its top is at 302. The catcher covers the whole view.
void WelcomeSignInView::placeLanguagePicker()
{
    if (!m_language)
        return;
    m_clickCatcher->setGeometry(rect());
    const QSize size = m_language->sizeHint();
    // Always the bottom right corner, whatever the language's direction.
    m_language->setGeometry(width() - kLanguageMargin - size.width(), height() - kLanguageMargin - size.height(),
        size.width(), size.height());
}

// The backdrop and the scroll area overlap over the full view without a layout, so they are sized
// here by hand. Lowering the backdrop keeps it beneath the card, and refresh elides the shown
// address for the current width.
void WelcomeSignInView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    m_scroll->setGeometry(rect());
    m_backdrop->lower();
    placeLanguagePicker();
    refresh();
}

// Makes up for setStep, which leaves the focus alone while the view is hidden, as it is when the
// constructor chooses the first step.
void WelcomeSignInView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The field of the step on show takes the keyboard when the screen comes.
    (m_step == WelcomeStep::email ? m_email : m_password)->setFocus(Qt::OtherFocusReason);
}

// Qt sends this event when a translator is installed or removed. Together with the languageChanged
// signal it may run retranslate twice, which merely sets the same texts again.
void WelcomeSignInView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace tessary
