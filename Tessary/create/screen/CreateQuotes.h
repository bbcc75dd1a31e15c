#pragma once

#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;

// The Create screen's prices, one per settings key: unknown → asking → priced or failed. A key is asked 0.3 s after
// it was last requested, so a burst of changes (a slider dragged through its values) asks only for where it settled;
// the price asked is the one of the draft the key was made of when it was requested, never of the draft in place once
// the pause is over (another page's, after a page switch); one call per key is in flight at a time, and every answer
// is filed under the key its request was made for, even when the settings changed meanwhile. A price is kept 300 s, and every price goes at once when the balance, the
// providers or the configuration change (a price that may be out of date is never shown). A failed key stays
// failed until retried, except one asked while the draft was refused before any price (an engine with no place for
// what the person gave): that failure belongs to the refusal, and the key is asked again as soon as the draft is no
// longer refused that way. One line in "tessary.price" for each step of a quote. Main thread only.
class CreateQuotes final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDebounce{300};
    static constexpr std::chrono::seconds kPriceLifetime{300};

    struct Services {
        // The price of a draft on the engine the router chooses; none when the engine names none.
        std::function<QCoro::Task<std::optional<double>>(GenerationDraft draft)> quote;
        std::shared_ptr<Sleeper> sleeper;
        std::shared_ptr<Clock> clock;
        // Why the current draft is refused before any price (the runs' check), none when it is not.
        std::function<std::optional<QString>()> refusal;
        // The draft the screen shows now, which a key requested is made of (empty: the standard draft).
        std::function<GenerationDraft()> draft;
    };
    // The program's: the generation runs' quoteDraft and validateDraft, the environment's sleeper and clock; the
    // prices are dropped on the credits' balance changes and the model's provider and configuration changes.
    static Services program(AppModel &model);

    // The program's one price cache, shared by the Create screen and the studio composer so that one draft shows
    // one price: made on first use (with `services`, else the program's) as a feature of the model, following it.
    static CreateQuotes &shared(AppModel &model, std::optional<Services> services = std::nullopt);

    CreateQuotes(Services services, QObject *parent = nullptr);
    // Follows the model (and its credits) for the changes that make prices stale.
    void followModel(AppModel &model);

    // The key, made of the draft shown now, is in use: ask for that draft's price after the pause unless the key is
    // priced, failed or being asked.
    void request(const QString &key);
    // "Try again": forgets the key's failure and asks again after the pause.
    void retry(const QString &key);
    // Forgets every price (kept failures stay) and asks again for `current` when given.
    void expirePrices(const std::optional<QString> &current = std::nullopt);

    [[nodiscard]] PriceStatus status(const QString &key) const;
    [[nodiscard]] bool isAsking(const QString &key) const { return m_asking.contains(key); }
    [[nodiscard]] bool isFailed(const QString &key) const { return m_failed.contains(key); }
    // Why a failed key's quote failed (the call's error text); none for a quote that named no price.
    [[nodiscard]] std::optional<QString> failureText(const QString &key) const;
    // The last key requested (what the screen shows now).
    [[nodiscard]] const std::optional<QString> &currentKey() const { return m_current; }

signals:
    void changed();

private:
    struct Priced {
        double credits = 0;
        std::chrono::steady_clock::time_point at;
    };
    [[nodiscard]] bool isFresh(const Priced &priced) const;
    void request(const QString &key, GenerationDraft draft);
    QCoro::Task<> quotePrice(QString key, GenerationDraft draft);
    void file(const QString &key, std::optional<double> credits, const std::optional<QString> &failure,
        const std::optional<QString> &refused);
    [[nodiscard]] std::optional<QString> refusalNow() const;

    Services m_services;
    std::map<QString, Priced> m_cache;
    QSet<QString> m_failed;
    std::map<QString, QString> m_failureTexts;
    // The failed keys asked while the draft was refused, with the refusal they were asked under.
    std::map<QString, QString> m_refusedFailures;
    QSet<QString> m_asking;
    std::optional<QString> m_current;
    // The draft m_current was made of, asked again when the prices go.
    GenerationDraft m_currentDraft;
    // The key the pause waits for.
    std::optional<QString> m_waiting;
    std::optional<double> m_balance;
    // The waiting request: a newer key replaces it before it asks.
    TaskSlot m_pause;
    // Calls in flight: each runs to its end, whatever the key in use.
    KeyedTaskSlots<QString> m_calls;
};

} // namespace tessary
