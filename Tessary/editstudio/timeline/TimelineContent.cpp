/*
 * Rebuilds the lanes and items on the document's two change signals and keeps them for readers.
 */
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
    // The title cache outlives a layout and is replaced only when it no longer serves the
    // document.
    if (!m_titles || !m_titles->serves(*m_document))
        m_titles.emplace(*m_document);
    TimelineLayout::Layout layout = TimelineLayout::layout(*m_document, *m_titles);
    m_lanes = std::move(layout.lanes);
    m_items = std::move(layout.items);
    ++m_layouts;
    // Emitted last, so that slots read lanes and items of the same layout.
    emit changed();
}

} // namespace tessary::editstudio
