#pragma once

#include "Tessary/model/ModelBrowsing.h"
#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class Defaults;

// The person's answer to a question about the chat model's browsing.
enum class HostDecision { once, always, everything, deny };

// The question whether the chat model may open a site (its site key) in its own tab.
struct HostApproval {
    QUuid id;
    QString host;
    bool operator==(const HostApproval &) const = default;
};

// The question whether the chat model may read (or, with `picture`, look at) a page in one of the person's tabs.
// `host` is the page's full host; the sheet names its site key.
struct PageConsent {
    QUuid id;
    QString host;
    bool picture = false;
    bool operator==(const PageConsent &) const = default;
};

// Whether the chat model may use a page of the person's, and whether that was decided without a question.
struct PageAccess {
    bool allowed = false;
    bool silent = false;
    bool operator==(const PageAccess &) const = default;
};

// Adds `site` to the sorted list of sites stored under `key` (kModelBrowserSitesKey or kModelBrowserReadSitesKey).
void rememberSite(Defaults &defaults, const char *key, const QString &site);

// Decides whether the chat model may open a site in its own tab and whether it may use a page of the person's,
// asking the person where the mode says so. Two lists of sites are kept apart: the sites it may open (an "always"
// to a host question) and the sites whose pages of the person it may read (an "always" to a page question);
// opening never grants reading. Callers wait, suspended, until the person answers: host questions one at a time in
// the order their sites were first asked for (every caller of one site gets the one answer), one page question at
// a time (a newer one refuses the older). No question has a time limit. The mode and the lists are read afresh at
// every decision. Main thread only.
class ModelAccessGate final : public QObject {
    Q_OBJECT

public:
    explicit ModelAccessGate(std::shared_ptr<Defaults> defaults, QObject *parent = nullptr);
    // Refuses every caller still waiting.
    ~ModelAccessGate() override;

    [[nodiscard]] ModelBrowserMode mode() const;

    // Whether the model may open `host` without asking anybody: mode allowEverything, or its site allowed for good
    // or for this message.
    [[nodiscard]] bool allowsOpening(const QString &host) const;
    // Whether the model may open `host`: at once in mode allowEverything, for a site allowed for good or for this
    // message; otherwise after the person's answer ("once" allows the site until the next message, or for good in
    // mode rememberSites; "always" for good; "everything" switches the mode).
    QCoro::Task<bool> mayOpen(QString host);
    // Whether the model may read or picture a page of `host` in a person's tab: never (silently) in modes
    // ownTabOnly and off; silently in mode allowEverything or for a site allowed for reading; otherwise after the
    // person's answer ("once" is this read only, kept for good in mode rememberSites).
    QCoro::Task<PageAccess> mayReadPersonsPage(QString host, bool picture);

    // The host question on screen; none when no site waits.
    [[nodiscard]] const std::optional<HostApproval> &approval() const { return m_approval; }
    // The site keys waiting for a question, in the order they were first asked for (the one on screen first).
    [[nodiscard]] const QStringList &sitesToAsk() const { return m_sitesToAsk; }
    [[nodiscard]] const std::optional<PageConsent> &pageConsent() const { return m_pageConsent; }
    // The sites allowed until the next message.
    [[nodiscard]] const QSet<QString> &onceSites() const { return m_onceSites; }

    // Answers the host question on screen (without one, the first waiting site). "everything" stores the mode
    // allowEverything and answers every waiting site.
    void answerApproval(HostDecision decision);
    // Answers the page question; "everything" stores the mode allowEverything (host questions stay).
    void answerPageConsent(HostDecision decision);
    // Refuses every waiting question: the host questions one after the other, then the page question.
    void denyAll();
    // The next message begins: the sites allowed once are forgotten.
    void forgetOnceSites();

signals:
    // A question is about to be put: the browser shows its panel so that the person sees it.
    void questionAsked();
    void approvalChanged();
    void pageConsentChanged();

private:
    void enqueue(const QString &site, Completion<HostDecision> caller);
    void showNextQuestion();
    void setApproval(std::optional<HostApproval> approval);

    std::shared_ptr<Defaults> m_defaults;
    std::optional<HostApproval> m_approval;
    QStringList m_sitesToAsk;
    std::map<QString, std::vector<Completion<HostDecision>>> m_waitingForSite;
    QSet<QString> m_onceSites;
    std::optional<PageConsent> m_pageConsent;
    std::optional<Completion<HostDecision>> m_pageConsentCaller;
};

} // namespace tessary
