#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessary {

class FinalFilmBlock;
class InspectorFactRow;
class InspectorHeader;

// --- The film inspector's rules (pure, any thread)

// One fact line: its label (English, looked up by the view) and value.
struct FilmFact {
    const char *label;
    QString value;
    bool operator==(const FilmFact &other) const { return QString::fromLatin1(label) == QString::fromLatin1(other.label) && value == other.value; }
};
// The film's format: the snapshot's aspect ratio, else the project's.
[[nodiscard]] QString filmFormatText(const std::optional<StoryboardProjectSnapshot> &snapshot, const QString &projectRatio);
// "Scenes in the film", "Runtime" (m:ss, minutes not folded into hours: 3725 → "62:05"), "Film target" only with a
// snapshot that sets one, "Format".
[[nodiscard]] std::vector<FilmFact> filmFacts(const std::vector<StoryboardScene> &filmScenes, qint64 runtime,
    const std::optional<StoryboardProjectSnapshot> &snapshot, const QString &projectRatio);

// One stage row: its title (English), the step it opens and its value.
struct FilmStageRow {
    const char *title;
    QString step;
    QString value;
    bool operator==(const FilmStageRow &other) const
    {
        return QString::fromLatin1(title) == QString::fromLatin1(other.title) && step == other.step && value == other.value;
    }
};
// Characters with a picture (`pictureURL`: an angle alone counts) over all; references (cards plus proposals);
// frames drawn over the film scenes (the snapshot's count without film scenes); clips (the snapshot's) over the
// snapshot's scenes (the film scenes without a snapshot); the assembly "ready" or "—".
[[nodiscard]] std::vector<FilmStageRow> filmStageRows(const std::vector<StoryboardCharacter> &characters,
    const StoryboardReferenceBoard &board, const std::vector<StoryboardScene> &scenes,
    const std::optional<StoryboardProjectSnapshot> &snapshot);
// The hint under the inspector: the card hint on exactly "cast" and "references", the scene hint elsewhere.
[[nodiscard]] const char *inspectorHint(const QString &activeStage);

// --- The film inspector

// The film when the inspector has no other subject: "FILM", its title and "%lld scenes · %@ · %@", a hide button,
// the facts, one row per stage that goes to it, the finished film's block (while there is one) and the hint. Made
// once and updated in place.
class FilmInspector final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        QString title;
        QString subtitle;
        std::vector<FilmFact> facts;
        std::vector<FilmStageRow> rows;
        QString hint;
        // The film is assembled: its block opens it.
        bool finalFilm = false;
        bool operator==(const Inputs &) const = default;
    };

    FilmInspector(std::function<void(const QString &step)> goToStage, std::function<void()> hide,
        std::function<void()> openFilm, QWidget *parent = nullptr);

    void setInputs(Inputs inputs);
    [[nodiscard]] const Inputs &inputs() const { return m_inputs; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }
    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }
    // The stage rows' buttons, in order.
    [[nodiscard]] const std::vector<QWidget *> &stageButtons() const { return m_rowButtons; }
    [[nodiscard]] QWidget *hideButton() const { return m_hide; }
    [[nodiscard]] FinalFilmBlock *finalFilmBlock() const { return m_finalFilm; }
    // The fact rows as shown: label and value.
    [[nodiscard]] std::vector<std::pair<QString, QString>> shownFacts() const;

private:
    void rebuild();

    std::function<void(const QString &step)> m_goToStage;
    Inputs m_inputs;
    bool m_built = false;
    InspectorHeader *m_header;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_hide;
    FinalFilmBlock *m_finalFilm;
    QWidget *m_factsBox;
    QVBoxLayout *m_facts;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rows;
    QLabel *m_hint;
    std::vector<QWidget *> m_rowButtons;
    std::vector<InspectorFactRow *> m_factRows;
};

} // namespace tessary
