#pragma once

#include <QWidget>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;

// The Transition tab of the cut after clip `index`: the transition's length, apply to all cuts and remove while it
// has one, then the catalogue's transitions by group, the cut's own marked; a tile sets the kind and keeps the
// length. Empty unless a clip follows clip `index`. Main thread.
class TransitionTab final : public QWidget {
    Q_OBJECT

public:
    TransitionTab(editlab::EditLabDocument &document, InspectorBindings &bindings, qsizetype index,
                  QWidget *parent = nullptr);
};

} // namespace tessary::editstudio
