#pragma once

#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QPointer>
#include <QString>

namespace tessary {

class WorkspaceToolHub;

// A caller of the hub's workspace tools for the account `scope` names (the scope read before deciding to call): a
// call made once the hub is gone sends nothing and throws CancellationError.
[[nodiscard]] WorkspaceToolCaller hubToolCaller(QPointer<WorkspaceToolHub> hub, QString scope);

} // namespace tessary
