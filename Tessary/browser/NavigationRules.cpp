#include "Tessary/browser/NavigationRules.h"

namespace tessary {

namespace {

NavigationDecision commonRules(const NavigationRequest &request)
{
    const QString scheme = request.url.scheme().toLower();
    if (request.url.isEmpty() || scheme.isEmpty())
        return NavigationDecision::allow;
    if (scheme == u"http" || scheme == u"https" || scheme == u"about" || scheme == u"blob" || scheme == u"data")
        return NavigationDecision::allow;
    // A page the model opened is no one's choice: nothing of it reaches another application.
    if (!request.forModel && opensInAnotherApplication(request.url))
        return NavigationDecision::external;
    return NavigationDecision::cancel;
}

} // namespace

bool opensInAnotherApplication(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"mailto" || scheme == u"tel";
}

NavigationDecision decideNavigation(const NavigationRequest &request)
{
    if (!request.forModel)
        return commonRules(request);
    if (!request.url.host().isEmpty() && request.hostPrivate)
        return NavigationDecision::cancel;
    if (!request.mainFrame)
        return commonRules(request);
    const QString scheme = request.url.scheme().toLower();
    if (request.url.isEmpty() || (scheme != u"http" && scheme != u"https"))
        return commonRules(request);
    // The host's addresses are known before anything of the site loads or the person is asked about it.
    if (!request.refusal && !request.hostCleared)
        return NavigationDecision::cancelAndResolve;
    if (request.hasOwner && request.siteAllowed)
        return commonRules(request);
    if (request.approvalReloads > 1)
        return NavigationDecision::cancelKeptRedirecting;
    if (request.refusal)
        return NavigationDecision::cancel;
    if (!request.url.host().isEmpty() && request.hasOwner)
        return NavigationDecision::cancelAndAsk;
    return NavigationDecision::cancel;
}

} // namespace tessary
