#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessary {

// A confirmed (paid) start call that was written down before it was sent and whose answer has not been read yet:
// the provider, the tool and the arguments exactly as sent, with their operation id, so that the same call can be
// sent again and the service recognises the work it already took instead of charging it twice. The run's draft
// values that the answer is taken in with ride along. The elements of "confirmed-call-receipts-v1.json", in the
// form of the recovery queue's entries: member names are the field names, dates seconds since 2001-01-01 UTC, ids
// upper-case UUID text, the kind its capitalised raw value; absent optionals are left out.
struct ConfirmedCallReceipt {
    QUuid id;
    QDateTime createdAt;
    QUuid providerID;
    QString providerName;
    QString toolName;
    // As sent: the confirmation, cost and operation id fields included.
    JSONValue::Object arguments;
    std::optional<QString> operationID;
    std::optional<double> expectedCost;
    CreationKind kind = CreationKind::image;
    QString prompt;
    std::optional<QString> modelName;
    std::optional<QString> aspectRatio;
    std::optional<StoryboardAttachmentTarget> storyboardTarget;
    // The paid road that sent it when it is not the Create screen's ("tool", "music.action", "scene.shoot",
    // "plan"...), the key it finds its own call under (a sheet, a track and action, a scene), and what it needs to
    // take the answer in. A receipt without a road is the Create screen's, sent again at launch.
    std::optional<QString> road;
    std::optional<QString> roadKey;
    std::optional<JSONValue::Object> context;
    // The account the call was made under (the digest that keys the account's own state, never a credential): it is
    // offered and sent again only while that account is signed in. Every receipt made now names one; one written
    // before receipts named their account is offered to no account (Activity still lists it).
    std::optional<QString> account;
    // The work it makes, where the work has one: the film or project, the scene, the slot (a reference, a voice).
    std::optional<QString> film;
    std::optional<QString> scene;
    std::optional<QString> slot;
    // The title of its film as the program knew it when the call was kept: Activity names the film by it before the
    // films are read again (after a launch).
    std::optional<QString> filmTitle;

    // Strict, as the recovery queue's entries: none when a required member is missing, null or of another type, an
    // optional one has the wrong type, or the kind is not one of the four raw values.
    static std::optional<ConfirmedCallReceipt> fromJSON(const JSONValue &value);
    // The same reading, throwing JSONDecodeError that names the member at fault.
    static ConfirmedCallReceipt decode(const JSONValue &value);
    [[nodiscard]] JSONValue toJSON() const;

    bool operator==(const ConfirmedCallReceipt &) const = default;
};

inline constexpr char kConfirmedCallReceiptsFileName[] = "confirmed-call-receipts-v1.json";

} // namespace tessary
