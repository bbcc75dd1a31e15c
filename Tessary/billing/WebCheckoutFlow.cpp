#include "Tessary/billing/WebCheckoutFlow.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/model/AppModel.h"

#include <stdexcept>

namespace tessary {

WebCheckoutFlow::WebCheckoutFlow(AppModel &model, bool dropsPausedStep, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
    , m_pausedStep(m_credits ? m_credits->pausedStep() : 0)
    , m_language(m_credits ? m_credits->interfaceLanguage() : QStringLiteral("en"))
    , m_dropsPausedStep(dropsPausedStep)
{
}

Credits &WebCheckoutFlow::attachedCredits() const
{
    if (!m_credits)
        throw std::runtime_error("The credits feature is not attached.");
    return *m_credits;
}

QCoro::Task<bool> WebCheckoutFlow::pauseBeforeCheck(
    std::shared_ptr<Sleeper> sleeper, std::chrono::milliseconds interval, CancellationToken token)
{
    try {
        co_await (sleeper ? *sleeper : systemSleeper()).sleepFor(interval, token);
    } catch (const CancellationError &) {
        co_return false;
    }
    co_return true;
}

WebCheckoutFlow::~WebCheckoutFlow()
{
    close();
}

void WebCheckoutFlow::open()
{
    if (m_open || m_closed)
        return;
    m_open = true;
    reload();
    // The plan cards' video estimates and the pack rows without their own seconds use the rate; nothing waits for it.
    QPointer<Credits> credits = m_credits;
    m_rateSlot.start([credits](CancellationToken) -> QCoro::Task<> {
        if (credits)
            co_await credits->loadVideoRate();
    });
    restartWait();
}

void WebCheckoutFlow::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_open = false;
    m_loadSlot.cancel();
    m_rateSlot.cancel();
    m_waitSlot.cancel();
    // The paused step the sheet was opened for does not resume after it went away; a later one is not its own.
    if (m_dropsPausedStep && m_credits)
        m_credits->dropPausedStep(m_pausedStep);
}

void WebCheckoutFlow::reload()
{
    QPointer<WebCheckoutFlow> self(this);
    m_loadSlot.start([self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->load();
    });
}

} // namespace tessary
