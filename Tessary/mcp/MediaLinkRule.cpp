/*
 * Decides whether a media link may be fetched and words the refusal when it may not; the refusal
 * asks the same check first, so the two cannot disagree.
 */
#include "Tessary/mcp/MediaLinkRule.h"

#include "Tessary/mcp/LoopbackHost.h"
#include "Tessary/mcp/MCPTexts.h"

#include <QUrl>

namespace tessary {

bool isFetchableMediaLink(const QUrl &link, LocalMediaFiles files)
{
    if (!link.isValid())
        return false;
    // Comes before the host check, because a local file link normally has no host and would be
    // refused there.
    if (link.isLocalFile())
        return files == LocalMediaFiles::accepted && !link.toLocalFile().isEmpty();
    if (link.host().isEmpty())
        return false;
    if (link.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    return isLoopbackHTTPURL(link);
}

std::optional<QString> mediaLinkRefusal(const QUrl &link, LocalMediaFiles files)
{
    if (isFetchableMediaLink(link, files))
        return std::nullopt;
    QString source = link.host();
    // A hostless "data:image/png,…" is named "data:"; a link without even a scheme shows at most
    // 40 characters, without its query.
    if (source.isEmpty())
        source = link.scheme().isEmpty() ? link.toString(QUrl::RemoveQuery | QUrl::RemoveFragment).left(40)
                                         : link.scheme() + QLatin1Char(':');
    return mcp::fillFormat(mcp::clientText(mcp::texts::kMediaLinkRefused), {source});
}

} // namespace tessary
