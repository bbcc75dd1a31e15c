#pragma once

#include "Tessary/generation/data/ConfirmedCallReceipt.h"
#include "Tessary/model/PaidCall.h"

#include <QString>

#include <exception>

namespace tessary {

struct TessaryRemoteConfiguration;

// What Activity says of a kept paid call (one whose answer was lost), without a screen.

// The call named by the work it makes: the Create screen's own by its service and kind ("Vemaris · Image"); a
// storyboard render by what it fills ("Scene 3 · Video", "Portrait · Anna", "Reference · Tram"); a paid road's by
// its road and, for a film's production action, the action ("Translation", "Reference", "Prompt improvement",
// "Plan change"...). In the interface language (the configuration's tables first, where there is one).
[[nodiscard]] QString keptCallTitle(const ConfirmedCallReceipt &receipt, const QString &language,
    const TessaryRemoteConfiguration *configuration = nullptr);

// Where to see what came of a kept call that carries no operation id, which is never sent again: the plans sheet,
// which reads the account, for a plan change; what it made and the balance for any other.
[[nodiscard]] QString keptCallUnrepeatableText(const ConfirmedCallReceipt &receipt, const QString &language);

// What became of a kept call sent again from Activity: "It went through: 12.5 cr were charged.", "It was refused:
// <reason> Nothing was charged.", the lost text again, or what was wrong with the answer.
[[nodiscard]] QString keptCallOutcomeText(PaidCallEnd end, const std::exception_ptr &failure,
    const ConfirmedCallReceipt &receipt, const QString &language);

} // namespace tessary
