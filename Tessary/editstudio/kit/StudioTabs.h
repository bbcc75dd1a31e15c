#pragma once

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace tessary {
class FirstThatFits;
}

namespace tessary::editstudio {

// One tab: the value it selects, its name (a text key) and an optional symbol (empty for none).
struct StudioTabItem {
    QVariant tab;
    QString name;
    QString symbol;
};

// One tab of a StudioTabs row. `showsName` is false only for a tab with a symbol in the symbols-only row.
class StudioTabButton final : public QAbstractButton {
    Q_OBJECT

public:
    StudioTabButton(StudioTabItem item, bool showsName, QWidget *parent = nullptr);

    [[nodiscard]] const StudioTabItem &item() const { return m_item; }
    [[nodiscard]] bool showsName() const { return m_showsName; }
    [[nodiscard]] bool isSelectedTab() const { return m_selected; }
    void setSelectedTab(bool selected);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    [[nodiscard]] bool hasSymbol() const { return !m_item.symbol.isEmpty(); }
    [[nodiscard]] QFont nameFont() const;
    [[nodiscard]] QMargins padding() const;

    StudioTabItem m_item;
    bool m_showsName;
    bool m_selected = false;
};

// A tab row that fits itself to its width: every tab with its name; when that is too wide and some tab has a
// symbol, those tabs show the symbol alone; still too wide, every name in a row that scrolls sideways (no
// scroll bars). The selected tab is coral: a tinted rounded background behind a tab with a symbol, a 2 px
// underline under one without. A click selects the tab and announces its value.
class StudioTabs final : public QWidget {
    Q_OBJECT

public:
    enum class Variant { names, symbols, scrolling };

    explicit StudioTabs(std::vector<StudioTabItem> tabs, QWidget *parent = nullptr);

    [[nodiscard]] const QVariant &selected() const { return m_selected; }
    // Marks the tabs whose value equals `value` (several may); announces nothing.
    void setSelected(const QVariant &value);
    [[nodiscard]] Variant currentVariant() const;
    // The tabs of the row shown now, in list order.
    [[nodiscard]] std::vector<StudioTabButton *> visibleTabs() const;

signals:
    // A tab was clicked: `value` is its value, now selected.
    void selectedChanged(const QVariant &value);

private:
    QWidget *makeRow(bool symbolsOnly);
    void markSelection();

    std::vector<StudioTabItem> m_tabs;
    QVariant m_selected;
    FirstThatFits *m_variants = nullptr;
    std::vector<Variant> m_variantKinds;
    std::vector<std::vector<StudioTabButton *>> m_rows;
};

} // namespace tessary::editstudio
