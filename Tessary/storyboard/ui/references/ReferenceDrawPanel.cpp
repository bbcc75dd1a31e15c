/*
 * Shows the controls that draw one reference picture with a paid action, and waits for the picture
 * to turn up on the storyboard's reference board. A started draw swaps the actions for a drawing
 * row and begins a wait that sleeps, reloads the storyboard and asks the board again, until the
 * picture is there or the checks run out. The model picked here, the project's provider and the
 * offered engines together decide the request, so a change in one of them refills the picker and
 * builds a new draw button. The drawing state outlives a hidden panel while the wait does not,
 * which lets a later show event start waiting again.
 */
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarRules.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The language is read at the moment of the call, so a text already set on a widget stays in the
// old language until it is fetched again, as retranslate() does.
QString localText(const char *key)
{
    return applicationText(QString::fromUtf8(key), AppLanguage::current());
}

// Without a model or its production part the list is empty, and syncPicker() then hides the
// picker.
std::vector<SceneImageEngine> offeredEngines(const AppModel *model)
{
    const StoryboardProduction *production = model ? StoryboardProduction::of(*model) : nullptr;
    if (!production)
        return {};
    return providerbar::availableImageEngines(production->projectImageEngines(), production->sceneImageEngines());
}

std::optional<QString> projectProvider(const AppModel *model)
{
    const StoryboardProduction *production = model ? StoryboardProduction::of(*model) : nullptr;
    return production ? production->projectImageProvider() : std::nullopt;
}

// Reads the open storyboard again (not quietly: it shows that it is reloading), then the project list.
QCoro::Task<> reloadBoard(QPointer<AppModel> model)
{
    const QPointer<StoryboardProjects> projects(model ? StoryboardProjects::of(*model) : nullptr);
    if (!projects)
        co_return;
    // Both ids are copied before the first suspension, since the selection can change while the
    // storyboard loads.
    const std::optional<QString> id = projects->selectedStoryboardID();
    const std::optional<QString> scene = projects->selectedStoryboardSceneID();
    if (id) {
        auto loading = projects->loadStoryboard(*id, scene, false);
        co_await loading;
    }
    // The projects object may have been destroyed during the load, so the guarded pointer is
    // tested again before its second use.
    if (projects) {
        auto listing = projects->loadStoryboardProjects();
        co_await listing;
    }
}

} // namespace

// Sleeps before each check, so even the first reload comes one interval after the start. If the
// picture shows up at the third reload, the loop breaks with checks at 3 and returns 3. Running
// out returns kReferencePictureChecks, the same number as a picture found at the last check, so
// the count alone does not tell the two apart. Cancellation leaves by exception and returns no
// count.
QCoro::Task<int> awaitReferencePicture(Sleeper &sleeper, std::function<QCoro::Task<>()> reload,
    std::function<bool()> stillWaiting, CancellationToken token)
{
    int checks = 0;
    while (checks < kReferencePictureChecks) {
        co_await sleeper.sleepFor(kReferencePictureInterval, token);
        if (token.isCancelled())
            throw CancellationError();
        ++checks;
        if (reload)
            co_await reload();
        // The token can also be cancelled while the reload is suspended; throwing here keeps a
        // cancelled wait from reporting a result.
        if (token.isCancelled())
            throw CancellationError();
        // An empty stillWaiting counts as nothing to wait for and ends the loop after one check.
        if (!stillWaiting || !stillWaiting())
            break;
    }
    co_return checks;
}

ReferenceDrawPanel::ReferenceDrawPanel(AppModel &model, Setup setup, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("referenceDrawPanel"));
    build();
    if (StoryboardProduction *production = StoryboardProduction::of(model)) {
        // These signals report changes to what chosenProvider() reads, so the selection shown and
        // the parameters held by the draw button have to be renewed together.
        const auto follow = [this] {
            syncPicker();
            rebuildDrawButton();
        };
        connect(production, &StoryboardProduction::projectImageEnginesChanged, this, follow);
        connect(production, &StoryboardProduction::sceneImageEnginesChanged, this, follow);
        connect(production, &StoryboardProduction::projectImageProviderChanged, this, follow);
    }
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &ReferenceDrawPanel::retranslate);
}

