#include "Tessary/platform/async/Cancellation.h"

namespace tessary {

bool isCancellation(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return true;
    } catch (...) {
        return false;
    }
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancellationError();
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const
{
    CancellationRegistration registration;
    if (m_token.stop_possible())
        registration.m_callback = std::make_unique<std::stop_callback<std::function<void()>>>(m_token, std::move(callback));
    return registration;
}

CancellationSource::CancellationSource(const CancellationToken &parent)
{
    if (!parent.canBeCancelled())
        return;
    // The link holds a copy of our stop_source (shared state, not this object), so it stays valid
    // whichever copy of the source lives longest.
    m_parentLink = std::make_shared<CancellationRegistration>(
        parent.onCancel([source = m_source]() mutable { source.request_stop(); }));
}

} // namespace tessary
