#include "Tessary/browser/SiteKey.h"

#include <QHostAddress>
#include <QStringList>

#include <libpsl.h>

namespace tessary {

namespace {

// Debian's list (the publicsuffix package) when it is newer than the copy built into libpsl. Made once and kept
// for the run.
const psl_ctx_t *publicSuffixList()
{
    static const psl_ctx_t *const list = [] {
        const psl_ctx_t *latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return list;
}

} // namespace

QString siteKey(const QString &host)
{
    const QStringList labels = host.toLower().split(u'.', Qt::SkipEmptyParts);
    const QString whole = labels.join(u'.');
    if (labels.size() <= 1 || QHostAddress().setAddress(whole))
        return whole;
    const psl_ctx_t *list = publicSuffixList();
    if (!list)
        return whole;
    const QByteArray domain = whole.toUtf8();
    const char *registrable = psl_registrable_domain(list, domain.constData());
    // None for a public suffix itself ("co.uk", "github.io").
    if (!registrable)
        return whole;
    return QString::fromUtf8(registrable);
}

} // namespace tessary
