#pragma once

#include "Tessary/config/CreationKind.h"

#include <QString>

namespace tessary {

// The state of the create form (the members the model core touches).
struct GenerationDraft {
    QString prompt;
    CreationKind kind = CreationKind::image;
    QString aspectRatio;
    qint64 durationSeconds = 0;
    QString model;
    QString toolName;

    // The Create screen's first draft: a sample prompt, a picture, 16:9, five seconds.
    [[nodiscard]] static GenerationDraft defaultDraft();
    bool operator==(const GenerationDraft &) const = default;
};

// The settings key of the person's default model of a kind: "defaults.model.Image" ...
[[nodiscard]] QString defaultModelKey(CreationKind kind);

} // namespace tessary
