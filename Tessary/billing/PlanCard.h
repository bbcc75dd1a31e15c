#pragma once

#include "Tessary/billing/PlanCardTexts.h"
#include "Tessary/billing/SubscriptionPlan.h"

#include <QColor>
#include <QFrame>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessary {

class TessaryButton;

// What a card shows besides its plan: the interface language, the period, and the video rates the service told.
struct PlanCardContext {
    QString language = QStringLiteral("en");
    bool yearly = false;
    std::optional<double> grokRate;
    std::optional<double> filmRate;
};

// One plan of the offer on the plans tab: its name and badge, the price of the chosen period with its note, what a
// month includes, "All limits" when the plan lists allowances, and its button (primary when the card is emphasised)
// at the bottom. A rounded card surface with a coral outline when emphasised, a faint one otherwise.
class PlanCard final : public QWidget {
    Q_OBJECT

public:
    PlanCard(const SubscriptionPlan &plan, bool recommended, const PlanCardContext &context, QWidget *parent = nullptr);

    [[nodiscard]] const SubscriptionPlan &plan() const { return m_plan; }
    [[nodiscard]] bool emphasised() const { return m_emphasised; }
    [[nodiscard]] QLabel *nameLabel() const { return m_name; }
    // None without a badge.
    [[nodiscard]] QLabel *badgeLabel() const { return m_badge; }
    [[nodiscard]] QLabel *priceLabel() const { return m_price; }
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] const std::vector<QLabel *> &allowanceLabels() const { return m_allowances; }
    // "All limits" (a link that opens the plan's limits list); none when the plan lists no allowances.
    [[nodiscard]] QLabel *limitsLink() const { return m_limits; }
    [[nodiscard]] TessaryButton *actionButton() const { return m_button; }
    // The outline's colour and width.
    [[nodiscard]] QColor borderColor() const;
    [[nodiscard]] qreal borderWidth() const { return m_emphasised ? 1.5 : 1.0; }

    // The period's price and note (the card stays otherwise).
    void setYearly(bool yearly);
    // While a purchase of this plan is sent the button says so.
    void setWorking(bool working);

signals:
    void actionPressed(const QString &planID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showLimits();

    SubscriptionPlan m_plan;
    PlanCardContext m_context;
    bool m_emphasised;
    QLabel *m_name;
    QLabel *m_badge = nullptr;
    QLabel *m_price;
    QLabel *m_perMonth;
    QLabel *m_note;
    std::vector<QLabel *> m_allowances;
    QLabel *m_limits = nullptr;
    TessaryButton *m_button;
};

// The limits of one plan, grouped by kind ("All limits" of its card): the header with the service's plan name and
// one section per kind of allowance, in a scroll area 330 wide and at most 440 high.
class PlanLimitsList final : public QFrame {
    Q_OBJECT

public:
    PlanLimitsList(const SubscriptionPlan &plan, const QString &language, QWidget *parent = nullptr);
};

// The plans as cards in rows: as many columns as planGridColumns gives for the width, 12 apart, the cards of a row
// aligned to the top, in the offer's order.
class PlanGrid final : public QWidget {
    Q_OBJECT

public:
    explicit PlanGrid(QWidget *parent = nullptr);

    // Takes the cards (their parent becomes the grid) in the order given, replacing the ones before.
    void setCards(std::vector<PlanCard *> cards);
    [[nodiscard]] const std::vector<PlanCard *> &cards() const { return m_cards; }
    [[nodiscard]] int columns() const { return m_columns; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);
    [[nodiscard]] std::vector<int> rowHeights(int width, int columns) const;

    std::vector<PlanCard *> m_cards;
    int m_columns = 1;
};

} // namespace tessary
