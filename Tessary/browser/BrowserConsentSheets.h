#pragma once

#include "Tessary/ui/ConsentQuestionSheet.h"

#include <QPointer>
#include <QString>

namespace tessary {

class ChatBrowser;
class ChatBrowsers;
class TessaryButton;

// The words of the two questions: "Allow Vemaris's model to open <site>?", "… to read (look at) the page you're
// viewing: <host>?", and the page question's "Always allow on <site key>".
[[nodiscard]] QString hostApprovalTitle(const QString &site);
[[nodiscard]] QString pageConsentTitle(const QString &host, bool picture);
[[nodiscard]] QString pageConsentAlwaysText(const QString &host);

// Whether the chat model may open a site in its own tab: Don't allow (Escape), Allow once (Return), Always allow on
// the site, Allow everything… (after its confirmation). The question on screen is the first one a browser waits for;
// answering it puts the next. Object names "browserHost.title", ".deny", ".once", ".always".
class HostApprovalSheet final : public ConsentQuestionSheet {
    Q_OBJECT

public:
    explicit HostApprovalSheet(ChatBrowsers &browsers, QWidget *parent = nullptr);

    [[nodiscard]] TessaryButton *alwaysButton() const { return m_always; }

protected:
    void retranslate() override;

private:
    QPointer<ChatBrowsers> m_browsers;
    TessaryButton *m_always;
};

// Whether the chat model may read (or look at) the page in one of the person's tabs: the same answers, "Always
// allow" naming the site key (it fills only the list of sites whose pages may be read), and never offered for a
// host of this computer or its network. Object names "browserPage.title", ".deny", ".once", ".always".
class PageConsentSheet final : public ConsentQuestionSheet {
    Q_OBJECT

public:
    explicit PageConsentSheet(ChatBrowsers &browsers, QWidget *parent = nullptr);

    [[nodiscard]] TessaryButton *alwaysButton() const { return m_always; }

protected:
    void retranslate() override;

private:
    QPointer<ChatBrowsers> m_browsers;
    TessaryButton *m_always;
};

} // namespace tessary
