#pragma once

#include <QWidget>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;

// The Effect tab of effect `index`: its intensity and length, stretched over the whole film, and the catalogue to
// replace its kind (keeping its timing, intensity and track). Empty while the index names no effect. Main thread.
class EffectTab final : public QWidget {
    Q_OBJECT

public:
    EffectTab(editlab::EditLabDocument &document, InspectorBindings &bindings, qsizetype index,
              QWidget *parent = nullptr);
};

} // namespace tessary::editstudio
