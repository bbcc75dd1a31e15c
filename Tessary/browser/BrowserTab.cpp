#include "Tessary/browser/BrowserTab.h"

namespace tessary {

BrowserTab::BrowserTab(bool forModel, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_forModel(forModel)
{
}

void BrowserTab::setLoadError(std::optional<QString> error)
{
    if (m_loadError == error)
        return;
    m_loadError = std::move(error);
    Q_EMIT stateChanged();
}

void BrowserTab::setApprovalReloads(int reloads)
{
    if (m_approvalReloads == reloads)
        return;
    m_approvalReloads = reloads;
    Q_EMIT stateChanged();
}

void BrowserTab::setPageState(const QUrl &url, const QString &title, bool isLoading, bool canGoBack, bool canGoForward)
{
    if (m_url == url && m_title == title && m_isLoading == isLoading && m_canGoBack == canGoBack
        && m_canGoForward == canGoForward)
        return;
    m_url = url;
    m_title = title;
    m_isLoading = isLoading;
    m_canGoBack = canGoBack;
    m_canGoForward = canGoForward;
    Q_EMIT stateChanged();
}

void BrowserTab::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT stateChanged();
}

} // namespace tessary
