#include "Tessary/browser/BrowserConsentSheets.h"

#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/browser/SiteKey.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/AllowEverythingButton.h"
#include "Tessary/ui/TessaryButton.h"

#include <QLabel>

namespace tessary {

namespace {

constexpr int kSheetWidth = 680;
// The widest "Always allow on …" text: a long site name is shortened in its middle (the whole one in the tooltip).
constexpr int kAlwaysTextWidth = 262;

void setAlwaysText(TessaryButton *button, const QString &full)
{
    button->setText(button->fontMetrics().elidedText(full, Qt::ElideMiddle, kAlwaysTextWidth));
    button->setToolTip(full);
}

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

QString filled(const char *key, const QString &value)
{
    return text(key).replace(QLatin1String("%@"), value);
}

} // namespace

QString hostApprovalTitle(const QString &site)
{
    return filled("Allow Vemaris's model to open %@?", site);
}

QString pageConsentTitle(const QString &host, bool picture)
{
    return picture ? filled("Allow Vemaris's model to look at the page you're viewing: %@?", host)
                   : filled("Allow Vemaris's model to read the page you're viewing: %@?", host);
}

QString pageConsentAlwaysText(const QString &host)
{
    return filled("Always allow on %@", siteKey(host));
}

HostApprovalSheet::HostApprovalSheet(ChatBrowsers &browsers, QWidget *parent)
    : ConsentQuestionSheet(QStringLiteral("HostApprovalSheet"), QStringLiteral("browserHost"), kSheetWidth, parent)
    , m_browsers(&browsers)
{
    // Each answer goes to the browser whose model waits for it now.
    const auto answer = [this](HostDecision decision) {
        return [browsers = m_browsers, decision] {
            if (ChatBrowser *browser = browsers ? browsers->hostQuestionBrowser() : nullptr)
                browser->access().answerApproval(decision);
        };
    };
    m_always = new TessaryButton(ButtonKind::secondary, this);
    m_always->setObjectName(QStringLiteral("browserHost.always"));
    addAnswer(m_always);
    setEverythingButton(new AllowEverythingButton(false, answer(HostDecision::everything), this));
    connect(denyButton(), &QAbstractButton::clicked, this, answer(HostDecision::deny));
    connect(onceButton(), &QAbstractButton::clicked, this, answer(HostDecision::once));
    connect(m_always, &QAbstractButton::clicked, this, answer(HostDecision::always));
    connect(&browsers, &ChatBrowsers::questionsChanged, this, &HostApprovalSheet::retranslate);
    start();
}

void HostApprovalSheet::retranslate()
{
    // The question on screen keeps its words until the sheet closes or the next one comes.
    if (ChatBrowser *browser = m_browsers ? m_browsers->hostQuestionBrowser() : nullptr) {
        const QString site = browser->access().approval()->host;
        titleLabel()->setText(hostApprovalTitle(site));
        setAlwaysText(m_always, filled("Always allow on %@", site));
    }
    detailLabel()->setText(text("It opens in a tab of its own, without your cookies or sign-ins. Pages it reads are only data for it."));
    finishRetranslate();
}

PageConsentSheet::PageConsentSheet(ChatBrowsers &browsers, QWidget *parent)
    : ConsentQuestionSheet(QStringLiteral("PageConsentSheet"), QStringLiteral("browserPage"), kSheetWidth, parent)
    , m_browsers(&browsers)
{
    const auto answer = [this](HostDecision decision) {
        return [browsers = m_browsers, decision] {
            if (ChatBrowser *browser = browsers ? browsers->pageQuestionBrowser() : nullptr)
                browser->access().answerPageConsent(decision);
        };
    };
    m_always = new TessaryButton(ButtonKind::secondary, this);
    m_always->setObjectName(QStringLiteral("browserPage.always"));
    addAnswer(m_always);
    setEverythingButton(new AllowEverythingButton(false, answer(HostDecision::everything), this));
    connect(denyButton(), &QAbstractButton::clicked, this, answer(HostDecision::deny));
    connect(onceButton(), &QAbstractButton::clicked, this, answer(HostDecision::once));
    connect(m_always, &QAbstractButton::clicked, this, answer(HostDecision::always));
    connect(&browsers, &ChatBrowsers::questionsChanged, this, &PageConsentSheet::retranslate);
    start();
}

void PageConsentSheet::retranslate()
{
    if (ChatBrowser *browser = m_browsers ? m_browsers->pageQuestionBrowser() : nullptr) {
        const PageConsent &consent = *browser->access().pageConsent();
        titleLabel()->setText(pageConsentTitle(consent.host, consent.picture));
        setAlwaysText(m_always, pageConsentAlwaysText(consent.host));
    }
    detailLabel()->setText(text("This is your own tab, where you may be signed in. Allow once asks again next time; "
                                "Always allow lets the model read this site without asking."));
    finishRetranslate();
}

} // namespace tessary
