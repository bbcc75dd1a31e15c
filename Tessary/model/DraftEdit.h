#pragma once

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/model/AppModel.h"

#include <functional>

namespace tessary {

// Applies `change` to a copy of the model's draft and sets the copy only when the change made a difference, so an
// edit that changes nothing announces nothing.
inline void editModelDraft(AppModel &model, const std::function<void(GenerationDraft &)> &change)
{
    GenerationDraft draft = model.draft();
    change(draft);
    if (draft != model.draft())
        model.setDraft(std::move(draft));
}

} // namespace tessary
