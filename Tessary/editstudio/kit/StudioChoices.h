#pragma once

#include <QAbstractButton>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace tessary {
class ExclusiveChoice;
} // namespace tessary

namespace tessary::editstudio {

// One choice of a segmented choice or a rail: the value it sets and its name (a text key).
struct StudioChoiceItem {
    QVariant value;
    QString name;
};

// A segment or a rail item: its name, semibold while selected, on the selection fill.
class StudioChoiceButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { segment, railItem };

    StudioChoiceButton(Look look, StudioChoiceItem item, QWidget *parent = nullptr);

    [[nodiscard]] const StudioChoiceItem &item() const { return m_item; }
    [[nodiscard]] bool isSelectedChoice() const { return m_selected; }
    void setSelectedChoice(bool selected);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    [[nodiscard]] QFont nameFont() const;
    // The widest the name gets (in its selected weight), so that selecting does not move anything.
    [[nodiscard]] int nameWidth() const;

    Look m_look;
    StudioChoiceItem m_item;
    bool m_selected = false;
};

// A segmented choice of equal parts on a rounded ground; the selected one (every one whose value equals the
// selection) on the selection fill in the strong text colour. A click selects the segment and announces its value.
class StudioSegments final : public QWidget {
    Q_OBJECT

public:
    explicit StudioSegments(std::vector<StudioChoiceItem> options, QWidget *parent = nullptr);

    [[nodiscard]] const QVariant &selected() const { return m_selected; }
    void setSelected(const QVariant &value);
    [[nodiscard]] const std::vector<StudioChoiceButton *> &segments() const { return m_buttons; }

signals:
    void selectedChanged(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void markSelection();

    QVariant m_selected;
    std::vector<StudioChoiceButton *> m_buttons;
};

// A vertical list of choices, 112 px wide, that scrolls; the selected item coral on the selection fill. A click
// selects the item and announces its value.
class StudioRail final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kWidth = 112;

    explicit StudioRail(std::vector<StudioChoiceItem> items, QWidget *parent = nullptr);

    [[nodiscard]] const QVariant &selected() const { return m_selected; }
    void setSelected(const QVariant &value);
    [[nodiscard]] const std::vector<StudioChoiceButton *> &items() const { return m_buttons; }

signals:
    void selectedChanged(const QVariant &value);

protected:
    bool viewportEvent(QEvent *event) override;

private:
    void markSelection();

    ExclusiveChoice *m_choice;
    QVariant m_selected;
    std::vector<StudioChoiceButton *> m_buttons;
};

} // namespace tessary::editstudio
