#include "Tessary/platform/async/TaskSlot.h"

#include "Tessary/platform/Logging.h"

#include <atomic>

namespace tessary::detail {

namespace {

// Generations are unique across all slots, so a finished stale task can never be taken for a newer one,
// even when a keyed slot was forgotten and made again in between.
std::uint64_t nextGeneration()
{
    static std::atomic<std::uint64_t> generation{0};
    return ++generation;
}

} // namespace

SlotCore::Ticket SlotCore::begin(const CancellationToken &parent)
{
    cancel();
    m_current = Ticket{nextGeneration(), CancellationSource(parent)};
    return *m_current;
}

void SlotCore::finish(std::uint64_t generation)
{
    if (m_current && m_current->generation == generation)
        m_current.reset();
}

void SlotCore::cancel()
{
    // Forget it before cancelling: whatever the cancellation sets off sees an idle slot.
    if (auto current = std::exchange(m_current, std::nullopt))
        current->source.cancel();
}

void reportDetachedFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        qCWarning(lcApp) << "A background task failed:" << exception.what();
    } catch (...) {
        qCWarning(lcApp) << "A background task failed with an unknown error.";
    }
}

} // namespace tessary::detail
