#pragma once

#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class PaidProductionButton;
class TessaryButton;

// A rounded card-coloured ground under its children (the assembly step's progress card and tiles).
class AssemblyTile final : public QWidget {
    Q_OBJECT

public:
    explicit AssemblyTile(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The assembly step of the embedded production view: a progress card (how many film scenes are shot, the share in
// per cent and a bar), then three tiles in an adaptive grid: Timeline (the counts and the paid assemblies, or why
// there are none yet, with the scenes still waiting), the card that opens the cut in the Studio, and Export (whether
// the film is assembled; the finished film's Open film, share row, upscale and trailer, else a note). Every paid
// action is a paid-production button of the film (its price on the button, hidden while it cannot be priced). Holds
// nothing of its own beyond its widgets: refresh redraws it from the film's scenes and finished film. Main thread.
class AssemblyStep final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTileMinimumWidth = 260;
    static constexpr int kTileSpacing = 12;

    AssemblyStep(AppModel &model, StoryboardProject project, std::function<void(const QUrl &film)> openFilm,
        QWidget *parent = nullptr);

    // The open film's scenes and its finished film as the model holds them now.
    void refresh(const std::vector<StoryboardScene> &scenes, const std::optional<QUrl> &finalFilm);

    [[nodiscard]] QLabel *progressTitle() const { return m_progressTitle; }
    [[nodiscard]] QLabel *percentLabel() const { return m_percent; }
    [[nodiscard]] QProgressBar *progressBar() const { return m_bar; }
    [[nodiscard]] QLabel *clipsLabel() const { return m_clips; }
    [[nodiscard]] QLabel *warningLabel() const { return m_warning; }
    [[nodiscard]] QLabel *nothingShotLabel() const { return m_nothingShot; }
    [[nodiscard]] QToolButton *waitingToggle() const { return m_waitingToggle; }
    [[nodiscard]] QLabel *waitingList() const { return m_waitingList; }
    [[nodiscard]] const std::vector<PaidProductionButton *> &assembleButtons() const { return m_assemble; }
    // The card that opens the cut in the Studio (none until the program's card is installed).
    [[nodiscard]] QWidget *editTheCutCard() const { return m_editTheCut; }
    [[nodiscard]] QLabel *exportStatus() const { return m_exportStatus; }
    [[nodiscard]] QLabel *filmNote() const { return m_filmNote; }
    [[nodiscard]] TessaryButton *openFilmButton() const { return m_openFilm; }
    [[nodiscard]] QWidget *shareView() const { return m_share; }
    [[nodiscard]] const std::vector<PaidProductionButton *> &followUps() const { return m_followUps; }
    // The three tiles in their order.
    [[nodiscard]] std::vector<QWidget *> tiles() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QString text(const QString &english) const;
    void placeTiles(bool force = false);
    void syncAssembleButtons(qint64 shot, qint64 total);
    void syncEditTheCut(const std::vector<StoryboardScene> &filmScenes);
    void syncFinishedFilm(const std::optional<QUrl> &film);

    QPointer<AppModel> m_model;
    StoryboardProject m_project;
    std::function<void(const QUrl &)> m_openFilmAction;

    QLabel *m_progressTitle;
    QLabel *m_percent;
    QProgressBar *m_bar;
    QGridLayout *m_grid;
    int m_columns = 0;

    AssemblyTile *m_timeline;
    QLabel *m_clips;
    QLabel *m_warning;
    QLabel *m_nothingShot;
    QToolButton *m_waitingToggle;
    QLabel *m_waitingList;
    QVBoxLayout *m_assembleColumn;
    std::vector<PaidProductionButton *> m_assemble;
    std::optional<std::pair<qint64, qint64>> m_assembleFor;

    QWidget *m_editTheCutSlot;
    QWidget *m_editTheCut = nullptr;
    std::optional<QString> m_editTheCutFor;

    AssemblyTile *m_export;
    QLabel *m_exportStatus;
    QLabel *m_filmNote;
    QVBoxLayout *m_filmColumn;
    TessaryButton *m_openFilm = nullptr;
    QWidget *m_share = nullptr;
    std::vector<PaidProductionButton *> m_followUps;
    std::optional<std::optional<QUrl>> m_filmFor;
};

} // namespace tessary
