#pragma once

#include "Tessary/app/CommandPalette.h"
#include "Tessary/app/ViewCatalog.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

// The command palette: 520 px wide on the studio's second level, rounded 14 with a hairline (the panel it opens in
// draws its shadow); a 48 px header with the search field (focused when shown, and the palette's focus proxy) over
// up to 340 px of 32 px rows, or "Nothing with this name". Typing narrows the rows and highlights the first; Down and
// Up move the highlight (scrolling it into view, stopping at either end) and Return opens the highlighted row
// (nothing without rows), so every row is reached without a mouse. Opening a row closes the palette first, then a
// storyboard is asked for through the shell's project request (storyboard view) and every other row goes to its
// action. Following a model, it reads the sources again whenever the films, storyboards, open scenes, library,
// configuration or open film change.
class CommandPaletteView final : public QFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 520;
    static constexpr int kHeaderHeight = 48;
    static constexpr int kRowHeight = 32;
    static constexpr int kListMaximumHeight = 340;

    CommandPaletteView(PaletteSources sources, ShellRequests *requests, const RootActions &actions,
        QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] const std::vector<PaletteRow> &rows() const { return m_rows; }
    // The row buttons shown, in order.
    [[nodiscard]] QList<QWidget *> rowWidgets() const;
    [[nodiscard]] bool showsNothingFound() const;
    // The row Return opens; none without rows.
    [[nodiscard]] std::optional<qsizetype> highlighted() const;
    void open(const PaletteRow &row);
    // Reads the sources from `model` now and after each change of what the rows show.
    void followModel(AppModel *model);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void rebuild();
    void scheduleRefresh();
    void highlight(qsizetype index);

    PaletteSources m_sources;
    QPointer<ShellRequests> m_requests;
    QPointer<AppModel> m_model;
    bool m_refreshScheduled = false;
    RootActions m_actions;
    std::vector<PaletteRow> m_rows;
    qsizetype m_highlighted = 0;
    QLineEdit *m_search;
    QScrollArea *m_list;
    QWidget *m_listContent;
    QVBoxLayout *m_listLayout;
    QLabel *m_nothing;
};

} // namespace tessary
