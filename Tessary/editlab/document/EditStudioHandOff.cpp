/*
 * Passes one document at a time to the Studio through a feature attached to the application model.
 * post fills the slot before it signals, so a receiver can call take from within openRequested. A
 * taken document belongs to its taker, while one still waiting is closed here.
 */
#include "Tessary/editlab/document/EditStudioHandOff.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/model/AppModel.h"

namespace tessary::editlab {

EditStudioHandOff *EditStudioHandOff::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *feature = new EditStudioHandOff;
    model.addFeature(feature);
    return feature;
}

EditStudioHandOff *EditStudioHandOff::of(const AppModel &model)
{
    return model.feature<EditStudioHandOff>();
}

EditStudioHandOff::EditStudioHandOff(QObject *parent)
    : QObject(parent)
{
}

EditStudioHandOff::~EditStudioHandOff()
{
    if (m_pending)
        m_pending->close();
}

void EditStudioHandOff::post(std::unique_ptr<EditLabDocument> document)
{
    if (!document)
        return;
    // A document nobody took is closed like any replaced one: its pending save is written first.
    if (m_pending)
        m_pending->close();
    m_pending = std::move(document);
    Q_EMIT openRequested();
}

std::unique_ptr<EditLabDocument> EditStudioHandOff::take()
{
    // Moving out empties the slot, so a second call gives null.
    return std::move(m_pending);
}

} // namespace tessary::editlab
