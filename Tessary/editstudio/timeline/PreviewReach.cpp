/*
 * Reaches the concrete PreviewEngine behind a document's preview through a checked cast, answering
 * with an empty curve or null for any other type.
 */
#include "Tessary/editstudio/timeline/PreviewReach.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/preview/PreviewEngine.h"

namespace tessary::editstudio {

QList<double> previewDuckCurve(const editlab::EditLabDocument &document)
{
    if (const auto *engine = qobject_cast<const editlab::PreviewEngine *>(&document.preview()))
        return engine->duckCurve();
    return {};
}

editlab::PreviewFrameSink *previewFrameSink(const editlab::EditLabDocument &document)
{
    // The sink is borrowed from the engine; callers must not delete it.
    if (const auto *engine = qobject_cast<const editlab::PreviewEngine *>(&document.preview()))
        return &engine->frameSink();
    return nullptr;
}

} // namespace tessary::editstudio
