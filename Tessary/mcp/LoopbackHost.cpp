#include "Tessary/mcp/LoopbackHost.h"

#include <QUrl>

namespace tessary {

bool isLoopbackHost(const QString &host)
{
    return host.compare(QLatin1String("127.0.0.1"), Qt::CaseInsensitive) == 0
        || host.compare(QLatin1String("::1"), Qt::CaseInsensitive) == 0
        || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

bool isLoopbackHTTPURL(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        && isLoopbackHost(url.host());
}

} // namespace tessary
