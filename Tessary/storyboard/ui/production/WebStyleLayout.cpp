/*
 * Builds the web-style production page: a toolbar, the cast panel, the provider bar, the final
 * video and a filmstrip of scene cards. Data comes in through refresh, which reads the model's
 * projects and fills the toolbar, cast panel and filmstrip; changes of project, sources, narrator
 * or cinematography lead back to it. Clicks that open something write into the shared
 * ProductionState, while portrait work goes to the model's services. A batch asked for elsewhere
 * arrives in the stage state, moves into the BatchRequest and reaches the toolbar's batch buttons
 * from there.
 */
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/editing/WorkspaceUploads.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"
#include "Tessary/storyboard/ui/workspace/BatchButtonController.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoPanel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardBatchButton.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardStatPills.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessary {

namespace {

QColor atOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// Runs a task and lets it finish on its own (the model's operations own their results).
void startDetached(QCoro::Task<> task)
{
    Q_UNUSED(task);
}

// The character is taken by value and the production through a QPointer, because the coroutine can
// run on after the call that started it. A production already gone makes this do nothing.
QCoro::Task<> stopPortrait(QPointer<StoryboardProduction> production, StoryboardCharacter character)
{
    if (production)
        co_await production->stopCharacterPortrait(std::move(character));
}

} // namespace

ToolbarTileButton::ToolbarTileButton(QString symbol, QColor color, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_color(std::move(color))
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
}

void ToolbarTileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity is set before anything is drawn, so the tile's fill and its glyph fade together.
    painter.setOpacity(shownOpacity());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, atOpacity(m_color, 0.12));
    const QPixmap glyph = symbolIcon(m_symbol, m_color).pixmap(15, 15);
    // The glyph is centred: in the fixed 40 px tile it starts at (40 - 15) / 2 = 12.5 px.
    painter.drawPixmap(QPointF((width() - 15) / 2.0, (height() - 15) / 2.0), glyph);
}

ExportPillButton::ExportPillButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(uiFont(14, QFont::Bold));
}

QSize ExportPillButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // The width is the left margin, the glyph, the gap, the text and the right margin. A text 90
    // px wide gives 18 + 16 + 8 + 90 + 18 = 150. paintEvent uses the same numbers, so the two have
    // to change together.
    return {18 + 16 + 8 + textWidth + 18, 44};
}

void ExportPillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QLinearGradient gradient(area.topLeft(), area.topRight());
    gradient.setColorAt(0, StoryboardPalette::green());
    gradient.setColorAt(1, StoryboardPalette::mossGreen());
    QPainterPath shape;
    shape.addRoundedRect(area, 14, 14);
    painter.fillPath(shape, gradient);
    const QColor white(Qt::white);
    const QPixmap glyph = symbolIcon(QStringLiteral("film"), white).pixmap(16, 16);
    painter.drawPixmap(QPointF(18, (height() - 16) / 2.0), glyph);
    painter.setPen(white);
    painter.setFont(font());
    // The text starts at 18 + 16 + 8 = 42 px, and its rectangle runs to the right edge, so the
    // right margin is the space the text leaves over.
    painter.drawText(QRectF(18 + 16 + 8, 0, width() - 18 - 16 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// The state and the batch request are kept by reference, so both must outlive the toolbar. The row
// is built without batch and export buttons; these come with the first setInputs.
WebToolbar::WebToolbar(AppModel &model, ProductionState &state, BatchRequest &request, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(state)
    , m_request(request)
{
    setObjectName(QStringLiteral("webToolbar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 12, 12, 12);
    m_row->setSpacing(10);
    m_script = new ToolbarTileButton(QStringLiteral("doc.text.fill"), StoryboardPalette::coral(), this);
    m_script->setObjectName(QStringLiteral("webToolbar.script"));
    setControlName(*m_script, text(QStringLiteral("Preview Script")));
    connect(m_script, &QAbstractButton::clicked, this, [this] {
        m_state.editSheets([](ProductionState::Sheets &sheets) { sheets.showingScript = true; });
    });
    m_row->addWidget(m_script, 0, Qt::AlignVCenter);
    // The export controls have a box of their own, so rebuildExport can replace them without
    // working out a place in the toolbar's row.
    m_exportBox = new QWidget(this);
    m_exportRow = new QHBoxLayout(m_exportBox);
    m_exportRow->setContentsMargins(0, 0, 0, 0);
    m_exportRow->setSpacing(10);
    m_row->addWidget(m_exportBox, 0, Qt::AlignVCenter);
    m_batchStatus = new QWidget(this);
    m_batchStatus->setObjectName(QStringLiteral("webToolbar.referenceBatch"));
    auto *status = new QHBoxLayout(m_batchStatus);
    status->setContentsMargins(4, 0, 0, 0);
    status->setSpacing(6);
    m_batchSpinner = new SpinnerView([] { return StoryboardPalette::coral(); }, 1, m_batchStatus);
    m_batchSpinner->setFixedSize(14, 14);
    status->addWidget(m_batchSpinner, 0, Qt::AlignVCenter);
    m_batchText = new QLabel(m_batchStatus);
    m_batchText->setObjectName(QStringLiteral("webToolbar.referenceBatch.text"));
    m_batchText->setFont(uiFont(12, QFont::Medium));
    m_batchText->setTextFormat(Qt::PlainText);
    m_batchText->setWordWrap(true);
    m_batchText->setMaximumWidth(360);
    m_batchText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(m_batchText, 1, Qt::AlignVCenter);
    m_batchStatus->hide();
    m_row->addWidget(m_batchStatus, 0, Qt::AlignVCenter);
    // The status text's colour depends on the scheme, so a scheme change goes through the same
    // redraw as a change of the batch.
    followColorScheme(this, [this](ColorScheme) { redrawReferenceBatch(); });
    m_row->addStretch(1);
    m_row->addSpacing(8);
    m_pills = new StoryboardStatPills(this);
    m_row->addWidget(m_pills, 0, Qt::AlignVCenter);
}

QString WebToolbar::text(const QString &english) const
{
    return m_model ? m_model->localized(english) : english;
}

void WebToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintStoryboardCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, colorSchemeOf(this));
}

void WebToolbar::followReferenceBatch(ReferenceSlotsBatch *batch)
{
    // Without this, the batch followed before would go on redrawing the toolbar, and following the
    // same batch twice would connect it twice. Passing null stops following, and the redraw below
    // then hides the status.
    if (m_referenceBatch)
        disconnect(m_referenceBatch, nullptr, this, nullptr);
    m_referenceBatch = batch;
    if (batch)
        connect(batch, &ReferenceSlotsBatch::changed, this, &WebToolbar::redrawReferenceBatch);
    redrawReferenceBatch();
}

void WebToolbar::redrawReferenceBatch()
{
    const ReferenceSlotsBatch *shown = m_referenceBatch.data();
    // An empty progress means there is nothing to tell, either because no batch is followed or
    // because referenceBatchProgress returns none; the whole status box is then hidden.
    const std::optional<ReferenceBatchProgress> progress = shown
        ? referenceBatchProgress(shown->busy(), shown->done(), qsizetype(shown->items().size()), shown->failure(),
              AppLanguage::current())
        : std::nullopt;
    m_batchStatus->setVisible(progress.has_value());
    if (!progress)
        return;
    m_batchText->setText(progress->text);
    // A failure is shown in red and other progress in the secondary colour. The spinner follows
    // running separately, so the text can stay after the work has ended.
    setTextColor(m_batchText, progress->failed ? StoryboardPalette::red() : secondaryColor(colorSchemeOf(this)));
    m_batchSpinner->setVisible(progress->running);
}

StoryboardBatchButton *WebToolbar::batchButton(ToolbarBatch::Kind kind) const
{
    const auto found = m_buttons.find(kind);
    return found == m_buttons.end() ? nullptr : found->second;
}

// The pill and the tile take each other's place, so at most one is set. The result is null until
// the first setInputs has built one.
QAbstractButton *WebToolbar::exportButton() const
{
    if (m_exportPill)
        return m_exportPill;
    return m_exportTile;
}

// Brings the buttons in line with the film's counts while leaving unchanged ones in place. Batch
// buttons are matched by kind, then the export controls are compared with those last built, and
// the stat pills are set last.
void WebToolbar::setInputs(const StoryboardProject &project, const FilmSceneCounts &counts,
    const std::optional<QUrl> &film)
{
    const QString nextStep = filmNextStep(counts);
    const std::vector<ToolbarBatch> batches = toolbarButtons(counts, project.outputMode, nextStep);
    // Batch buttons go in right after the script tile, and a batch without a button takes no
    // place. On the first call the script is at 0, so two shown batches go in at 1 and 2 and push
    // the export box behind them.
    int place = m_row->indexOf(m_script) + 1;
    for (std::size_t index = 0; index < batches.size(); ++index) {
        const ToolbarBatch &batch = batches[index];
        StoryboardBatchButton *button = batchButton(batch.kind);
        // Compared with what the button was made from; only the disabled switch changes a button in place.
        const auto made = m_made.find(batch.kind);
        ToolbarBatch compared = batch;
        // Taking over the recorded disabled value leaves that difference out of the comparison. If
        // disabled alone went from true to false, the two compare as equal and the button is kept.
        if (made != m_made.end())
            compared.disabled = made->second.disabled;
        // The button's setup holds a project id, so an equal batch of another project still needs
        // a new button.
        const bool same = button && made != m_made.end() && compared == made->second
            && button->controller().setup().projectID == project.id;
        // A button running its batch stays as it is until the run is over.
        const bool keep = button && (same || button->controller().working());
        // A button that no longer matches leaves both maps before it is deleted, so batchButton
        // cannot return one that is on its way out. The next step builds a replacement when the
        // batch is shown.
        if (button && !keep) {
            m_buttons.erase(batch.kind);
            m_made.erase(batch.kind);
            // The button is hidden at once because deleteLater leaves it in existence until
            // control is back in the event loop.
            button->hide();
            button->deleteLater();
            button = nullptr;
        }
        if (batch.shown && !button) {
            AppModel *model = m_model.data();
            if (!model)
                continue;
            StoryboardBatchButton::Setup setup;
            setup.action.title = text(batch.title);
            setup.action.generateType = batch.generateType;
            setup.action.force = batch.force;
            setup.action.projectID = project.id;
            setup.action.compact = batch.compact;
            setup.symbol = batch.symbol;
            setup.colors = batch.colors;
            setup.confirmTitle = text(batch.confirmTitle);
            setup.confirmMessage = text(batch.confirmMessage);
            button = new StoryboardBatchButton(*model, std::move(setup), this);
            // The .force suffix keeps the forced batch's name apart from that of the plain batch
            // of the same type.
            button->setObjectName(QStringLiteral("webToolbar.batch.") + batch.generateType
                + (batch.force ? QStringLiteral(".force") : QString()));
            // The shared request is connected for batches marked to follow it; the others start by
            // their own click.
            if (batch.followsRequest)
                button->controller().setRequest(&m_request);
            m_buttons[batch.kind] = button;
            m_made[batch.kind] = batch;
            m_row->insertWidget(place, button, 0, Qt::AlignVCenter);
            button->show();
        }
        if (button) {
            // This is set on each pass, for kept and new buttons alike, because m_made still holds
            // the value from when the button was made.
            button->setBatchDisabled(batch.disabled);
            ++place;
        }
    }
    m_batches = batches;

    const ToolbarExport controls = toolbarExport(counts, nextStep, film.has_value());
    // Unchanged controls are left alone, so a refresh does not replace a download button that is
    // in use. A different film forces a rebuild because the download button is made with the
    // film's address.
    if (!m_exportMade || controls != m_export || film != m_film)
        rebuildExport(controls, project, film);
    m_export = controls;
    m_film = film;
    m_exportMade = true;
    if (m_exportPill) {
        // The title may be a new one for the same pill, and the pill's size hint is measured from
        // its text.
        m_exportPill->setText(text(controls.title));
        m_exportPill->updateGeometry();
    }
    if (m_exportTile)
        m_exportTile->setEnabled(!controls.disabled);
    m_pills->setCounts(counts.inFilm, counts.drawn, counts.shot);
}

// Replaces the export controls as a whole. A prominent export is the pill, with a download button
// before it when there is a film to save; otherwise a small tile stands in its place.
void WebToolbar::rebuildExport(const ToolbarExport &controls, const StoryboardProject &project,
    const std::optional<QUrl> &film)
{
    for (QWidget *old : std::initializer_list<QWidget *>{m_exportPill, m_exportTile, m_download}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    // The pointers are cleared because the old widgets still exist until their deferred deletion,
    // and exportButton must not return one of them.
    m_exportPill = nullptr;
    m_exportTile = nullptr;
    m_download = nullptr;
    const auto openExport = [this] {
        m_state.editSheets([](ProductionState::Sheets &sheets) { sheets.showingExport = true; });
    };
    if (controls.prominent) {
        // The download button needs the rule's consent, a film and a living model, as its download
        // service comes from the model. The pill is built either way.
        if (controls.download && film && m_model) {
            m_download = new DownloadFileButton(*film, suggestedFileName(project.title, QStringLiteral("mp4")), true,
                m_exportBox, FinalVideoPanel::Services::program(*m_model).download);
            m_download->setObjectName(QStringLiteral("webToolbar.download"));
            m_exportRow->addWidget(m_download);
        }
        m_exportPill = new ExportPillButton(m_exportBox);
        m_exportPill->setObjectName(QStringLiteral("webToolbar.export"));
        connect(m_exportPill, &QAbstractButton::clicked, this, openExport);
        m_exportRow->addWidget(m_exportPill);
    } else {
        m_exportTile = new ToolbarTileButton(QStringLiteral("film"), StoryboardPalette::green(), m_exportBox);
        m_exportTile->setObjectName(QStringLiteral("webToolbar.export"));
        setControlName(*m_exportTile, text(QStringLiteral("Export Final Video")));
        connect(m_exportTile, &QAbstractButton::clicked, this, openExport);
        m_exportRow->addWidget(m_exportTile);
    }
}

// The batch request is made before the toolbar, which keeps a reference to it. The first refresh
// comes last, when the panels it fills are in place.
WebStyleLayout::WebStyleLayout(AppModel &model, ProductionState &state, StoryboardProject project, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(state)
    , m_project(std::move(project))
    , m_request(new BatchRequest(this))
{
    setObjectName(QStringLiteral("webStyleLayout"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(20);
    m_toolbar = new WebToolbar(model, state, *m_request, this);
    column->addWidget(m_toolbar);
    m_castPanel = new StoryboardCastPanel(castPanelDefaults(model.environment()), this);
    m_castPanel->setObjectName(QStringLiteral("webCastPanel"));
    column->addWidget(m_castPanel);
    m_providerBar = new StoryboardProviderBar(&model, m_project, this);
    column->addWidget(m_providerBar);
    m_finalVideo = new FinalVideoPanel(model, this);
    m_finalVideo->followOpenStoryboard();
    column->addWidget(m_finalVideo);
    // One web scene card per scene; its opener shows the scene's sheet (a card of another scene replaces an open
    // one), its edit-cuts link the trim sheet.
    StoryboardFilmstrip::Cards cards;
    // The filmstrip calls this to build a scene's card; with the model gone there is no card. The
    // openers write into the production state, where the sheets and the delete question are taken
    // from.
    cards.make = [this](const StoryboardScene &scene) -> QWidget * {
        AppModel *owner = m_model.data();
        if (!owner)
            return nullptr;
        StoryboardWebSceneCard::Openers openers;
        openers.open = [this](const StoryboardScene &opened) {
            m_state.editSheets([&](ProductionState::Sheets &sheets) { sheets.presentedScene = opened; });
        };
        openers.trim = [this](const StoryboardScene &trimmed) {
            m_state.editSheets([&](ProductionState::Sheets &sheets) { sheets.trimmingScene = trimmed; });
        };
        openers.remove = [this](const StoryboardScene &removed) {
            m_state.editBatches([&](ProductionState::Batches &batches) { batches.deletingCardScene = removed; });
        };
        openers.stop = [this](const StoryboardScene &stopped) {
            m_state.editSheets([&](ProductionState::Sheets &sheets) { sheets.stoppingScene = stopped; });
        };
        openers.references = [this](const StoryboardScene &referenced) {
            m_state.editSheets([&](ProductionState::Sheets &sheets) { sheets.cardReferencesScene = referenced; });
        };
        openers.editClip = [this](const StoryboardScene &edited) {
            m_state.editSheets([&](ProductionState::Sheets &sheets) {
                sheets.shootSheet = ShootRequest{edited, ShootRequest::Mode::edit};
            });
        };
        // This is a question the card can ask again, not a value fixed when the card is made. With
        // the model or its rendering gone the answer is no.
        openers.editsClips = [held = QPointer<AppModel>(owner)] {
            const StoryboardRendering *rendering = held ? StoryboardRendering::of(*held) : nullptr;
            return rendering && rendering->startSceneGenerationAccepts(QStringLiteral("edit"));
        };
        // The project's id is read when the tools are built, so a card made earlier still passes
        // the current project.
        openers.clipTools = [this, held = QPointer<AppModel>(owner)](const StoryboardScene &shot, const QUrl &clip,
                                QWidget *parent) -> SceneClipTools * {
            return held ? new SceneClipTools(*held, shot, clip, m_project.id, parent) : nullptr;
        };
        return new StoryboardWebSceneCard(cardInputs(scene), WebSceneCardState::Services::of(*owner), std::move(openers),
            StoryboardWebSceneCard::Media{});
    };
    cards.update = [this](QWidget *card, const StoryboardScene &scene) {
        // The cast holds because make creates no other kind of card.
        static_cast<StoryboardWebSceneCard *>(card)->setInputs(cardInputs(scene));
    };
    m_filmstrip = new StoryboardFilmstrip(std::move(cards), this);
    m_filmstrip->setObjectName(QStringLiteral("webFilmstrip"));
    // A new id goes with each insertion, so asking twice at the same scene gives two distinct
    // requests.
    m_filmstrip->setInsertAfter([this](const std::optional<StoryboardScene> &after) {
        m_state.editSheets([&](ProductionState::Sheets &sheets) { sheets.insertion = SceneInsertion{QUuid::createUuid(), after}; });
    });
    column->addWidget(m_filmstrip);
    column->addStretch(1);
    // The scene cards' chips follow the film's options.
    if (StoryboardProduction *production = StoryboardProduction::of(model))
        connect(production, &StoryboardProduction::sceneCinematographyChanged, this, &WebStyleLayout::refresh);
    // A portrait's paid call kept or settled, or its picture left unattached, changes what its card's generate button
    // stands for.
    const auto redrawCast = [this] {
        if (m_castInputs.shown)
            m_castPanel->setModel(castModel(m_castInputs));
    };
    connect(&model.savedWork(), &SavedWork::changed, this, redrawCast);
    if (GenerationRuns *runs = GenerationRuns::of(model))
        connect(runs, &GenerationRuns::unattachedResultsChanged, this, redrawCast);
    // The stage may carry a batch request, the sources feed the scene cards and portrait drawing,
    // and the narrator appears in the cast panel. Other aspects, such as the sheets the openers
    // set, cause no refresh.
    connect(&m_state, &ProductionState::changed, this, [this](ProductionState::Aspect aspect) {
        if (aspect == ProductionState::Aspect::stage)
            takeBatchRequest();
        if (aspect == ProductionState::Aspect::sources || aspect == ProductionState::Aspect::narrator)
            refresh();
    });
    refresh();
}

WebStyleLayout::~WebStyleLayout() = default;

void WebStyleLayout::setProject(const StoryboardProject &project)
{
    // The project is stored first, because refresh and cardInputs read it from the member.
    m_project = project;
    m_providerBar->setProject(project);
    refresh();
}

void WebStyleLayout::takeBatchRequest()
{
    // Another part of the view asks for a batch: the button of that type takes it from the channel.
    const std::optional<QString> asked = m_state.stage().batchRequest;
    if (!asked)
        return;
    // The value is cleared before it is passed on. This edit changes the stage, which can lead
    // back into this method; the second call then finds nothing and returns, so the request is
    // handed over once. The copy in asked survives the reset.
    m_state.editStage([](ProductionState::Stage &stage) { stage.batchRequest.reset(); });
    m_request->setValue(asked);
}

// Gathers what a card shows for one scene. Without projects or rendering, it carries just the
// scene and the project, with placement and sources left at their defaults.
WebSceneCardState::Inputs WebStyleLayout::cardInputs(const StoryboardScene &scene) const
{
    WebSceneCardState::Inputs inputs;
    inputs.scene = scene;
    inputs.project = m_project;
    AppModel *model = m_model.data();
    const StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr;
    const StoryboardRendering *rendering = model ? StoryboardRendering::of(*model) : nullptr;
    if (!projects || !rendering)
        return inputs;
    // The placement is worked out from the whole scene list, with rendering supplying the scene
    // that a seamless shot continues from.
    inputs.placement = webSceneCardInputs(projects->storyboardScenes(), scene, m_project.outputMode,
        [rendering](const StoryboardScene &of) { return rendering->seamlessSourceScene(of, true); });
    // The chosen id is matched against the sources on offer now, so the card gets the source in
    // effect and not merely the stored choice.
    inputs.imageSource = sourceInEffect(m_state.sources().imageSourceID,
        rendering->storyboardGenerationSources(CreationKind::image));
    inputs.videoSource = sourceInEffect(m_state.sources().videoSourceID,
        rendering->storyboardGenerationSources(CreationKind::video));
    return inputs;
}

void WebStyleLayout::setGenerateAllPortraits(std::function<void()> generate)
{
    // The panel receives this function as part of its model, so the refresh is what delivers it.
    m_generateAll = std::move(generate);
    refresh();
}

// Builds the panel's data together with the functions behind its buttons. Those functions stay in
// the panel after this returns, so they look services up when pressed and hold the model and its
// objects through QPointers. Without a model or projects the panel model is empty.
CastPanelModel WebStyleLayout::castModel(const WebCastPanelInputs &inputs)
{
    CastPanelModel panel;
    AppModel *model = m_model.data();
    const StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr;
    if (!model || !projects)
        return panel;
    panel.characters = projects->storyboardCharacters();
    panel.narrator = inputs.narrator;
    panel.references = projects->storyboardReferenceBoard().cards;
    panel.analyzing = projects->storyboardReferenceBoard().analyzing;
    panel.missingPortraits = inputs.missingPortraits;
    panel.generateAll = m_generateAll;
    // The state is held as a plain pointer, so it must outlive the functions given to the panel.
    ProductionState *state = &m_state;
    const auto setSheets = [state](auto change) { state->editSheets(change); };
    panel.openNarrator = [setSheets] { setSheets([](ProductionState::Sheets &sheets) { sheets.showingNarrator = true; }); };
    panel.openCharacter = [setSheets](const StoryboardCharacter &character) {
        setSheets([&](ProductionState::Sheets &sheets) { sheets.presentedCharacter = character; });
    };
    panel.addCharacter = [setSheets] { setSheets([](ProductionState::Sheets &sheets) { sheets.showingAddCharacter = true; }); };
    panel.takeFromFilm = [setSheets] { setSheets([](ProductionState::Sheets &sheets) { sheets.showingCastLibrary = true; }); };
    panel.openReference = [setSheets](const StoryboardReferenceCard &card) {
        setSheets([&](ProductionState::Sheets &sheets) { sheets.presentedReference = card; });
    };
    panel.addReference = [setSheets] { setSheets([](ProductionState::Sheets &sheets) { sheets.showingAddReference = true; }); };
    panel.suggestReferences = [setSheets] {
        setSheets([](ProductionState::Sheets &sheets) { sheets.showingSuggestions = true; });
    };
    const QPointer<AppModel> held(model);
    // A portrait drawn from the card is the character's main picture: its held call is the one the card stands for,
    // and a picture of it drawn and not attached is the one the card offers.
    const QPointer<GenerationRuns> runs = model ? GenerationRuns::of(*model) : nullptr;
    panel.portraitHeld = [runs](const StoryboardCharacter &character) {
        return runs && runs->heldCharacterPicture(character.id, true);
    };
    panel.portraitNeverSentAgain = [runs, held](const StoryboardCharacter &character) {
        const auto receipt = runs && held ? runs->heldCharacterPicture(character.id, true) : std::nullopt;
        return receipt && heldCallButton(&held->savedWork(), *receipt) == HeldCallButton::lookInMyWork;
    };
    panel.portraitUnattached = [runs](const StoryboardCharacter &character) {
        return runs && runs->unattachedCharacterPicture(character.id, true);
    };
    // Without this flag the panel gets no generate function. A press tries three cases in order: a
    // held call, a finished but unattached picture, then a new drawing. The first two return, so a
    // press never also starts a new paid picture.
    if (inputs.generate) {
        // The source is read again at the press: a choice gone since then draws nothing. Over a held call the press
        // asks for that call again, at no new price.
        panel.generateOne = [held, state, runs](const StoryboardCharacter &character) {
            if (const auto receipt = runs ? runs->heldCharacterPicture(character.id, true) : std::nullopt) {
                // One that is never sent again is looked for in My work: nothing is sent.
                if (held && heldCallButton(&held->savedWork(), *receipt) == HeldCallButton::lookInMyWork)
                    lookInMyWork(*held);
                else
                    runs->checkHeldCall(*receipt);
                return;
            }
            // A picture paid for and not attached is attached, not drawn and charged anew.
            if (auto result = runs ? runs->unattachedCharacterPicture(character.id, true) : std::nullopt) {
                runs->attachAgain(std::move(*result));
                return;
            }
            StoryboardRendering *rendering = held ? StoryboardRendering::of(*held) : nullptr;
            if (!rendering)
                return;
            const std::optional<GenerationSourceOption> source = sourceInEffect(state->sources().imageSourceID,
                rendering->storyboardGenerationSources(CreationKind::image));
            if (!source)
                return;
            rendering->generatePortrait(character, generateOnePrompt(character), *source, false, true);
        };
    }
    // The upload waits on a file dialog and the function may outlive the page, so the page is held
    // through a QPointer and tested at the press.
    const QPointer<WebStyleLayout> self(this);
    panel.uploadOne = [self](const StoryboardCharacter &character) {
        if (self)
            startDetached(self->uploadPortrait(character));
    };
    panel.uploadRefusal = m_uploadRefusal;
    panel.stopOne = [held](const StoryboardCharacter &character) {
        if (held)
            startDetached(stopPortrait(StoryboardProduction::of(*held), character));
    };
    const QPointer<StoryboardCastEditing> editing = StoryboardCastEditing::of(*model);
    if (inputs.removeReference) {
        // The captured pointer belongs to the function object, not to the coroutine, so it is read
        // before the wait and not after it. An editor that is gone counts as a failed removal.
        panel.removeReference = [editing](StoryboardReferenceCard card) -> QCoro::Task<bool> {
            if (!editing)
                co_return false;
            co_return co_await editing->removeBoardReference(std::move(card));
        };
    }
    if (inputs.renameReference) {
        panel.renameReference = [editing](StoryboardReferenceCard card, QString title) -> QCoro::Task<bool> {
            if (!editing)
                co_return false;
            // These are copied out before the call because the card is moved in that same call,
            // and the order in which arguments are evaluated is not fixed. They are passed back
            // unchanged, so a rename alters just the title.
            const QString description = card.description;
            const QString kind = card.kind;
            const QString purpose = card.purpose;
            co_return co_await editing->updateBoardReference(std::move(card), std::move(title), description, kind, purpose);
        };
    }
    return panel;
}

// Takes a portrait from the file dialog through the check to the upload. The page or the model can
// go away during any wait, so both are held through QPointers and tested again after each one.
QCoro::Task<> WebStyleLayout::uploadPortrait(StoryboardCharacter character)
{
    const QPointer<WebStyleLayout> self(this);
    const QPointer<AppModel> model(m_model);
    // The shared pointer keeps the chooser alive while its dialog is open, even if the model goes
    // away meanwhile.
    const std::shared_ptr<FileChooser> chooser = model ? model->environment().fileChooser : nullptr;
    if (!chooser)
        co_return;
    FileChooserRequest request;
    request.fileTypes = characterPictureFileTypes();
    const std::optional<QString> file = co_await chooser->openFile(std::move(request));
    if (!file || !self || !model)
        co_return;
    // A new choice: the sentence about the last one goes.
    showUploadRefusal(std::nullopt);
    const ChosenFileJudgement judged
        = co_await checkChosenFile(*file, ChosenFileKind::picture, workspaceUploadLimit(StoryboardMediaType::image));
    if (!self || !model)
        co_return;
    // A file that does not pass the check is not uploaded; the judgement's own sentence is shown
    // instead.
    if (!judged.file) {
        showUploadRefusal(judged.refusal);
        co_return;
    }
    const QPointer<StoryboardCastEditing> editing = StoryboardCastEditing::of(*model);
    if (!editing)
        co_return;
    // The model's activity text is noted first so that an older sentence is not taken for this
    // upload's failure. If it reads "Saved" before and after a failed upload, nothing is shown; if
    // it has become "Too large", that is shown.
    const QString before = model->activityText();
    const bool uploaded = co_await editing->uploadCharacterPortrait(std::move(character), *file, true);
    if (self && model && !uploaded && model->activityText() != before && !model->activityText().isEmpty())
        showUploadRefusal(model->activityText());
}

void WebStyleLayout::showUploadRefusal(std::optional<QString> refusal)
{
    // An unchanged sentence skips the refresh. A changed one, or its removal, reaches the cast
    // panel through castModel.
    if (refusal == m_uploadRefusal)
        return;
    m_uploadRefusal = std::move(refusal);
    refresh();
}

void WebStyleLayout::refresh()
{
    AppModel *model = m_model.data();
    const StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr;
    // Without projects the page keeps what it last showed.
    if (!projects)
        return;
    // One copy of the scenes feeds the cast facts, the filmstrip and the toolbar's counts, so the
    // three agree with each other.
    const std::vector<StoryboardScene> scenes = projects->storyboardScenes();
    const StoryboardRendering *rendering = StoryboardRendering::of(*model);
    WebCastPanelFacts facts;
    facts.outputMode = m_project.outputMode;
    facts.characters = projects->storyboardCharacters();
    facts.scenes = scenes;
    facts.narrator = m_state.narrator().narratorInfo;
    // This asks whether a chosen image source is really on offer now; a missing rendering counts
    // as none chosen.
    facts.imageSourceChosen = rendering
        && sourceInEffect(m_state.sources().imageSourceID, rendering->storyboardGenerationSources(CreationKind::image));
    facts.removeTool = projects->storyboardHasTool(QStringLiteral("removeBoardReference"),
        QStringLiteral("remove_board_reference"));
    facts.updateTool = projects->storyboardHasTool(QStringLiteral("updateBoardReference"),
        QStringLiteral("update_board_reference"));
    // The result is kept in the member because redrawCast builds the panel again from it between
    // refreshes.
    m_castInputs = webCastPanelInputs(facts);
    m_castPanel->setVisible(m_castInputs.shown);
    // The model is built for a visible panel and skipped for a hidden one.
    if (m_castInputs.shown)
        m_castPanel->setModel(castModel(m_castInputs));
    m_filmstrip->setScenes(scenes);
    m_toolbar->setInputs(m_project, filmSceneCounts(scenes), finalVideoURL(projects->storyboardSnapshot()));
}

} // namespace tessary
