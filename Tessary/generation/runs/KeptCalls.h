#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace tessary {

struct TessaryRemoteConfiguration;

// What Activity says of a kept paid call (one whose answer was lost), without a screen.

// The call named by the work it makes: the Create screen's own by its service and kind ("Vemaris · Image"); a
// storyboard render by what it fills ("Scene 3 · Video", "Portrait · Anna", "Reference · Tram"); a paid road's by
// its road and, for a film's production action, the action ("Translation", "Reference", "Prompt improvement",
// "Plan change"...), a translation with the language it makes ("Translation · French"). In the interface language
// (the configuration's tables first, where there is one). With the title of the film the work belongs to, that too
// ("Portrait · Anna · The Lighthouse Keeper").
[[nodiscard]] QString keptCallTitle(const ConfirmedCallReceipt &receipt, const QString &language,
    const TessaryRemoteConfiguration *configuration = nullptr, const std::optional<QString> &filmTitle = std::nullopt);

// The title of the film a kept call's work belongs to, among `films`: the film it names (its place, or its storyboard
// target), else the film of the story-chat thread it was sent in; where none of them is read yet, the title kept with
// the call (or its storyboard target's); none when nothing names it.
[[nodiscard]] std::optional<QString> keptCallFilmTitle(const ConfirmedCallReceipt &receipt,
    const std::vector<StoryboardProject> &films);

// Where to see what came of a kept call that carries no operation id, which is never sent again: the plans sheet,
// which reads the account, for a plan change; what it made and the balance for any other.
[[nodiscard]] QString keptCallUnrepeatableText(const ConfirmedCallReceipt &receipt, const QString &language);

// What became of a kept call sent again from Activity: "It went through: 12.5 cr were charged.", "It was refused:
// <reason> Nothing was charged.", the lost text again, or what was wrong with the answer.
// The work a kept call makes, without its film ("Trend · Hug", "Scene 2 · Clip").
[[nodiscard]] QString keptCallWorkTitle(const ConfirmedCallReceipt &receipt, const QString &language);
// What is said of a kept call whose answer named its work, handed to its road's follower: it is being made (and what
// it was charged), until the follower says where the result is.
[[nodiscard]] QString keptCallBeingMadeText(const ConfirmedCallReceipt &receipt, const QString &language);
[[nodiscard]] QString keptCallOutcomeText(PaidCallEnd end, const std::exception_ptr &failure,
    const ConfirmedCallReceipt &receipt, const QString &language);

} // namespace tessary
