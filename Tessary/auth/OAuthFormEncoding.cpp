#include "Tessary/auth/OAuthFormEncoding.h"

namespace tessary {

QByteArray oauthPercentEncoded(const QString &text)
{
    // With no exceptions, toPercentEncoding keeps exactly the unreserved characters.
    return text.toUtf8().toPercentEncoding();
}

QByteArray formURLEncodedBody(const std::map<QString, QString> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += oauthPercentEncoded(name) + '=' + oauthPercentEncoded(value);
    }
    return body;
}

} // namespace tessary
