#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/PaidCall.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace tessary {

// The music tools' names.
inline constexpr char kMusicActionTool[] = "music_action";
inline constexpr char kMusicResultTool[] = "music_result";
inline constexpr char kMusicVoicesTool[] = "music_voices";
inline constexpr char kMusicVoiceCreateTool[] = "music_voice_create";

// A price in credits as the music tools write it: a finite JSON number, or a text that is wholly a plain decimal
// number ("12", "12.5", "1e2"), not below zero. A unit, a blank, a hexadecimal, an infinite or a negative value
// makes it unreadable: none, never 0.
[[nodiscard]] std::optional<double> musicPrice(const JSONValue &value);

// The advance price of each action name, from music_action's input schema: the names of properties.action.enum
// (texts as they are, numbers and flags in their plain form) that also have a readable price in
// properties.action["x-price-credits"]. Empty when any of it is missing.
[[nodiscard]] std::map<QString, double> musicActionPrices(const JSONValue &inputSchema);

// What a confirmed start carries: the price the person agreed to and the operation id of the quote that named it.
// The service runs a start once per operation id, so a start sent again after a lost answer reuses both.
struct MusicConfirmation {
    double cost = 0;
    std::optional<QString> opID;

    bool operator==(const MusicConfirmation &) const = default;
};

// The confirmation a quote reply allows: its cost_credits as a price and its op_id in plain form (a number id
// 12345 is "12345" in every locale). None when the price is unreadable: nothing is confirmed at a guessed price.
[[nodiscard]] std::optional<MusicConfirmation> musicConfirmation(const JSONValue::Object &quote);

// The new price a confirmed call was answered with instead of starting: a quote asked again ("confirm_required",
// read as musicConfirmation) or a changed price naming its figure ("price_changed" with estimated_credits or
// cost_credits), with the operation id it names. None for any other answer.
[[nodiscard]] std::optional<MusicConfirmation> musicNewPrice(const JSONValue::Object &reply);

// A music call's arguments as they go: a price request (not confirmed) carries the caller's keys only (any confirm,
// expected_cost or op_id of theirs taken out, so that it can never start the work); a confirmed call goes as the
// paid road built it (its receipt's arguments), nothing added.
[[nodiscard]] JSONValue::Object musicCallArguments(JSONValue::Object arguments, bool confirmed);

// A member of a music tool's reply read as text (plainText: a number without grouping), none when absent.
[[nodiscard]] std::optional<QString> replyText(const JSONValue::Object &reply, const char *key);
// Whether a member of the reply is the boolean true.
[[nodiscard]] bool replyIsTrue(const JSONValue::Object &reply, const char *key);
// A price as the sheets show it: the figure that is sent, as every price is written (paidPriceText: "12.4",
// "1,250").
[[nodiscard]] QString musicPriceText(double cost);

// A confirmed music call (a track action, a voice, lyrics) through the program's paid road: confirmed at the quote's
// price and operation id under a receipt written first, or, when `paid` holds a lost call, that same call again.
// `call` sends a tool's confirmed arguments as they are, with the confirmation they carry. The reply of an answered
// call.
struct MusicPaidAnswer {
    PaidCallEnd end = PaidCallEnd::answered;
    JSONValue::Object reply;
};
using MusicConfirmedCall = std::function<QCoro::Task<JSONValue::Object>(JSONValue::Object arguments,
    std::optional<MusicConfirmation> confirmation)>;
// `workTitle`: the work as the person named it, which Activity's card of a kept call shows ("Cover · Harbour Lights").
QCoro::Task<MusicPaidAnswer> sendMusicPaidCall(PaidCall &paid, QString toolName, JSONValue::Object arguments,
    MusicConfirmation confirmation, MusicConfirmedCall call, QString workTitle = {});

} // namespace tessary