ReferenceDrawPanel::~ReferenceDrawPanel() = default;

std::optional<QString> ReferenceDrawPanel::chosenProvider() const
{
    return chosenImageProvider(m_provider, projectProvider(m_model), offeredEngines(m_model));
}

JSONValue::Object ReferenceDrawPanel::drawParameters() const
{
    return referenceDrawParameters(m_setup.suggestion, chosenProvider(), m_setup.replaceURL);
}

// The key is derived from the suggestion alone: picking another model or replacing an existing
// picture leaves it unchanged.
QString ReferenceDrawPanel::receiptKey() const
{
    return referenceReceiptKey(referenceSuggestionID(m_setup.suggestion));
}

bool ReferenceDrawPanel::stillWaiting() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    // With no projects to ask, the question is put to the empty board.
    const StoryboardReferenceBoard &board = projects ? projects->storyboardReferenceBoard() : StoryboardReferenceBoard::empty();
    return referenceStillWaiting(board, m_setup.suggestion, m_setup.replaceURL);
}

void ReferenceDrawPanel::build()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);

    auto *pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    m_pickerLabel = new QLabel(this);
    m_pickerLabel->setFont(uiFont(12));
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("referenceDrawModel"));
    m_picker->setFont(uiFont(12));
    // QComboBox emits activated for a choice made by the user, not for changes made in code, so
    // refilling the list does not come back here.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        // The value is copied out of the item because pickProvider() leads to syncPicker(), which
        // clears the items while the value is still in use.
        const QString value = m_picker->itemData(index).toString();
        if (!value.isEmpty())
            pickProvider(value);
    });
    pickerRow->addWidget(m_pickerLabel);
    pickerRow->addWidget(m_picker, 1);
    m_layout->addLayout(pickerRow);

    m_drawingRow = new QWidget(this);
    m_drawingRow->setObjectName(QStringLiteral("referenceDrawing"));
    auto *drawingLayout = new QHBoxLayout(m_drawingRow);
    drawingLayout->setContentsMargins(0, 0, 0, 0);
    drawingLayout->setSpacing(8);
    auto *spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 1, m_drawingRow);
    spinner->setFixedSize(16, 16);
    m_drawingLabel = new QLabel(m_drawingRow);
    m_drawingLabel->setFont(uiFont(12, QFont::DemiBold));
    setTextColor(m_drawingLabel, secondaryColor(Appearance::instance().colorScheme()));
    drawingLayout->addWidget(spinner);
    drawingLayout->addWidget(m_drawingLabel);
    drawingLayout->addStretch(1);
    m_drawingRow->hide();
    m_layout->addWidget(m_drawingRow);

    m_actions = new QWidget(this);
    m_actionsLayout = new QVBoxLayout(m_actions);
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout->setSpacing(8);
    if (m_setup.upload) {
        m_upload = new TessaryButton(ButtonKind::quiet, m_actions);
        m_upload->setObjectName(QStringLiteral("referenceUpload"));
        m_upload->setIcon(symbolIcon(QStringLiteral("square.and.arrow.up")));
        m_upload->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(m_upload, &QPushButton::clicked, this, [this] {
            if (m_setup.upload)
                m_setup.upload();
        });
        m_actionsLayout->addWidget(m_upload);
    }
    m_layout->addWidget(m_actions);

    // These calls need the widgets made above: the picker and its label, the actions layout that
    // receives the draw button, and the labels that get their texts.
    syncPicker();
    rebuildDrawButton();
    retranslate();
}

void ReferenceDrawPanel::syncPicker()
{
    const std::vector<SceneImageEngine> engines = offeredEngines(m_model);
    const bool shown = !m_setup.compact && !engines.empty();
    const QSignalBlocker block(m_picker);
    m_picker->clear();
    for (const SceneImageEngine &engine : engines)
        m_picker->addItem(engine.label, engine.value);
    // findData() gives -1 when the chosen provider is not among the items, which leaves the picker
    // with no selection.
    m_picker->setCurrentIndex(m_picker->findData(chosenProvider().value_or(QString())));
    m_picker->setVisible(shown);
    m_pickerLabel->setVisible(shown);
}

