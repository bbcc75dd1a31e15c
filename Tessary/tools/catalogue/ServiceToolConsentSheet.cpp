#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/AllowEverythingButton.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/QuestionKeys.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Lines of the arguments in view before scrolling.
constexpr int kVisibleArgumentLines = 6;

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

void setForeground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Names a remote service gave are shown as they are: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

QString readableArguments(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (document.isNull())
        return json;
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed();
}

ServiceToolConsentSheet::ServiceToolConsentSheet(ServiceTools *tools, std::shared_ptr<Defaults> defaults,
    QWidget *parent)
    : QWidget(parent)
    , m_tools(tools)
    , m_defaults(std::move(defaults))
{
    setObjectName(QStringLiteral("ServiceToolConsentSheet"));
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);

    m_title = plainLabel(uiFont(20, QFont::DemiBold), this);
    m_title->setObjectName(QStringLiteral("serviceToolConsent.title"));
    column->addWidget(m_title);
    m_detail = plainLabel(uiFont(12), this);
    column->addWidget(m_detail);

    // The person allows the call as it is: every argument is there to read, however long.
    m_arguments = new QPlainTextEdit(this);
    m_arguments->setObjectName(QStringLiteral("serviceToolConsent.arguments"));
    m_arguments->setReadOnly(true);
    m_arguments->setFont(monospaceFont(11));
    m_arguments->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_arguments->setFrameShape(QFrame::NoFrame);
    m_arguments->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(m_arguments->font()).lineSpacing();
    m_arguments->setFixedHeight(lineHeight * kVisibleArgumentLines + 16);
    column->addWidget(m_arguments);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_deny = new TessaryButton(ButtonKind::secondary, this);
    m_deny->setObjectName(QStringLiteral("serviceToolConsent.deny"));
    m_once = new TessaryButton(ButtonKind::primary, this);
    m_once->setObjectName(QStringLiteral("serviceToolConsent.once"));
    m_once->setFont(uiFont(13, QFont::Medium));
    m_everything = new AllowEverythingButton("Let the model use your connected services without asking?",
        "Any tool of a service you connected may run when the model calls it, including ones that change things "
        "in that service.",
        [this] {
            if (m_defaults)
                m_defaults->setValue(QString::fromLatin1(kServiceToolsModeKey),
                    serviceToolModeRawValue(ServiceToolMode::allowEverything));
            answer(true);
        },
        this);
    // Return and Escape are the sheet's own (Allow once, Don't allow), whichever button holds the focus.
    for (TessaryButton *button : {m_deny, m_once})
        button->setAutoDefault(false);
    connect(m_deny, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_once, &QPushButton::clicked, this, [this] { answer(true); });
    buttons->addWidget(m_deny, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_once, 0, Qt::AlignVCenter);
    buttons->addWidget(m_everything, 0, Qt::AlignVCenter);
    column->addLayout(buttons);

    // A newer question takes the sheet's place of the one it replaced.
    if (m_tools)
        connect(m_tools, &ServiceTools::consentChanged, this, &ServiceToolConsentSheet::retranslate);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &ServiceToolConsentSheet::applyColors);
    applyColors();
    retranslate();
}

void ServiceToolConsentSheet::answer(bool allowed)
{
    if (m_tools && m_tools->serviceToolConsent())
        m_tools->answerServiceToolConsent(allowed);
}

void ServiceToolConsentSheet::retranslate()
{
    // The question on screen stays until the sheet closes: an answered one keeps its words meanwhile.
    if (m_tools && m_tools->serviceToolConsent()) {
        const ServiceToolConsent &consent = *m_tools->serviceToolConsent();
        m_title->setText(
            mcp::fillFormat(text("Allow Vemaris's model to use %@ · %@?"), {consent.route.service, consent.route.tool}));
        const QString &arguments = consent.fullArguments;
        const bool shown = !arguments.isEmpty() && arguments != QLatin1String("{}");
        if (consent.id != m_shownID)
            m_arguments->setPlainText(shown ? readableArguments(arguments) : QString());
        m_arguments->setHidden(!shown);
        m_shownID = consent.id;
    }
    setWindowTitle(m_title->text());
    m_detail->setText(text("It runs on this computer through your connection to the service; the service's key "
                           "never leaves this computer. Its answer goes to the chat."));
    m_deny->setText(text("Don't allow"));
    m_once->setText(text("Allow once"));
    updateGeometry();
}

void ServiceToolConsentSheet::applyColors()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setForeground(m_title, primaryColor(scheme));
    setForeground(m_detail, secondaryColor(scheme));
    setForeground(m_arguments, secondaryColor(scheme));
    QPalette palette = m_arguments->palette();
    palette.setColor(QPalette::Base, withOpacity(primaryColor(scheme), 0.05));
    m_arguments->setPalette(palette);
}

void ServiceToolConsentSheet::keyPressEvent(QKeyEvent *event)
{
    if (!answerQuestionKey(event, m_once, m_deny))
        QWidget::keyPressEvent(event);
}

void ServiceToolConsentSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ServiceToolConsentSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_once->setFocus(Qt::OtherFocusReason);
}

} // namespace tessary
