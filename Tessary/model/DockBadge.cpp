/*
 * Holds an unseen count and an optional progress, and derives one label from both, with progress
 * taking precedence. The writing methods return early when nothing would differ, so `changed`
 * follows real changes.
 */
#include "Tessary/model/DockBadge.h"

#include "Tessary/model/AppModel.h"

Q_LOGGING_CATEGORY(lcDock, "tessary.dock")

namespace tessary {

std::optional<DockBadgeProgress> dockBadgeProgress(int ready, int total)
{
    if (total <= 0 || ready >= total)
        return std::nullopt;
    // A negative `ready` counts as 0, so -1 of 5 gives "0/5".
    return DockBadgeProgress{std::max(ready, 0), total};
}

std::optional<QString> dockBadgeLabel(int unseen, const std::optional<DockBadgeProgress> &progress)
{
    if (progress)
        return QString::number(progress->ready) + u'/' + QString::number(progress->total);
    if (unseen >= 1)
        return QString::number(unseen);
    return std::nullopt;
}

DockBadge *DockBadge::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *feature = new DockBadge;
    model.addFeature(feature);
    return feature;
}

DockBadge *DockBadge::of(const AppModel &model)
{
    return model.feature<DockBadge>();
}

DockBadge::DockBadge(QObject *parent)
    : QObject(parent)
{
}

void DockBadge::addUnseen(int count)
{
    if (count <= 0)
        return;
    m_unseen += count;
    emit changed();
}

void DockBadge::setProgress(int ready, int total)
{
    // A completed render such as 3 of 3 gives no progress here, and its scenes are not counted as
    // unseen until endProgress.
    const std::optional<DockBadgeProgress> progress = dockBadgeProgress(ready, total);
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit changed();
}

void DockBadge::endProgress(int readyScenes)
{
    const bool hadProgress = m_progress.has_value();
    m_progress.reset();
    if (readyScenes > 0)
        m_unseen += readyScenes;
    // One signal covers both changes: with 2 unseen and progress 3/5, endProgress(3) goes straight
    // from "3/5" to "5".
    if (hadProgress || readyScenes > 0)
        emit changed();
}

void DockBadge::clear()
{
    if (m_unseen == 0)
        return;
    qCInfo(lcDock) << "badge cleared (window came forward)";
    m_unseen = 0;
    emit changed();
}

} // namespace tessary
