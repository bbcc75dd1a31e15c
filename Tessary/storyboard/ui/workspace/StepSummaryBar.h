#pragma once

#include "Tessary/storyboard/ui/workspace/StepSummaryBarModel.h"
#include "Tessary/ui/Popover.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace tessary {

class FirstThatFits;

// The small spinner of a busy chip or button: an arc turning once a second while its owner is shown, standing
// still when motion is reduced.
class MiniSpinner final {
public:
    explicit MiniSpinner(QWidget *owner);
    // Runs while `active` and the owner is visible; call again when visibility changes.
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    void paint(QPainter &painter, const QRectF &rect, const QColor &color) const;

    static constexpr int kSide = 12;

private:
    QWidget *m_owner;
    QVariantAnimation m_turn;
    bool m_active = false;
};

// A MiniSpinner as a widget of its own: it turns while shown and draws in `tint()` within its rectangle less
// `inset` on every side.
class SpinnerView : public QWidget {
public:
    using Tint = std::function<QColor()>;
    SpinnerView(Tint tint, qreal inset, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    MiniSpinner m_spinner;

private:
    Tint m_tint;
    qreal m_inset;
};

// One setting chip: label, value, price, then the spinner while busy, else "▾" when the field opens a list. 28 px
// high, 11 px of padding, on a capsule of the primary colour at 8.5 % (interactive) or 4.5 % (display). A press
// reaches the bar only when the field can be opened now.
class StepSummaryChip final : public QAbstractButton {
    Q_OBJECT

public:
    explicit StepSummaryChip(QWidget *parent = nullptr);

    void setField(const StepSummaryBarModel::Field &field);
    [[nodiscard]] const StepSummaryBarModel::Field &field() const { return m_field; }
    [[nodiscard]] bool showsSpinner() const { return m_field.busy; }
    [[nodiscard]] bool showsDisclosure() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kHeight = 28;
    static constexpr qreal kInteractiveFill = 0.085;
    static constexpr qreal kDisplayFill = 0.045;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    StepSummaryBarModel::Field m_field;
    MiniSpinner m_spinner;
};

// A secondary or primary button of the bar: the spinner while busy, the label and the price on a 30 px capsule;
// at 38 % when disabled, pressable only when neither disabled nor busy. The primary one is white on the accent with
// a soft shadow of the accent.
class StepSummaryActionButton final : public QAbstractButton {
    Q_OBJECT

public:
    StepSummaryActionButton(bool primary, QWidget *parent = nullptr);

    void setAction(const StepSummaryBarModel::Action &action);
    [[nodiscard]] const StepSummaryBarModel::Action &action() const { return m_action; }
    [[nodiscard]] bool isPrimary() const { return m_primary; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kHeight = 30;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateShadow();

    bool m_primary;
    StepSummaryBarModel::Action m_action;
    MiniSpinner m_spinner;
};

// One row of a choice list: "✓" in mint for the choice in effect, the name, and under it the reason it is locked or
// its note. A locked row carries its reason as tooltip.
class StepSummaryChoiceRow final : public QAbstractButton {
    Q_OBJECT

public:
    StepSummaryChoiceRow(const StepSummaryBarModel::Choice &choice, bool selected, QWidget *parent = nullptr);

    [[nodiscard]] const StepSummaryBarModel::Choice &choice() const { return m_choice; }
    [[nodiscard]] bool isSelectedChoice() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColors();

    StepSummaryBarModel::Choice m_choice;
    bool m_selected;
    QLabel *m_check;
    QLabel *m_name;
    QLabel *m_detail;
};

// The header of one production step: the title, the summary, then the chips and the buttons in the widest of three
// arrangements that fits (one row; chips wrapping over the buttons at the trailing edge; both wrapping), and a
// selectable warning note. It calls no service: what a control does is the model's callback. setModel() updates it
// in place: chips and buttons are kept by id, so an open choice list survives a rebuild that still has its field.
class StepSummaryBar final : public QWidget {
    Q_OBJECT

public:
    explicit StepSummaryBar(QWidget *parent = nullptr);
    explicit StepSummaryBar(StepSummaryBarModel model, QWidget *parent = nullptr);
    ~StepSummaryBar() override;

    void setModel(StepSummaryBarModel model);
    [[nodiscard]] const StepSummaryBarModel &model() const { return m_model; }

    // The field whose choice list is open.
    [[nodiscard]] const std::optional<QString> &openField() const { return m_openField; }
    // Closes the open list (as a click outside it would).
    void closeChoices();

    // The arrangement in use: 0 one row, 1 chips over trailing buttons, 2 both wrapping.
    [[nodiscard]] int arrangementIndex() const;

    // The pieces, for the views' tests.
    [[nodiscard]] StepSummaryChip *chip(const QString &fieldID) const { return m_chips.value(fieldID); }
    [[nodiscard]] StepSummaryActionButton *secondaryButton(const QString &actionID) const
    {
        return m_secondaryButtons.value(actionID);
    }
    [[nodiscard]] StepSummaryActionButton *primaryButton() const { return m_primaryButton; }
    [[nodiscard]] QAbstractButton *moreButton() const { return m_moreButton; }
    [[nodiscard]] QMenu *moreMenu() const { return m_moreMenu; }
    [[nodiscard]] Popover *choiceList() const { return m_list; }
    [[nodiscard]] StepSummaryChoiceRow *choiceRow(const QString &choiceID) const;
    [[nodiscard]] QWidget *titleView() const;
    [[nodiscard]] QWidget *subtitleView() const;
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] QWidget *chipsArea() const { return m_chipsBox; }
    [[nodiscard]] QWidget *actionsArea() const { return m_actionsBox; }

    static constexpr int kChoiceListWidth = 288;
    static constexpr int kChoiceListMaxHeight = 280;

signals:
    // The open list changed (opened, closed or moved to another field).
    void openFieldChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    class Arrangement;
    class OneLineText;

    void build();
    void syncTexts();
    void syncChips();
    void syncActions();
    void syncMoreMenu();
    void applyColors();
    void chipPressed(const QString &fieldID);
    void choicePicked(const QString &fieldID, const QString &choiceID);
    void setOpenField(std::optional<QString> fieldID);
    void openList();
    void dropList();
    void refreshListIfChanged();
    void adoptControls();
    void contentChanged();

    StepSummaryBarModel m_model;
    std::optional<QString> m_openField;
    // The field as the open list shows it, to rebuild the rows only when it changed.
    std::optional<StepSummaryBarModel::Field> m_listedField;

    OneLineText *m_title = nullptr;
    OneLineText *m_subtitle = nullptr;
    QWidget *m_controls = nullptr;
    FirstThatFits *m_arrangements = nullptr;
    QList<QWidget *> m_arrangementViews;
    QWidget *m_chipsBox = nullptr;
    QWidget *m_actionsBox = nullptr;
    QLabel *m_note = nullptr;
    QHash<QString, StepSummaryChip *> m_chips;
    QHash<QString, StepSummaryActionButton *> m_secondaryButtons;
    StepSummaryActionButton *m_primaryButton = nullptr;
    QAbstractButton *m_moreButton = nullptr;
    QMenu *m_moreMenu = nullptr;
    QPointer<Popover> m_list;
};

} // namespace tessary
