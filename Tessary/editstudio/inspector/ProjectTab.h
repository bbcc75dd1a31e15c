#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;

// A size choice's value ("1920x1080") as width and height; none unless it holds two whole numbers.
[[nodiscard]] std::optional<std::pair<qint64, qint64>> projectSize(const QString &value);

// A film look preset by id replaces the whole film look (a LUT loaded before goes with it); an unknown id does nothing.
void applyFilmPreset(editlab::EditLabDocument &document, const QString &id);

// The project tab ("Draft settings"): the film's frame size and frame rate, its look (a preset, a .cube LUT and its
// strength) and the export's loudness target. Each choice is one undo step; the strength's drag is one. Main thread.
class ProjectTab final : public QWidget {
    Q_OBJECT

public:
    ProjectTab(editlab::EditLabDocument &document, InspectorBindings &bindings, QWidget *parent = nullptr);
};

} // namespace tessary::editstudio
