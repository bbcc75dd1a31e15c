#pragma once

#include <QWidget>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;

// The Sticker tab of a sticker title: its size (a share of the frame's height for a symbol, points for an emoji),
// a symbol's tint, its rotation, opacity and length, each written to the title's own fields. Empty while the index
// names no title. Main thread.
class StickerTab final : public QWidget {
    Q_OBJECT

public:
    StickerTab(editlab::EditLabDocument &document, InspectorBindings &bindings, qsizetype index,
               QWidget *parent = nullptr);
};

// The Music tab of the film's music bed: its level, its ducking under speech, its fades, the beats marked on it and
// its removal. Empty while the film has no music bed. Main thread.
class MusicTab final : public QWidget {
    Q_OBJECT

public:
    MusicTab(editlab::EditLabDocument &document, InspectorBindings &bindings, QWidget *parent = nullptr);
};

} // namespace tessary::editstudio
