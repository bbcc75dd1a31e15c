/*
 * Keeps one callback per road and a mark per receipt telling whether its work is still being
 * followed. handOver() sets the mark and runs the callback; the callback later reports through
 * ended(), which clears the mark and tells listeners.
 */
#include "Tessary/model/PaidFollowers.h"

#include "Tessary/model/SavedWork.h"

namespace tessary {

PaidFollowers *PaidFollowers::of(SavedWork *savedWork)
{
    if (!savedWork)
        return nullptr;
    if (auto *found = savedWork->findChild<PaidFollowers *>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return new PaidFollowers(savedWork);
}

PaidFollowers::PaidFollowers(QObject *parent)
    : QObject(parent)
{
}

void PaidFollowers::setFollower(const QString &road, Follower follower)
{
    m_followers[road] = std::move(follower);
}

bool PaidFollowers::hasFollower(const QString &road) const
{
    const auto found = m_followers.find(road);
    return found != m_followers.end() && found->second;
}

bool PaidFollowers::handOver(const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer)
{
    if (!sent.road || !hasFollower(*sent.road))
        return false;
    // Marked before the signal and the follower run: a listener asking following() already gets
    // true, and a follower that ends at once has a mark for ended() to clear.
    m_following[sent.id] = true;
    emit handedOver(sent, answer);
    // A copy: a follower may set another one meanwhile.
    const Follower follower = m_followers.at(*sent.road);
    follower(sent, answer);
    return true;
}

bool PaidFollowers::following(const QUuid &receiptID) const
{
    const auto found = m_following.find(receiptID);
    return found != m_following.end() && found->second;
}

void PaidFollowers::ended(const QUuid &receiptID, const QString &said)
{
    const auto found = m_following.find(receiptID);
    // A receipt never handed over, or one already ended, emits nothing, so workEnded comes once
    // per hand-over.
    if (found == m_following.end() || !found->second)
        return;
    found->second = false;
    emit workEnded(receiptID, said);
}

} // namespace tessary
