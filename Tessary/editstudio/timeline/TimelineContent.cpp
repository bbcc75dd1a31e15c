#include "Tessary/editstudio/timeline/TimelineContent.h"

#include "Tessary/editlab/document/EditLabDocument.h"

namespace tessary::editstudio {

TimelineContent::TimelineContent(editlab::EditLabDocument &document, QObject *parent)
    : QObject(parent), m_document(&document)
{
    connect(&document, &editlab::EditLabDocument::recipeChanged, this, &TimelineContent::relayout);
    connect(&document, &editlab::EditLabDocument::mediaFactsChanged, this, &TimelineContent::relayout);
    relayout();
}

QList<TimelineItem> TimelineContent::items(qsizetype index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : QList<TimelineItem>{};
}

void TimelineContent::relayout()
{
    if (!m_document)
        return;
    m_lanes = TimelineLayout::lanes(m_document->recipe());
    m_items.clear();
    m_items.reserve(m_lanes.size());
    for (const TimelineLayout::Lane &lane : m_lanes)
        m_items.append(TimelineLayout::items(lane, *m_document));
    ++m_layouts;
    emit changed();
}

} // namespace tessary::editstudio
