#pragma once

#include "Tessary/storychat/ideas/IdeaSettingChoices.h"
#include "Tessary/ui/Popover.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <vector>

namespace tessary {


// One row of a capsule's list: the ratio's shape when the capsule shows shapes, the label in 12 px, and a check
// mark in the accent colour on the chosen row, whose background is the accent at 10 %.
class SettingCapsuleRow final : public QAbstractButton {
    Q_OBJECT

public:
    SettingCapsuleRow(SettingChoice choice, bool chosen, bool showsShape, QWidget *parent = nullptr);

    [[nodiscard]] const SettingChoice &choice() const { return m_choice; }
    [[nodiscard]] bool isChosen() const { return m_chosen; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingChoice m_choice;
    bool m_chosen;
    bool m_showsShape;
};

// The compact control of one film setting: a 22 px capsule showing the setting's title, the ratio's shape when the
// values are ratios, the chosen label and a chevron. Pressing it opens a popover list (260 px wide, at most 280 px
// of rows) headed by the title; choosing a row writes its value through the setter and closes the list. A
// selection that is not among the choices shows (and is listed first) as its raw value. The capsule reads the
// selection afresh whenever it draws; it keeps nothing of the setting itself.
class SettingCapsule final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 22;
    static constexpr int kListWidth = 260;
    static constexpr int kListMaximumHeight = 280;

    // `titleKey` is a key of the language tables, shown in the interface language.
    SettingCapsule(QString titleKey, std::function<QString()> selection, std::function<void(const QString &)> setSelection,
        std::vector<SettingChoice> choices, bool showsShape, QWidget *parent = nullptr);

    void setChoices(std::vector<SettingChoice> choices);
    [[nodiscard]] const std::vector<SettingChoice> &choices() const { return m_choices; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString selection() const;
    [[nodiscard]] QString currentLabel() const;
    [[nodiscard]] bool showsShape() const { return m_showsShape; }
    // The selection changed elsewhere: the capsule draws again.
    void refresh();

    [[nodiscard]] bool isExpanded() const { return m_popover != nullptr; }
    void setExpanded(bool expanded);
    [[nodiscard]] Popover *popover() const { return m_popover; }
    // The rows of the open list, in order.
    [[nodiscard]] QList<SettingCapsuleRow *> rows() const;
    // Writes `value` and closes the list (the value already chosen is written again).
    void choose(const QString &value);

    [[nodiscard]] bool isHovered() const { return m_hovered; }
    // Where the ratio's outline is drawn, in the capsule's coordinates; empty when it shows none.
    [[nodiscard]] QRectF shapeRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    struct Layout {
        QRectF title;
        QRectF shape;
        QRectF label;
        QRectF chevron;
        qreal width = 0;
    };
    [[nodiscard]] Layout layout() const;

    QString m_titleKey;
    std::function<QString()> m_selection;
    std::function<void(const QString &)> m_setSelection;
    std::vector<SettingChoice> m_choices;
    bool m_showsShape;
    bool m_hovered = false;
    QPointer<Popover> m_popover;
};

} // namespace tessary
