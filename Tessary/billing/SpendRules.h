#pragma once

#include "Tessary/generation/runs/SpendKind.h"
#include "Tessary/mcp/JSONValue.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class Defaults;

[[nodiscard]] const std::vector<SpendKind> &allSpendKinds();
// The stored name ("scene.animate"); spendKindFromRaw accepts exactly these names.
[[nodiscard]] QString spendKindRawValue(SpendKind kind);
[[nodiscard]] std::optional<SpendKind> spendKindFromRaw(const QString &raw);
// The title in the interface language ("Videos").
[[nodiscard]] QString spendKindTitle(SpendKind kind, const QString &language);
// The kind of a paid storyboard action: "narration" writing or voicing, everything else production.
[[nodiscard]] SpendKind spendKindForPaidAction(const QString &action, const JSONValue::Object &parameters);

// One step that a rule let through without asking, shown once by the notice banner.
struct SpendNotice {
    QUuid id;
    SpendKind kind = SpendKind::image;
    QString text;
    bool operator==(const SpendNotice &) const = default;
};

// The person's per-kind credit ceilings for one account. A ceiling applies to a single step and is never a budget.
// Rules are stored per account scope; without a scope they live in memory only. Main thread only.
class SpendRules final : public QObject {
    Q_OBJECT

public:
    explicit SpendRules(std::shared_ptr<Defaults> defaults, QObject *parent = nullptr);

    [[nodiscard]] const std::map<SpendKind, double> &limits() const { return m_limits; }
    [[nodiscard]] const std::optional<QString> &scope() const { return m_scope; }
    [[nodiscard]] static QString storageKey(const QString &scope);

    // Loads the rules of another account (nothing when the scope is the same).
    void setScope(std::optional<QString> scope);
    void save();
    // A ceiling above 0 (and finite) replaces the kind's rule; anything else removes it. Saves.
    void setLimit(double credits, SpendKind kind);
    void removeLimit(SpendKind kind);
    void removeAll();

    // Whether a step of `kind` priced `cost` may go on without asking with `balance` known: a rule of the kind whose
    // ceiling the price does not pass as prices are written (paidPriceWithinAgreed), and the balance covering it.
    [[nodiscard]] bool allowsWithoutAsking(SpendKind kind, std::optional<double> cost, std::optional<double> balance) const;
    // The ceiling a confirmation offers to remember for a step of this price.
    [[nodiscard]] static double suggestedCeiling(double credits);
    // "More than usual: ..." when the price is above the kind's ceiling (it is then asked about); none otherwise.
    [[nodiscard]] std::optional<QString> aboveUsualText(SpendKind kind, std::optional<double> cost,
        const QString &language) const;

signals:
    void limitsChanged();

private:
    void publish(std::map<SpendKind, double> limits);

    std::shared_ptr<Defaults> m_defaults;
    std::optional<QString> m_scope;
    std::map<SpendKind, double> m_limits;
};

} // namespace tessary
