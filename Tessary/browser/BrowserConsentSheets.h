#pragma once

#include "Tessary/ui/ConsentQuestionSheet.h"

#include <QPointer>
#include <QString>

namespace tessary {

class ChatBrowser;
class ChatBrowsers;
class ModelAccessGate;
class TessaryButton;
enum class HostDecision;

// The words of the two questions: "Allow Vemaris's model to open <site>?", "… to read (look at) the page you're
// viewing: <host>?", and the page question's "Always allow on <site key>".
[[nodiscard]] QString hostApprovalTitle(const QString &site);
[[nodiscard]] QString pageConsentTitle(const QString &host, bool picture);
[[nodiscard]] QString pageConsentAlwaysText(const QString &host);

// A question of the chat's browsers with the frame's answers, "Always allow" and "Allow everything…" (after its
// confirmation): each answer goes to the browser whose model waits for it when it is given. Object name
// "<prefix>.always" beside the frame's.
class BrowserQuestionSheet : public ConsentQuestionSheet {
    Q_OBJECT

public:
    [[nodiscard]] TessaryButton *alwaysButton() const { return m_always; }

protected:
    // Which browser waits for the question's answer now, and how that browser is given it.
    using WaitingBrowser = ChatBrowser *(ChatBrowsers::*)() const;
    using Answer = void (ModelAccessGate::*)(HostDecision decision);

    BrowserQuestionSheet(const QString &objectName, const QString &prefix, ChatBrowsers &browsers,
        WaitingBrowser waiting, Answer answer, QWidget *parent);

    // The browser whose model waits for the answer now; none when none waits (or the browsers are gone).
    [[nodiscard]] ChatBrowser *waitingBrowser() const;

private:
    QPointer<ChatBrowsers> m_browsers;
    WaitingBrowser m_waiting;
    TessaryButton *m_always;
};

// Whether the chat model may open a site in its own tab: Don't allow (Escape), Allow once (Return), Always allow on
// the site, Allow everything… (after its confirmation). The question on screen is the first one a browser waits for;
// answering it puts the next. Object names "browserHost.title", ".deny", ".once", ".always".
class HostApprovalSheet final : public BrowserQuestionSheet {
    Q_OBJECT

public:
    explicit HostApprovalSheet(ChatBrowsers &browsers, QWidget *parent = nullptr);

protected:
    void retranslate() override;
};

// Whether the chat model may read (or look at) the page in one of the person's tabs: the same answers, "Always
// allow" naming the site key (it fills only the list of sites whose pages may be read), and never offered for a
// host of this computer or its network. Object names "browserPage.title", ".deny", ".once", ".always".
class PageConsentSheet final : public BrowserQuestionSheet {
    Q_OBJECT

public:
    explicit PageConsentSheet(ChatBrowsers &browsers, QWidget *parent = nullptr);

protected:
    void retranslate() override;
};

} // namespace tessary
