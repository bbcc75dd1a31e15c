#include "Tessary/generation/data/GenerationDraft.h"

namespace tessary {

GenerationDraft GenerationDraft::defaultDraft()
{
    GenerationDraft draft;
    draft.prompt = QStringLiteral("A lighthouse on a cliff at dusk, waves crashing below, cinematic light");
    draft.kind = CreationKind::image;
    draft.aspectRatio = QStringLiteral("16:9");
    draft.durationSeconds = 5;
    return draft;
}

QString defaultModelKey(CreationKind kind)
{
    return QStringLiteral("defaults.model.") + rawValue(kind);
}

} // namespace tessary
