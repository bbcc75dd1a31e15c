#pragma once

#include <functional>

#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/ui/sheets/WebLayoutRules.h"
#include "Tessary/storyboard/ui/webcard/WebSceneCardState.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <map>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary {

class AppModel;
class BatchRequest;
class DownloadFileButton;
class FinalVideoPanel;
class ProductionState;
class ReferenceSlotsBatch;
class StoryboardBatchButton;
class StoryboardCastPanel;
class StoryboardFilmstrip;
class StoryboardProviderBar;
class StoryboardStatPills;

// A square tile of the toolbar: a symbol in its colour on that colour at 12 %, rounded 12, 40 × 40. Dimmed to 0.45
// while disabled.
class ToolbarTileButton final : public QAbstractButton {
    Q_OBJECT

public:
    ToolbarTileButton(QString symbol, QColor color, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {40, 40}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] qreal shownOpacity() const { return isEnabled() ? 1.0 : 0.45; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_color;
};

// The prominent export button: "film" and its title in white bold 14 px on the green gradient, 44 px high.
class ExportPillButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit ExportPillButton(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The web-style editor's toolbar: the script preview, the paid batch buttons of the film's step (toolbarButtons),
// the export controls and the counters. Buttons are made again only when what they are given changes (a button
// running its batch is kept). Writes only the production view's script and export flags. Main thread.
class WebToolbar final : public QWidget {
    Q_OBJECT

public:
    WebToolbar(AppModel &model, ProductionState &state, BatchRequest &request, QWidget *parent = nullptr);

    void setInputs(const StoryboardProject &project, const FilmSceneCounts &counts, const std::optional<QUrl> &film);

    [[nodiscard]] QAbstractButton *scriptButton() const { return m_script; }
    // A batch button while it is shown; none otherwise.
    [[nodiscard]] StoryboardBatchButton *batchButton(ToolbarBatch::Kind kind) const;
    [[nodiscard]] const std::vector<ToolbarBatch> &batches() const { return m_batches; }
    [[nodiscard]] const ToolbarExport &exportControls() const { return m_export; }
    // The prominent button or the compact tile, whichever shows; the download beside the prominent one.
    [[nodiscard]] QAbstractButton *exportButton() const;
    [[nodiscard]] DownloadFileButton *downloadButton() const { return m_download; }
    [[nodiscard]] StoryboardStatPills *statPills() const { return m_pills; }
    // Shows the film's reference batch beside the export controls: its pricing, its drawing ("1 of 3") and its
    // last failure; hidden while it is idle.
    void followReferenceBatch(ReferenceSlotsBatch *batch);
    [[nodiscard]] QWidget *referenceBatchStatus() const { return m_batchStatus; }
    [[nodiscard]] QLabel *referenceBatchText() const { return m_batchText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildExport(const ToolbarExport &controls, const StoryboardProject &project, const std::optional<QUrl> &film);
    void redrawReferenceBatch();
    [[nodiscard]] QString text(const QString &english) const;

    QPointer<AppModel> m_model;
    ProductionState &m_state;
    BatchRequest &m_request;
    QHBoxLayout *m_row;
    ToolbarTileButton *m_script;
    std::vector<ToolbarBatch> m_batches;
    std::map<ToolbarBatch::Kind, StoryboardBatchButton *> m_buttons;
    // What each shown button was made from.
    std::map<ToolbarBatch::Kind, ToolbarBatch> m_made;
    QWidget *m_exportBox;
    QHBoxLayout *m_exportRow;
    ToolbarExport m_export;
    std::optional<QUrl> m_film;
    bool m_exportMade = false;
    ExportPillButton *m_exportPill = nullptr;
    ToolbarTileButton *m_exportTile = nullptr;
    DownloadFileButton *m_download = nullptr;
    StoryboardStatPills *m_pills;
    QPointer<ReferenceSlotsBatch> m_referenceBatch;
    QWidget *m_batchStatus;
    QWidget *m_batchSpinner;
    QLabel *m_batchText;
};

// The stand-alone film's editor: the toolbar, then the cast panel (none for a "voice_first" film without
// characters), the provider bar, the final video and the filmstrip of every scene, in a column 20 px apart. It reads
// the open storyboard and the production view's state, and acts only by setting the view's sheet fields or calling
// the model's operations. Main thread.
class WebStyleLayout final : public QWidget {
    Q_OBJECT

public:
    WebStyleLayout(AppModel &model, ProductionState &state, StoryboardProject project, QWidget *parent = nullptr);
    ~WebStyleLayout() override;

    void setProject(const StoryboardProject &project);
    // Reads the model and the view's state again.
    void refresh();

    [[nodiscard]] WebToolbar *toolbar() const { return m_toolbar; }
    [[nodiscard]] StoryboardCastPanel *castPanel() const { return m_castPanel; }
    [[nodiscard]] StoryboardProviderBar *providerBar() const { return m_providerBar; }
    [[nodiscard]] FinalVideoPanel *finalVideo() const { return m_finalVideo; }
    [[nodiscard]] StoryboardFilmstrip *filmstrip() const { return m_filmstrip; }
    [[nodiscard]] const WebCastPanelInputs &castInputs() const { return m_castInputs; }
    [[nodiscard]] BatchRequest &batchRequest() const { return *m_request; }
    // What the cast panel's "Generate Characters (N)" does: the view's portrait pricing. None: the button is absent.
    void setGenerateAllPortraits(std::function<void()> generate);

private:
    void takeBatchRequest();
    // What a scene's card is given: the scene, the film, its place and the sources in effect.
    [[nodiscard]] WebSceneCardState::Inputs cardInputs(const StoryboardScene &scene) const;
    [[nodiscard]] CastPanelModel castModel(const WebCastPanelInputs &inputs);
    // A character's Upload: the file chosen, judged by its contents, then sent as the character's picture; why
    // nothing was taken or sent shows under the cast.
    QCoro::Task<> uploadPortrait(StoryboardCharacter character);
    void showUploadRefusal(std::optional<QString> refusal);

    QPointer<AppModel> m_model;
    ProductionState &m_state;
    StoryboardProject m_project;
    BatchRequest *m_request;
    WebToolbar *m_toolbar;
    StoryboardCastPanel *m_castPanel;
    StoryboardProviderBar *m_providerBar;
    FinalVideoPanel *m_finalVideo;
    StoryboardFilmstrip *m_filmstrip;
    WebCastPanelInputs m_castInputs;
    std::function<void()> m_generateAll;
    std::optional<QString> m_uploadRefusal;
};

} // namespace tessary
