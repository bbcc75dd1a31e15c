#pragma once

#include "Tessary/editstudio/timeline/TimelineLayout.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

namespace tessary::editlab {
class EditLabDocument;
} // namespace tessary::editlab

namespace tessary::editstudio {

// The timeline's lanes and items for one open document, kept current: laid out anew when the recipe is replaced or
// the media facts change, and at no other time (the live changes of a quiet gesture and the playhead leave it as it
// is). GUI thread only; a document that goes leaves the last layout in place.
class TimelineContent final : public QObject {
    Q_OBJECT

public:
    explicit TimelineContent(editlab::EditLabDocument &document, QObject *parent = nullptr);

    [[nodiscard]] const QList<TimelineLayout::Lane> &lanes() const { return m_lanes; }
    // The items of lane `index` of `lanes()`; none for an index outside it.
    [[nodiscard]] QList<TimelineItem> items(qsizetype index) const;
    // How many times the layout was made (the first at construction).
    [[nodiscard]] qint64 layouts() const { return m_layouts; }

signals:
    // A new layout is in place.
    void changed();

private:
    void relayout();

    QPointer<editlab::EditLabDocument> m_document;
    // The clip names of earlier layouts, while they hold.
    std::optional<ClipTitles> m_titles;
    QList<TimelineLayout::Lane> m_lanes;
    QList<QList<TimelineItem>> m_items;
    qint64 m_layouts = 0;
};

} // namespace tessary::editstudio
