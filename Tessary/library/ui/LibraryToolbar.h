#pragma once

#include "Tessary/generation/data/AssetTitles.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QToolButton;

namespace tessary {

class ExclusiveChoice;
class LibraryQuery;

// The texts of My work's toolbar, as keys of the language tables (the English wording).
namespace librarytoolbartexts {
inline constexpr char kSearchPlaceholder[] = "Search prompts and titles";
inline constexpr char kClearSearch[] = "Clear search";
inline constexpr char kMediaType[] = "Media type";
inline constexpr char kCardSize[] = "Card size";
inline constexpr char kAllServices[] = "All services";
inline constexpr char kFilterByService[] = "Filter by service";
inline constexpr char kSortLibrary[] = "Sort library";
} // namespace librarytoolbartexts

// The menu and label titles of the orders ("Newest first" / "Newest", "Oldest first" / "Oldest", "Title A–Z" / "A–Z"),
// as keys of the language tables.
[[nodiscard]] QString librarySortTitle(LibrarySortOrder order);
[[nodiscard]] QString librarySortShortTitle(LibrarySortOrder order);

// One segment of the media type picker: its title in 11 px, semibold and primary on the surface colour while
// selected, medium and muted on nothing otherwise; 12 px at the sides, 30 px high, corners of 8 px.
class LibraryKindSegment final : public QAbstractButton {
    Q_OBJECT

public:
    LibraryKindSegment(LibraryKindFilter kind, QWidget *parent = nullptr);

    [[nodiscard]] LibraryKindFilter kind() const { return m_kind; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    LibraryKindFilter m_kind;
    bool m_selected = false;
};

// The media type picker: one segment per kind filter in order, 3 px apart, in a pale rounded box; a click on a
// segment sets the query's media type. One accessible group, "Media type".
class LibraryKindPicker final : public QWidget {
    Q_OBJECT

public:
    LibraryKindPicker(LibraryQuery &query, std::function<QString(const QString &)> localized, QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<LibraryKindSegment *> &segments() const { return m_segments; }
    void refresh();
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<LibraryQuery> m_query;
    std::function<QString(const QString &)> m_localized;
    ExclusiveChoice *m_choice = nullptr;
    std::vector<LibraryKindSegment *> m_segments;
};

// The content of My work's toolbar row, bound to a query: the search field (typing narrows at once; a clear button
// while it holds any text), the media type picker, a flexible gap, the card size slider (180…420, kept in the
// settings as it moves), the service menu and the sort menu. Controls follow the query when something else changes
// it (the "Clear filters" of an empty state).
class LibraryToolbar final : public QWidget {
    Q_OBJECT

public:
    // `localized` gives the configuration's text for a key (the media types, orders and "All services"); the
    // application's own tables when empty.
    explicit LibraryToolbar(LibraryQuery &query, std::function<QString(const QString &)> localized = {},
        QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QToolButton *clearSearchButton() const { return m_clearSearch; }
    [[nodiscard]] LibraryKindPicker *kindPicker() const { return m_kindPicker; }
    [[nodiscard]] QSlider *cardSizeSlider() const { return m_cardSize; }
    [[nodiscard]] QToolButton *serviceButton() const { return m_service; }
    [[nodiscard]] QToolButton *sortButton() const { return m_sort; }
    // Puts the keyboard focus in the search field (the Find command).
    void focusSearch();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void retranslate();
    void restyle();
    void fillServiceMenu();
    void fillSortMenu();
    [[nodiscard]] QString localized(const QString &key) const;

    QPointer<LibraryQuery> m_query;
    std::function<QString(const QString &)> m_localized;
    QWidget *m_searchBox = nullptr;
    QLabel *m_glass = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    LibraryKindPicker *m_kindPicker = nullptr;
    QWidget *m_cardSizeRow = nullptr;
    QLabel *m_smallCards = nullptr;
    QSlider *m_cardSize = nullptr;
    QLabel *m_largeCards = nullptr;
    QToolButton *m_service = nullptr;
    QMenu *m_serviceMenu = nullptr;
    QToolButton *m_sort = nullptr;
    QMenu *m_sortMenu = nullptr;
};

} // namespace tessary
