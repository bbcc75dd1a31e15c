/*
 * Asks the person whether the model may use a tool of a connected service, and hands the answer to
 * ServiceTools. The question stays with ServiceTools: each consentChanged runs retranslate, which
 * reads the waiting one and fills in the title, arguments and price. The sheet itself keeps only
 * the id of the question whose arguments it shows. All three buttons end in answer, and allowing
 * everything also stores that mode.
 */
#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/JSONInOrder.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/AllowEverythingButton.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace tessary {

namespace {

// Lines of the arguments in view before scrolling.
constexpr int kVisibleArgumentLines = 6;

// The keys are read as UTF-8 because some hold characters outside ASCII, such as the dot between
// service and tool; read as Latin-1 they would not match.
QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace

QString readableArguments(const QString &json)
{
    // Indented in the order the arguments are written in (the tool's own), not sorted.
    const QByteArray utf8 = json.toUtf8();
    const std::optional<JSONValue> parsed = JSONValue::tryParse(utf8);
    // Text that does not parse, or a bare value such as a number, is returned unchanged, so the
    // person still sees what was given. An object like {"b":1,"a":2} is laid out with b before a.
    if (!parsed || !(parsed->isObject() || parsed->isArray()))
        return json;
    return prettyJSONInOrder(*parsed, memberOrdersAsWritten(utf8), MemberColon::attached);
}

ServiceToolConsentSheet::ServiceToolConsentSheet(ServiceTools *tools, std::shared_ptr<Defaults> defaults,
    QWidget *parent)
    : ConsentQuestionSheet(QStringLiteral("ServiceToolConsentSheet"), QStringLiteral("serviceToolConsent"), kWidth,
        parent)
    , m_tools(tools)
    , m_defaults(std::move(defaults))
{
    // The person allows the call as it is: every argument is there to read, however long.
    m_arguments = new QPlainTextEdit(this);
    m_arguments->setObjectName(QStringLiteral("serviceToolConsent.arguments"));
    m_arguments->setReadOnly(true);
    m_arguments->setAccessibleName(text("What will be sent"));
    m_arguments->setFont(monospaceFont(11));
    m_arguments->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_arguments->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of being kept by the text box, so the buttons can
    // be reached by keyboard.
    m_arguments->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(m_arguments->font()).lineSpacing();
    // Six lines and 16 pixels around them: with a line spacing of 14 the box is 100 high, and
    // longer arguments scroll.
    m_arguments->setFixedHeight(lineHeight * kVisibleArgumentLines + 16);
    addContent(m_arguments);

    setEverythingButton(new AllowEverythingButton("Let the model use your connected services without asking?",
        "Any tool of a service you connected may run when the model calls it, including ones that change things "
        "in that service.",
        [this] {
            // The stored mode is a setting and does not answer the question now waiting, so the
            // call is allowed separately below. Without defaults only this one call is allowed.
            if (m_defaults)
                m_defaults->setValue(QString::fromLatin1(kServiceToolsModeKey),
                    serviceToolModeRawValue(ServiceToolMode::allowEverything));
            answer(true);
        },
        this));
    connect(denyButton(), &QPushButton::clicked, this, [this] { answer(false); });
    connect(onceButton(), &QPushButton::clicked, this, [this] { answer(true); });

    // A newer question takes the sheet's place of the one it replaced.
    if (m_tools)
        connect(m_tools, &ServiceTools::consentChanged, this, &ServiceToolConsentSheet::retranslate);
    // Comes after the arguments box is made, because retranslate and applyColors both use it
    // without a null check.
    start();
}

void ServiceToolConsentSheet::answer(bool allowed)
{
    // Does nothing once no question is waiting, for instance on a second click after the answer
    // was taken.
    if (m_tools && m_tools->serviceToolConsent())
        m_tools->answerServiceToolConsent(allowed);
}

void ServiceToolConsentSheet::retranslate()
{
    // The question on screen stays until the sheet closes: an answered one keeps its words meanwhile.
    if (m_tools && m_tools->serviceToolConsent()) {
        const ServiceToolConsent &consent = *m_tools->serviceToolConsent();
        titleLabel()->setText(
            mcp::fillFormat(text("Allow Vemaris's model to use %@ · %@?"), {consent.route.service, consent.route.tool}));
        const QString &arguments = consent.fullArguments;
        // A call without arguments comes as an empty text or as {}, and the box is then hidden.
        const bool shown = !arguments.isEmpty() && arguments != QLatin1String("{}");
        // The text is set only for a new question: setting it again would throw the reader back to
        // the top and drop a selection each time the texts are refreshed.
        if (consent.id != m_shownID)
            m_arguments->setPlainText(shown ? readableArguments(arguments) : QString());
        m_arguments->setHidden(!shown);
        m_shownID = consent.id;
    }
    QString detail = text("It runs on this computer through your connection to the service; the service's key "
                          "never leaves this computer. Its answer goes to the chat.");
    // A paid call names the price its service asked, which is what is confirmed and charged.
    if (m_tools && m_tools->serviceToolConsent() && m_tools->serviceToolConsent()->price) {
        const ServiceToolConsent &consent = *m_tools->serviceToolConsent();
        // The price goes before the general explanation, and its placeholders are filled before
        // the two are joined, so the explanation is not searched for them.
        detail = mcp::fillFormat(text("It costs %@, charged by %@ once it runs."), {*consent.price, consent.route.service})
            + u' ' + detail;
    }
    detailLabel()->setText(detail);
    finishRetranslate();
}

void ServiceToolConsentSheet::applyColors()
{
    ConsentQuestionSheet::applyColors();
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setConsentForeground(m_arguments, secondaryColor(scheme));
    // The palette is copied after the foreground call, so setting it back cannot undo what that
    // call changed.
    QPalette palette = m_arguments->palette();
    palette.setColor(QPalette::Base, withOpacity(primaryColor(scheme), 0.05));
    m_arguments->setPalette(palette);
}

} // namespace tessary
