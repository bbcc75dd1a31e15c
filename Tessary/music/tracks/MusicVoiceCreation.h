#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace tessary {

class AppModel;
class SheetDialog;

// Opens, as a sheet over `window`, the making of an own singing voice: from `track` when one is given ("Create Voice
// from this track"), else from scratch ("Create a voice"). Until the voice creation sheet is built, the sheet names
// what was asked for and has only Close (view "MusicVoiceCreation.sheet", button "MusicVoiceCreation.close").
// `closed` runs once the sheet has closed, however it closed, as a slot of `receiver` (never after the receiver is
// gone; disconnecting the sheet from the receiver silences it). The sheet deletes itself.
SheetDialog *openVoiceCreationSheet(QWidget *window, AppModel &model, const std::optional<GeneratedAsset> &track,
    QObject *receiver, std::function<void()> closed);

} // namespace tessary
