#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tessary {

// What a tab does with a navigation its page asks for.
enum class NavigationDecision {
    allow,
    // Cancelled without a word.
    cancel,
    // Cancelled; the person is asked whether the model may open the site, and the address loads again when allowed.
    cancelAndAsk,
    // Cancelled after too many approved reloads: the tab shows "The page kept redirecting and was stopped."
    cancelKeptRedirecting,
    // Cancelled until the host's lookup is done; the address loads again when it found public addresses only.
    cancelAndResolve,
    // Cancelled in the tab; the address (mailto: or tel:) is offered to the system after the person confirms.
    external,
};

// Everything the decision rests on, gathered by the tab.
struct NavigationRequest {
    // The chat model's own tab.
    bool forModel = false;
    bool mainFrame = true;
    QUrl url;
    // The host is private by its text, or by the addresses it was found to resolve to.
    bool hostPrivate = false;
    // The host may be reached: an address, or a name whose lookup found public addresses only.
    bool hostCleared = true;
    // The browser that owns the tab allows the site without asking.
    bool siteAllowed = false;
    // The tab still belongs to a browser that can ask the person.
    bool hasOwner = false;
    int approvalReloads = 0;
    // Why the model may not open the address by its text (modelAddressRefusal).
    std::optional<QString> refusal;
};

// The decision for one navigation. The model's tab: a private host is cancelled in every frame; a main-frame web
// address waits for its host's lookup, then loads when the site is allowed and asks the person otherwise (a third
// approval before a navigation finished stops with the redirect message; an address the model may not open at all
// is cancelled without a question). Every tab then: no address or scheme, http, https, about, blob and data load;
// the person's tabs offer mailto: and tel: to the system; every other scheme is cancelled, and the model's tab
// never hands anything to the system.
[[nodiscard]] NavigationDecision decideNavigation(const NavigationRequest &request);

// Whether a person's tab offers this address to the system's handler (after a confirmation): mailto: and tel:.
[[nodiscard]] bool opensInAnotherApplication(const QUrl &url);

} // namespace tessary
