#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/mcp/JSONValue.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>

// What follows a paid road's work once an answer named it: one follower per road of the table of answers
// (paidAnswerRoads), registered by the road's own code beside its button. Every place that reads an answer naming
// the work (the page's Check again, Activity, the launch, a relaunch) hands it over here, so the work is polled, its
// result taken where the road keeps it and its film or board read again by the code the road's button runs, and the
// road's page shows what that code knows (under way, ready) rather than a paid button of its own.
namespace tessary {

class SavedWork;

class PaidFollowers final : public QObject {
    Q_OBJECT

public:
    // Takes the answer of `sent` that named its work (none: an answer that is no JSON object, media or words, which
    // only a road that takes such answers in reads as naming it) and follows that work; returns once it is handed
    // over, the following going on. The follower says how the work ended through ended().
    using Follower = std::function<void(const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer)>;

    // The followers of the roads whose receipts `savedWork` keeps (made at the first ask, owned by it); none without
    // saved work.
    [[nodiscard]] static PaidFollowers *of(SavedWork *savedWork);

    explicit PaidFollowers(QObject *parent = nullptr);

    // The one follower of `road` (a road of the table of answers); a road's code sets it once, where it is built.
    void setFollower(const QString &road, Follower follower);
    [[nodiscard]] bool hasFollower(const QString &road) const;

    // Hands an answer that named the work of `sent` to its road's follower. False, nothing done, for a road that has
    // none here (the Create screen's calls carry no road: their runs follow them).
    bool handOver(const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer);
    // Whether the work of a receipt handed over is being followed now.
    [[nodiscard]] bool following(const QUuid &receiptID) const;
    // What a follower says once the work it follows ended: where the result is, or why it did not come.
    void ended(const QUuid &receiptID, const QString &said);

signals:
    // A road's work was handed over (`sent` as it was kept, with the answer that named it), before its follower runs:
    // a page showing that work takes it up here.
    void handedOver(const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer);
    // A followed work ended, with what its follower said.
    void workEnded(const QUuid &receiptID, const QString &said);

private:
    std::map<QString, Follower> m_followers;
    std::map<QUuid, bool> m_following;
};

} // namespace tessary
