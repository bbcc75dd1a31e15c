#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tessary {

// What a load of the reference library asks for: the search's words and the type filter (none: every type).
struct ReferenceLibraryQuery {
    QString words;
    std::optional<QString> type;
};

// One load of the reference library behind a sheet's search, as the sheet's keyed slot runs it: the search's pause
// first (a newer load cancels this one there), then `begin`, which gives what to load as the sheet reads it at that
// moment (the typing may have gone on meanwhile), and the load. True when it ran to its end with `sheet` still there
// and the load not given way to a newer one: the sheet then shows what came.
QCoro::Task<bool> loadReferenceLibraryAfterPause(QPointer<QObject> sheet, CancellationToken token,
    std::function<QCoro::Task<>(CancellationToken token)> pause,
    std::function<QCoro::Task<>(QString query, std::optional<QString> type)> load,
    std::function<ReferenceLibraryQuery()> begin);

} // namespace tessary
