#pragma once

#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QSize>
#include <QString>

#include <algorithm>
#include <list>

namespace tessary {

// Pictures drawn once and put down many times, kept by piece with the look they were drawn for, within a budget of
// bytes: past it the least recently used go first (the one just kept stays, even alone past the budget).
template<typename Look>
class DrawnPictureCache final {
public:
    explicit DrawnPictureCache(qsizetype byteBudget)
        : m_budget(std::max<qsizetype>(byteBudget, 0))
    {
    }

    // The picture drawn for exactly this look, or null; found, it becomes the most recently used.
    [[nodiscard]] const QImage *find(const QString &piece, const Look &look)
    {
        const auto found = m_entries.constFind(piece);
        if (found == m_entries.constEnd() || !((*found)->look == look))
            return nullptr;
        m_order.splice(m_order.begin(), m_order, *found);
        return &(*found)->picture;
    }
    // What is kept for the piece whatever its look (and that look), or null.
    [[nodiscard]] const QImage *kept(const QString &piece, const Look **look = nullptr) const
    {
        const auto found = m_entries.constFind(piece);
        if (found == m_entries.constEnd())
            return nullptr;
        if (look)
            *look = &(*found)->look;
        return &(*found)->picture;
    }
    // Keeps a picture just drawn in place of the piece's earlier one.
    void insert(const QString &piece, Look look, QImage picture)
    {
        remove(piece);
        m_bytes += picture.sizeInBytes();
        m_order.push_front(Entry{piece, std::move(look), std::move(picture)});
        m_entries.insert(piece, m_order.begin());
        while (m_bytes > m_budget && m_order.size() > 1)
            erase(std::prev(m_order.end()));
    }
    void remove(const QString &piece)
    {
        if (const auto found = m_entries.constFind(piece); found != m_entries.constEnd())
            erase(*found);
    }
    void clear()
    {
        m_order.clear();
        m_entries.clear();
        m_bytes = 0;
    }

    [[nodiscard]] qsizetype count() const { return qsizetype(m_order.size()); }
    [[nodiscard]] qsizetype bytes() const { return m_bytes; }
    [[nodiscard]] bool contains(const QString &piece) const { return m_entries.contains(piece); }

private:
    struct Entry {
        QString piece;
        Look look;
        QImage picture;
    };
    using Order = std::list<Entry>;
    void erase(typename Order::iterator entry)
    {
        m_bytes -= entry->picture.sizeInBytes();
        m_entries.remove(entry->piece);
        m_order.erase(entry);
    }

    qsizetype m_budget;
    qsizetype m_bytes = 0;
    // Most recently used first.
    Order m_order;
    QHash<QString, typename Order::iterator> m_entries;
};

// The faces of My work's cards as drawn: each piece's picture scaled to fill its card's face box at the device pixel
// ratio, the box's top corners rounded. They are kept by piece across relayouts and filters, so a keystroke only lays
// the cards out and puts their faces down; a piece's face is let go when its picture (the address it is drawn from)
// changes, and the least recently used faces go once the kept ones pass their budget of bytes.
class LibraryFaceCache final {
public:
    static constexpr qsizetype kDefaultBudget = qsizetype(96) << 20;

    explicit LibraryFaceCache(qsizetype byteBudget = kDefaultBudget);

    // The face drawn from `source` at `pixels` (device pixels of the face box) and `ratio`, or null. A face kept for
    // another picture of the piece is let go; a face of this picture at another size stays (see staleFace).
    [[nodiscard]] const QImage *face(const QString &piece, const QString &source, QSize pixels, qreal ratio);
    // A face of this picture of the piece drawn for another box or ratio, to stand in while the right one is made.
    [[nodiscard]] const QImage *staleFace(const QString &piece, const QString &source) const;
    // Keeps a face just drawn (replacing the piece's earlier one), then lets the least recently used others go while
    // the faces pass the budget. The face just kept stays even when it alone passes it.
    void insert(const QString &piece, const QString &source, QImage face);
    void clear() { m_faces.clear(); }

    [[nodiscard]] qsizetype count() const { return m_faces.count(); }
    [[nodiscard]] qsizetype bytes() const { return m_faces.bytes(); }
    [[nodiscard]] bool contains(const QString &piece) const { return m_faces.contains(piece); }

    // The face of a card: `source` scaled to fill `pixels` (filled, centred), its top corners rounded by `radius`
    // device pixels, transparent outside; made on any thread.
    [[nodiscard]] static QImage drawFace(const QImage &source, QSize pixels, qreal ratio, qreal radius);
    // The outline of a face box: its top corners rounded, its bottom edge square (the caption follows it).
    [[nodiscard]] static QPainterPath faceShape(const QRectF &box, qreal radius);

private:
    struct Look {
        QString source;
        QSize pixels;
        qreal ratio = 1;
        bool operator==(const Look &) const = default;
    };
    DrawnPictureCache<Look> m_faces;
};

} // namespace tessary
