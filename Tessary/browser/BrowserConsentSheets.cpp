/*
 * Asks the person whether the model may open a site or see the page being viewed, and hands the
 * answer to the browser that waits for it. One base class wires the answers for both sheets; each
 * sheet passes it two member pointers, one that finds the waiting browser and one that takes the
 * decision. A change in the open questions runs retranslate(), which rewrites the words for the
 * question now waiting.
 */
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

// The phrase is translated before the name goes in, so the lookup key stays constant and a
// translation can place "%@" where its grammar needs it.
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
    // Two whole sentences instead of one with a swapped verb, so each can be translated on its
    // own.
    return picture ? filled("Allow Vemaris's model to look at the page you're viewing: %@?", host)
                   : filled("Allow Vemaris's model to read the page you're viewing: %@?", host);
}

QString pageConsentAlwaysText(const QString &host)
{
    // Names the site key, while the title gives the host itself, so the two texts can differ for
    // the same page.
    return filled("Always allow on %@", siteKey(host));
}

// The two member pointers are all that differs in the wiring of the sheets: `waiting` finds the
// browser with an open question, `answer` is the ModelAccessGate method that receives the
// decision.
BrowserQuestionSheet::BrowserQuestionSheet(const QString &objectName, const QString &prefix, ChatBrowsers &browsers,
    WaitingBrowser waiting, Answer answer, QWidget *parent)
    : ConsentQuestionSheet(objectName, prefix, kSheetWidth, parent)
    , m_browsers(&browsers)
    , m_waiting(waiting)
{
    // Each answer goes to the browser whose model waits for it now.
    const auto answering = [this, answer](HostDecision decision) {
        // The returned handler holds copies, since the constructor's arguments are gone by the
        // time a button is clicked. The browser is looked up at the click, and when none is
        // waiting the click answers nothing.
        return [browsers = m_browsers, waiting = m_waiting, answer, decision] {
            if (ChatBrowser *browser = browsers ? ((*browsers).*waiting)() : nullptr)
                (browser->access().*answer)(decision);
        };
    };
    m_always = new TessaryButton(ButtonKind::secondary, this);
    m_always->setObjectName(prefix + QStringLiteral(".always"));
    addAnswer(m_always);
    setEverythingButton(new AllowEverythingButton(false, answering(HostDecision::everything), this));
    connect(denyButton(), &QAbstractButton::clicked, this, answering(HostDecision::deny));
    connect(onceButton(), &QAbstractButton::clicked, this, answering(HostDecision::once));
    connect(m_always, &QAbstractButton::clicked, this, answering(HostDecision::always));
    connect(&browsers, &ChatBrowsers::questionsChanged, this, &BrowserQuestionSheet::retranslate);
}

// Null when no browser has a question of this kind open; retranslate() then leaves the title and
// the "always" text alone.
ChatBrowser *BrowserQuestionSheet::waitingBrowser() const
{
    return m_browsers ? ((*m_browsers).*m_waiting)() : nullptr;
}

HostApprovalSheet::HostApprovalSheet(ChatBrowsers &browsers, QWidget *parent)
    : BrowserQuestionSheet(QStringLiteral("HostApprovalSheet"), QStringLiteral("browserHost"), browsers,
        &ChatBrowsers::hostQuestionBrowser, &ModelAccessGate::answerApproval, parent)
{
    // Called from this constructor and not from the base one, where a virtual call would not yet
    // reach this class's overrides.
    start();
}

void HostApprovalSheet::retranslate()
{
    // The question on screen keeps its words until the sheet closes or the next one comes.
    if (ChatBrowser *browser = waitingBrowser()) {
        // Dereferenced without a check, so hostQuestionBrowser() must return only a browser whose
        // gate holds an open approval.
        const QString site = browser->access().approval()->host;
        titleLabel()->setText(hostApprovalTitle(site));
        setAlwaysText(alwaysButton(), filled("Always allow on %@", site));
    }
    // Depends on no question, so it is set even when none is waiting and follows a change of
    // language.
    detailLabel()->setText(text("It opens in a tab of its own, without your cookies or sign-ins. Pages it reads are only data for it."));
    finishRetranslate();
}

PageConsentSheet::PageConsentSheet(ChatBrowsers &browsers, QWidget *parent)
    : BrowserQuestionSheet(QStringLiteral("PageConsentSheet"), QStringLiteral("browserPage"), browsers,
        &ChatBrowsers::pageQuestionBrowser, &ModelAccessGate::answerPageConsent, parent)
{
    start();
}

void PageConsentSheet::retranslate()
{
    if (ChatBrowser *browser = waitingBrowser()) {
        // Refers to the consent held by the browser's gate, so it is used only within this block;
        // pageQuestionBrowser() must return a browser that has one.
        const PageConsent &consent = *browser->access().pageConsent();
        titleLabel()->setText(pageConsentTitle(consent.host, consent.picture));
        setAlwaysText(alwaysButton(), pageConsentAlwaysText(consent.host));
    }
    detailLabel()->setText(text("This is your own tab, where you may be signed in. Allow once asks again next time; "
                                "Always allow lets the model read this site without asking."));
    finishRetranslate();
}

} // namespace tessary