void ReferenceDrawPanel::rebuildDrawButton()
{
    // Once the model is gone the existing button is kept, as no new one could be built.
    if (!m_model)
        return;
    // A new model is a new request: a new button, which asks for its own price under its own key.
    delete m_draw;
    PaidProductionButton::Setup setup;
    setup.title = localText(m_setup.replaceURL ? "Regenerate" : "Generate");
    setup.symbol = QStringLiteral("sparkles");
    setup.action = QStringLiteral("generate_reference");
    setup.parameters = drawParameters();
    setup.target = receiptKey();
    setup.storyboardID = m_setup.projectID;
    setup.explanation = localText("Draws this reference with the chosen model.");
    setup.priceOnButton = true;
    const QPointer<ReferenceDrawPanel> self(this);
    setup.onStarted = [self] {
        if (self)
            self->setDrawing(true);
    };
    m_draw = new PaidProductionButton(*m_model, std::move(setup), m_actions);
    m_draw->setObjectName(QStringLiteral("referenceDraw"));
    // Index 0 keeps the draw button above the upload button however often it is rebuilt.
    m_actionsLayout->insertWidget(0, m_draw);
}

void ReferenceDrawPanel::pickProvider(const QString &value)
{
    // Picking the same model again keeps the present button instead of replacing it.
    if (m_provider == value)
        return;
    // Stored first, because both calls below read it through chosenProvider().
    m_provider = value;
    syncPicker();
    rebuildDrawButton();
}

void ReferenceDrawPanel::setDrawing(bool drawing)
{
    // A repeated call with the same state returns before the cancel, so it does not disturb a wait
    // under way.
    if (m_drawing == drawing)
        return;
    // Any change ends a wait under way; a new draw starts a new one.
    m_wait.cancel();
    showDrawing(drawing);
    if (drawing)
        startWaiting();
}

// Changes the display without touching m_wait, so the waiting task can call it at its own end
// without cancelling itself. The signal comes last, when both rows already show the new state.
void ReferenceDrawPanel::showDrawing(bool drawing)
{
    if (m_drawing == drawing)
        return;
    m_drawing = drawing;
    m_drawingRow->setVisible(drawing);
    m_actions->setVisible(!drawing);
    Q_EMIT drawingChanged(drawing);
}

void ReferenceDrawPanel::startWaiting()
{
    if (!m_model || !m_model->environment().sleeper)
        return;
    const QPointer<ReferenceDrawPanel> self(this);
    const QPointer<AppModel> model(m_model);
    // The task holds its own share of the sleeper, which therefore lives as long as the wait uses
    // it.
    std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    m_checks = 0;
    m_wait.start([self, model, sleeper](CancellationToken token) -> QCoro::Task<> {
        const auto reload = [model]() { return reloadBoard(model); };
        const auto waiting = [self] { return self && self->stillWaiting(); };
        const int checks = co_await awaitReferencePicture(*sleeper, reload, waiting, token);
        if (!self)
            co_return;
        // Reached when the picture arrived and also when the checks ran out; both bring the
        // actions back. A cancelled wait throws before this point, so m_drawing stays true and
        // showEvent() can resume.
        self->m_checks = checks;
        self->showDrawing(false);
    });
}

void ReferenceDrawPanel::retranslate()
{
    m_pickerLabel->setText(localText("Model"));
    m_drawingLabel->setText(localText("Drawing…"));
    if (m_upload)
        m_upload->setText(localText(m_setup.replaceURL ? "Upload a replacement" : "Upload"));
}

void ReferenceDrawPanel::showEvent(QShowEvent *event)
{
    // A resumed wait starts its count from zero. The isRunning() test avoids a second start when
    // the draw began while the panel was hidden.
    QWidget::showEvent(event);
    // Back in sight while a drawing is awaited: the wait goes on.
    if (!event->spontaneous() && m_drawing && !m_wait.isRunning())
        startWaiting();
}

void ReferenceDrawPanel::hideEvent(QHideEvent *event)
{
    // Spontaneous events come from the window system, such as minimising the window, and leave the
    // wait running.
    QWidget::hideEvent(event);
    // Leaving the panel ends the wait for the picture, never the paid action.
    if (!event->spontaneous())
        m_wait.cancel();
}

} // namespace tessary
