/*
 * Builds the film's narration panel and keeps it in step with the film: the switch, the facts, the
 * two levels, and the write, voicing, clean-up and track actions. Controls send their changes to
 * NarrationState from coroutines run in task slots; change signals from the state, the voice batch
 * and the storyboards lead back to redraw, which sets the widgets from what is stored. redraw ends
 * in followWork, which starts or stops the poll that rereads the film while work is under way. The
 * panel, the state or the projects may be gone after an await, so coroutines hold guarded pointers
 * and test them before further use.
 */
#include "Tessary/narration/NarrationPanel.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/media/MediaCache.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/media/MediaFetch.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/narration/NarrationVoiceBatch.h"
#include "Tessary/narration/NarrationVoicingViews.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/BusyBar.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

constexpr std::chrono::seconds kPollInterval{3};

// The English sentence is itself the key. It is read as UTF-8 because some keys hold characters
// such as the ellipsis and the middle dot.
QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// Labels wrap by default; captions that must stay on one line turn it off after the call.
QLabel *label(qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *made = new QLabel(parent);
    made->setFont(uiFont(px, weight));
    made->setWordWrap(true);
    return made;
}

// A fact chip: a small caption over its value.
QLabel *fact(QWidget *parent, const char *name)
{
    auto *chip = new QLabel(parent);
    chip->setObjectName(QString::fromLatin1(name));
    chip->setTextFormat(Qt::RichText);
    return chip;
}

// Caption and value land in rich text, so both are escaped: a "<" or "&" in a voice's name would
// otherwise be read as markup. The three strings go into one arg call, which fills the places in a
// single pass, so a value that contains "%1" is left as it is.
void setFact(QLabel *chip, const QString &caption, const QString &value, ColorScheme scheme)
{
    chip->setText(QStringLiteral("<span style=\"font-size:10px; color:%1\">%2</span><br><span style=\"font-size:12px; "
                                 "font-weight:500\">%3</span>")
                      .arg(secondaryColor(scheme).name(QColor::HexArgb), caption.toHtmlEscaped(), value.toHtmlEscaped()));
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; color: %2; padding: 5px 9px; }")
                            .arg(withOpacity(primaryColor(scheme), 0.04).name(QColor::HexArgb),
                                primaryColor(scheme).name(QColor::HexArgb)));
}

TessaryButton *filmButton(const char *name, QWidget *parent)
{
    auto *button = new TessaryButton(ButtonKind::secondary, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

// Each pass waits, then rereads the open storyboard, the project list and the film's narration.
// `working` is asked again before every wait, so the loop ends once the fresh state shows the work
// done, or after kPollPasses passes. The result is the number of passes begun; an empty `working`
// gives 0.
QCoro::Task<int> pollNarrationWhileWorking(NarrationState &state, StoryboardProjects &projects, Sleeper &sleeper,
    std::function<bool()> working, CancellationToken token)
{
    // The references may dangle once the coroutine has been suspended, so the state and the
    // projects are reached through these pointers after the first wait. The sleeper stays a plain
    // reference and must outlive the call.
    const QPointer<NarrationState> heldState(&state);
    const QPointer<StoryboardProjects> heldProjects(&projects);
    int passes = 0;
    while (passes < NarrationPanel::kPollPasses && working && working()) {
        // A cancelled wait is not an error for the caller: the exception is swallowed and the test
        // below ends the poll with the count so far.
        try {
            co_await sleeper.sleepFor(kPollInterval, token);
        } catch (const CancellationError &) {
        }
        if (token.isCancelled() || !heldState || !heldProjects)
            co_return passes;
        // Counted before the reads, so a poll cancelled in the middle of its third pass returns 3.
        ++passes;
        // Quietly: the open storyboard keeps its scenes on screen while it is read again.
        if (const std::optional<QString> open = heldProjects->selectedStoryboardID())
            co_await heldProjects->loadStoryboard(*open, heldProjects->selectedStoryboardSceneID(), true);
        if (!heldProjects)
            co_return passes;
        co_await heldProjects->loadStoryboardProjects();
        if (!heldState || token.isCancelled())
            co_return passes;
        // The narration comes last, when the scenes are already fresh, so the next question to
        // `working` sees both. The id is read from the state again, after the awaits.
        co_await heldState->reload(heldState->storyboardID());
        if (token.isCancelled())
            co_return passes;
    }
    co_return passes;
}

NarrationPanel::Services NarrationPanel::Services::program(const AppModel &model)
{
    const AppEnvironment &environment = model.environment();
    Services services;
    // The standard settings are preferred, with the environment's own as the fallback; both may be
    // null.
    const std::shared_ptr<Defaults> settings =
        environment.standardDefaults ? environment.standardDefaults : environment.defaults;
    // A folder set in the environment is passed on along with the home folder. Without settings
    // that folder is taken as it is, even empty, and saveTrack then reports that it cannot be
    // written.
    if (settings)
        services.downloadsFolder = environment.downloadsFolder.isEmpty()
            ? AssetFileActions::downloadsFolder(*settings)
            : AssetFileActions::downloadsFolder(*settings, environment.downloadsFolder, QDir::homePath());
    else
        services.downloadsFolder = environment.downloadsFolder;
    // May be empty; saveTrack then makes a network manager of its own.
    services.makeNetwork = environment.makeNetworkAccess;
    services.showInFolder = [](const QString &path) {
        tessary::showInFolder(path, QDBusConnection::sessionBus(),
            [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
    };
    return services;
}

// The widgets are made once, mostly without words; retranslate fills in texts and colours at the
// end and calls redraw. redraw uses the widgets without testing them for null, so they must all
// exist before that last call, and a new one belongs above it.
NarrationPanel::NarrationPanel(AppModel &model, NarrationState &state, QString projectID, Services services,
    QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
    , m_projectID(std::move(projectID))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("NarrationPanel"));
    // A plain QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_symbol = new QLabel(this);
    header->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = label(14, this, QFont::DemiBold);
    m_subtitle = label(11.5, this);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_switching = makeBusyBar(this);
    header->addWidget(m_switching, 0, Qt::AlignVCenter);
    m_switch = new QCheckBox(this);
    m_switch->setObjectName(QStringLiteral("NarrationPanel.switch"));
    header->addWidget(m_switch, 0, Qt::AlignVCenter);
    // redraw blocks this signal when it sets the box, so the stored value does not come back as a
    // new request.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { switchNarration(on); });
    column->addLayout(header);

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    m_engineWarning = label(11, m_body);
    m_engineWarning->setObjectName(QStringLiteral("NarrationPanel.engineWarning"));
    body->addWidget(m_engineWarning);

    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    m_voiceFact = fact(m_body, "NarrationPanel.voice");
    m_densityFact = fact(m_body, "NarrationPanel.density");
    m_lengthFact = fact(m_body, "NarrationPanel.length");
    m_mixFact = fact(m_body, "NarrationPanel.mix");
    for (QLabel *chip : {m_voiceFact, m_densityFact, m_lengthFact, m_mixFact})
        facts->addWidget(chip);
    facts->addStretch(1);
    m_settings = new TessaryButton(ButtonKind::quiet, m_body);
    m_settings->setObjectName(QStringLiteral("NarrationPanel.settings"));
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        if (FilmNarrations *narrations = m_model ? FilmNarrations::of(*m_model) : nullptr)
            narrations->setSetupFilm(m_projectID);
    });
    facts->addWidget(m_settings);
    body->addLayout(facts);

    auto *levels = new QHBoxLayout;
    levels->setSpacing(18);
    // Takes the member pointers by reference and fills them in. Values are whole percents: the
    // volume runs to 200, a level of 2.0, and the duck to 100. A page step is four single steps,
    // so 20 for the volume and 8 for the duck.
    const auto level = [this, levels](QLabel *&caption, QSlider *&slider, const char *name, int maximum, int step) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(2);
        caption = label(11, m_body);
        caption->setWordWrap(false);
        slider = new QSlider(Qt::Horizontal, m_body);
        slider->setObjectName(QString::fromLatin1(name));
        slider->setRange(0, maximum);
        slider->setSingleStep(step);
        slider->setPageStep(step * 4);
        slider->setMaximumWidth(200);
        // The caption names the slider to a screen reader.
        caption->setBuddy(slider);
        stack->addWidget(caption);
        stack->addWidget(slider);
        levels->addLayout(stack);
    };
    level(m_volumeCaption, m_volume, "NarrationPanel.volume", 200, 5);
    level(m_duckCaption, m_duck, "NarrationPanel.duck", 100, 2);
    levels->addStretch(1);
    body->addLayout(levels);
    // While the handle is held the caption follows it but nothing is sent; the release saves the
    // final value once.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
        m_shownVolume = value / 100.0;
        m_volumeCaption->setText(mcp::fillFormat(text("Voice %lld%%"), {QString::number(value)}));
        // A change from the keyboard is a whole move: it saves at once.
        if (!m_volume->isSliderDown())
            saveVolume();
    });
    // Qt clears the pressed state before it emits this signal, so the isSliderDown test in
    // saveVolume lets the save through.
    connect(m_volume, &QSlider::sliderReleased, this, &NarrationPanel::saveVolume);
    connect(m_duck, &QSlider::valueChanged, this, [this](int value) {
        m_shownDuck = value / 100.0;
        m_duckCaption->setText(mcp::fillFormat(text("Scene under the voice %lld%%"), {QString::number(value)}));
        if (!m_duck->isSliderDown())
            saveDuck();
    });
    connect(m_duck, &QSlider::sliderReleased, this, &NarrationPanel::saveDuck);

    m_counts = label(11, m_body);
    m_counts->setObjectName(QStringLiteral("NarrationPanel.counts"));
    body->addWidget(m_counts);
    m_writing = label(11.5, m_body);
    body->addWidget(m_writing);
    m_writeError = label(11, m_body);
    body->addWidget(m_writeError);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Kept because makeWriteButton places its button in this grid, now and each time it replaces
    // it.
    m_grid = grid;
    makeWriteButton(std::nullopt);
    m_voiceButtons = new NarrationVoiceButtons(state, m_body);
    grid->addWidget(m_voiceButtons, 0, 1);
    m_cleanUp = filmButton("NarrationPanel.cleanUp", m_body);
    connect(m_cleanUp, &QAbstractButton::clicked, this, [this] {
        m_actionSlot.start([state = m_state](CancellationToken) -> QCoro::Task<> {
            if (state)
                co_await state->filmAction(QStringLiteral("repair"));
        });
    });
    grid->addWidget(m_cleanUp, 1, 0);
    auto *track = new QVBoxLayout;
    track->setSpacing(6);
    m_stitchingRow = new QWidget(m_body);
    m_stitchingRow->setObjectName(QStringLiteral("NarrationPanel.stitching"));
    auto *stitching = new QHBoxLayout(m_stitchingRow);
    stitching->setContentsMargins(0, 0, 0, 0);
    stitching->setSpacing(6);
    stitching->addStretch(1);
    stitching->addWidget(makeBusyBar(m_stitchingRow), 0, Qt::AlignVCenter);
    m_stitching = label(11.5, m_stitchingRow);
    m_stitching->setWordWrap(false);
    stitching->addWidget(m_stitching);
    stitching->addStretch(1);
    m_makeTrack = filmButton("NarrationPanel.makeTrack", m_body);
    connect(m_makeTrack, &QAbstractButton::clicked, this, &NarrationPanel::makeTrack);
    m_saveTrack = filmButton("NarrationPanel.track", m_body);
    connect(m_saveTrack, &QAbstractButton::clicked, this, [this] {
        // The result can be dropped: saveTrack leaves its outcome in the members and redraws.
        m_saveSlot.start([self = QPointer<NarrationPanel>(this)](CancellationToken) -> QCoro::Task<> {
            if (self)
                (void)co_await self->saveTrack();
        });
    });
    m_showTrack = new TessaryButton(ButtonKind::quiet, m_body);
    m_showTrack->setObjectName(QStringLiteral("NarrationPanel.showTrack"));
    connect(m_showTrack, &QAbstractButton::clicked, this, [this] {
        if (!m_savedTrack.isEmpty() && m_services.showInFolder)
            m_services.showInFolder(m_savedTrack);
    });
    m_trackMessage = label(11, m_body);
    m_trackMessage->setObjectName(QStringLiteral("NarrationPanel.trackMessage"));
    m_trackMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The stitching row and the two track buttons share one column, and redraw shows the one that
    // fits the current step, so they look like a single control that changes. The casts give the
    // list one element type.
    for (QWidget *each : {m_stitchingRow, static_cast<QWidget *>(m_makeTrack), static_cast<QWidget *>(m_saveTrack),
             static_cast<QWidget *>(m_trackMessage), static_cast<QWidget *>(m_showTrack)})
        track->addWidget(each);
    grid->addLayout(track, 1, 1);
    body->addLayout(grid);
    m_filmError = label(11, m_body);
    body->addWidget(m_filmError);
    column->addWidget(m_body);

    m_error = label(11, this);
    m_error->setObjectName(QStringLiteral("NarrationPanel.error"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_error);

    connect(&state, &NarrationState::changed, this, &NarrationPanel::redraw);
    connect(&state.voiceBatch(), &NarrationVoiceBatch::changed, this, &NarrationPanel::redraw);
    if (FilmNarrations *narrations = FilmNarrations::of(model))
        connect(narrations, &FilmNarrations::writeAsked, this, [this](const QString &film, bool onlyMissing) {
            // The signal names its film, so a panel of another film ignores it.
            if (film == m_projectID)
                askToWrite(onlyMissing);
        });
    if (StoryboardProjects *projects = StoryboardProjects::of(model)) {
        connect(projects, &StoryboardProjects::stateChanged, this, &NarrationPanel::redraw);
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &NarrationPanel::redraw);
    }
    // A change of colour scheme goes to retranslate rather than redraw, because the icons and most
    // style sheets are set there.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &NarrationPanel::retranslate);
    retranslate();
}

// Returns a list of its own, which stays valid if the projects change later. Without projects it
// is empty, the same as a film with no scenes.
std::vector<StoryboardScene> NarrationPanel::scenes() const
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    return projects ? projects->storyboardScenes() : std::vector<StoryboardScene>{};
}

// The first showing reads the film; later ones do not. The flag is set before the task starts, so
// hiding and showing the panel during the read does not begin a second one.
void NarrationPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_read)
        return;
    m_read = true;
    m_readSlot.start([self = QPointer<NarrationPanel>(this)](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->firstRead();
    });
}

// The guarded copies are taken before the await because the panel may be closed during the read;
// no member may be touched until `self` has been tested.
QCoro::Task<> NarrationPanel::firstRead()
{
    const QPointer<NarrationPanel> self(this);
    const QPointer<NarrationState> state = m_state;
    if (!state)
        co_return;
    co_await state->reload(m_projectID);
    if (!self)
        co_return;
    m_shownVolume.reset();
    m_shownDuck.reset();
    redraw();
}

// narrationSwitch decides, from the wanted value and whether the film has scenes, between opening
// the setup and saving the setting directly.
void NarrationPanel::switchNarration(bool on)
{
    if (!m_state)
        return;
    if (narrationSwitch(on, !scenes().empty()) == NarrationSwitch::openSetup) {
        // The setup sheet takes over; the switch shows what is stored until the state changes.
        if (FilmNarrations *narrations = m_model ? FilmNarrations::of(*m_model) : nullptr)
            narrations->setSetupFilm(m_projectID);
        // Nothing was stored, so no change signal will come: the box has to be put back here.
        redraw();
        return;
    }
    // The state gets the wanted value before redraw, which sets the box from isEnabled; the
    // request itself follows.
    m_state->setPendingEnabled(on);
    redraw();
    m_actionSlot.start([state = m_state, on](CancellationToken) -> QCoro::Task<> {
        // The settings (made outside the awaited expression: GCC mishandles braced literals inside it).
        JSONValue::Object settings{{QStringLiteral("enabled"), JSONValue(on)}};
        if (state)
            co_await state->saveSettings(std::move(settings), QStringLiteral("enabled"));
    });
}

// Reached from both a value change and a release. It does nothing while the handle is held, and
// sends nothing when narrationLevelMoved rejects the value against the film's stored volume.
void NarrationPanel::saveVolume()
{
    if (!m_state || m_volume->isSliderDown())
        return;
    // Whole percents become a fraction: 85 is sent as 0.85.
    const double value = m_volume->value() / 100.0;
    if (!narrationLevelMoved(value, m_state->film().volume))
        return;
    m_actionSlot.start([state = m_state, value](CancellationToken) -> QCoro::Task<> {
        // The settings (made outside the awaited expression: GCC mishandles braced literals inside it).
        JSONValue::Object settings{{QStringLiteral("narration_volume"), JSONValue(value)}};
        if (state)
            co_await state->saveSettings(std::move(settings), QStringLiteral("volume"));
    });
}

// Follows the same path as saveVolume with the film's duck, sent under its own key.
void NarrationPanel::saveDuck()
{
    if (!m_state || m_duck->isSliderDown())
        return;
    const double value = m_duck->value() / 100.0;
    if (!narrationLevelMoved(value, m_state->film().duck))
        return;
    m_actionSlot.start([state = m_state, value](CancellationToken) -> QCoro::Task<> {
        // The settings (made outside the awaited expression: GCC mishandles braced literals inside it).
        JSONValue::Object settings{{QStringLiteral("duck_volume"), JSONValue(value)}};
        if (state)
            co_await state->saveSettings(std::move(settings), QStringLiteral("duck"));
    });
}

// Checks the link and the folder before it makes anything for the network, then downloads to a
// path fixed beforehand. It returns true when the file was saved. A failure leaves its reason in
// m_saveFailure for redraw to show, except when the panel has gone during the download, where
// false is all that is left to say.
QCoro::Task<bool> NarrationPanel::saveTrack()
{
    const QPointer<NarrationPanel> self(this);
    const std::optional<QUrl> url = m_state ? m_state->film().trackURL : std::nullopt;
    // An earlier failure is forgotten first, so a retry that works does not leave the old message
    // standing.
    m_saveFailure.reset();
    // Only a link the media rule fetches: never a local file or another scheme.
    if (!url || !isFetchableMediaLink(*url)) {
        m_saveFailure = text("The narration track has no secure web address; nothing was saved.");
        redraw();
        co_return false;
    }
    // The file is named after the selected project; without one, narrationTrackFileName gets an
    // empty title.
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const StoryboardProject *project = projects ? projects->selectedStoryboardProject() : nullptr;
    const QString name = narrationTrackFileName(project ? project->title : QString());
    // mkpath creates missing parents and also succeeds for a folder that is already there, so
    // false means it could not be made.
    if (m_services.downloadsFolder.isEmpty() || !QDir().mkpath(m_services.downloadsFolder)) {
        m_saveFailure = text("The Downloads folder cannot be written.");
        redraw();
        co_return false;
    }
    const QString destination = AssetFileActions::availableDownloadPath(m_services.downloadsFolder, name);
    // The manager made here is a child of the panel and goes with it, which is why `self` is
    // tested after the download before `network` is touched.
    QNetworkAccessManager *network = m_services.makeNetwork ? m_services.makeNetwork(this) : new QNetworkAccessManager(this);
    // Disabled while the download runs, so a second press cannot start another; it is enabled
    // again below whether or not the file was saved.
    m_saveTrack->setEnabled(false);
    const QList<QUrl> candidates{*url};
    const MediaFetchResult result = co_await fetchFirstCandidate(network, candidates, destination, kMaxMediaBodyBytes);
    if (!self)
        co_return false;
    network->deleteLater();
    m_saveTrack->setEnabled(true);
    if (!result.isSaved()) {
        m_saveFailure = text("The narration track could not be downloaded.");
        redraw();
        co_return false;
    }
    // This path is what redraw needs to offer the button that shows the file in its folder.
    m_savedTrack = destination;
    redraw();
    co_return true;
}

// The choice is fixed when a button is built, so another choice needs another button. Without a
// value the parameters carry no only_missing entry; true or false, as the setup asks, is sent
// along and also selects the separate target.
void NarrationPanel::makeWriteButton(std::optional<bool> onlyMissing)
{
    if (!m_model)
        return;
    PaidProductionButton::Setup write;
    write.title = text("Write the narration");
    write.symbol = QStringLiteral("text.quote");
    write.action = QStringLiteral("narration");
    write.parameters = JSONValue::Object{{QStringLiteral("action"), JSONValue(QStringLiteral("write"))}};
    if (onlyMissing)
        write.parameters.emplace(QStringLiteral("only_missing"), JSONValue(*onlyMissing));
    // The setup's write keeps its own quote and receipt: its parameters differ.
    write.target = onlyMissing ? QStringLiteral("narration.write.setup") : QStringLiteral("narration.write");
    write.storyboardID = m_projectID;
    write.explanation = text("Writes the narrator's lines for the film's scenes.");
    write.priceOnButton = true;
    // Runs once the write has started. The reload brings in the film's new state; if that says it
    // is being written, redraw disables the button and followWork begins to poll.
    write.onStarted = [self = QPointer<NarrationPanel>(this)] {
        if (!self)
            return;
        self->m_actionSlot.start([state = self->m_state, model = self->m_model](CancellationToken) -> QCoro::Task<> {
            if (state)
                co_await state->reload(state->storyboardID());
            if (StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr)
                co_await projects->refreshStoryboards();
        });
    };
    // On the first call there is nothing to delete, which is harmless. Deleting a widget also
    // takes it out of its layout, so the cell is free for the new one.
    delete m_write;
    m_write = new PaidProductionButton(*m_model, std::move(write), m_body);
    m_write->setObjectName(QStringLiteral("NarrationPanel.write"));
    // A new widget starts enabled, so the button takes over the film's writing state here instead
    // of waiting for the next redraw.
    m_write->setEnabled(!(m_state && m_state->film().writing));
    m_grid->addWidget(m_write, 0, 0);
    m_writeOnlyMissing = onlyMissing;
}

// An absent choice differs from both true and false, so the first request from the setup replaces
// the plain button even when onlyMissing is false. A second request with the same choice reuses
// the button.
void NarrationPanel::askToWrite(bool onlyMissing)
{
    // The button carries the setup's choice from now on; its press prices the write and asks over the window.
    if (!m_write || m_writeOnlyMissing != onlyMissing)
        makeWriteButton(onlyMissing);
    m_writeAsk.start([write = QPointer<PaidProductionButton>(m_write)](CancellationToken) -> QCoro::Task<> {
        if (write)
            co_await write->press();
    });
}

// Asks for the track and keeps the reason if that fails. The first function runs the call and
// returns a text or nothing; the second receives it, stores it for narrationTrackSection and
// redraws. A call already under way makes a further press do nothing.
void NarrationPanel::makeTrack()
{
    if (!m_state || m_state->isBusy(QStringLiteral("film.track")))
        return;
    m_trackCallFailure.reset();
    m_saveFailure.reset();
    m_trackSlot.start(
        [state = m_state](CancellationToken) -> QCoro::Task<std::optional<QString>> {
            if (!state)
                co_return std::nullopt;
            const bool made = co_await state->filmAction(QStringLiteral("track"));
            if (made || !state)
                co_return std::nullopt;
            // The state's own error is preferred; the general text stands in when it has none, so
            // a failed call does not end without words.
            co_return state->error().value_or(NarrationState::notSentText());
        },
        [self = QPointer<NarrationPanel>(this)](std::optional<QString> failure) {
            if (!self)
                return;
            self->m_trackCallFailure = std::move(failure);
            self->redraw();
        });
    // Takes the old messages away now; the redraw after the call shows the outcome.
    redraw();
}

void NarrationPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Sets the words and colours that do not depend on the film, then lets redraw fill in those that
// do. It serves construction, a language change and a change of colour scheme alike.
void NarrationPanel::retranslate()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // The selector matches the object name set in the constructor, so the background and rounded
    // corners stay off the child widgets.
    setStyleSheet(QStringLiteral("#NarrationPanel { background: %1; border-radius: 12px; }")
                      .arg(namedColor(NamedColor::appPanel, scheme).name(QColor::HexArgb)));
    m_symbol->setPixmap(symbolIcon(QStringLiteral("mic.and.signal.meter"), namedColor(NamedColor::appCoral, scheme))
                            .pixmap(18, 18));
    m_title->setText(text("Narration"));
    m_switch->setText(text("Separate narration"));
    m_switch->setToolTip(text("A voice-over recorded apart from the clips, as on the web"));
    m_settings->setText(text("Settings…"));
    m_cleanUp->setText(text("Clean up the takes"));
    m_cleanUp->setIcon(symbolIcon(QStringLiteral("wand.and.rays")));
    m_cleanUp->setToolTip(text("Trims the silence around the takes and evens their loudness. Nothing is voiced again."));
    m_makeTrack->setText(text("Make the narration track"));
    m_makeTrack->setIcon(symbolIcon(QStringLiteral("waveform.path")));
    m_makeTrack->setToolTip(text("Stitches the voiced takes into one track, placed as in the film."));
    m_saveTrack->setText(text("Narration track (mp3)"));
    m_saveTrack->setIcon(symbolIcon(QStringLiteral("arrow.down.to.line")));
    m_showTrack->setText(text("Show in Folder"));
    m_writing->setText(text("Writing the narrator's lines…"));
    m_stitching->setText(text("Stitching the track…"));
    for (QLabel *each : {m_subtitle, m_counts, m_volumeCaption, m_duckCaption})
        each->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_stitching->setStyleSheet(textColorRule(primaryColor(scheme)));
    for (QLabel *each : {m_writeError, m_filmError, m_error})
        each->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    m_engineWarning->setStyleSheet(textColorRule(namedColor(NamedColor::systemYellow, scheme)));
    redraw();
}

// Sets the panel from the current state and can be called at any time: the switch and sliders are
// changed with their signals blocked, so showing a value does not save it. Without a state it
// leaves everything as it is.
void NarrationPanel::redraw()
{
    if (!m_state)
        return;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const FilmNarration &film = m_state->film();
    const std::vector<StoryboardScene> all = scenes();
    const bool on = m_state->isEnabled();

    m_subtitle->setText(on ? text("A separate voice-over over the clips.")
                           : text("Off: voices are spoken inside the clips by the video engine."));
    m_switching->setVisible(m_state->isBusy(QStringLiteral("settings.enabled")));
    {
        // Unblocked, setChecked would run switchNarration and send the stored value straight back.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(on);
    }
    // Switched off, the whole body goes; the error label lies outside it and can still speak.
    m_body->setVisible(on);

    const qsizetype engine = engineVoicedCount(all);
    m_engineWarning->setVisible(engine > 0);
    m_engineWarning->setText(mcp::fillFormat(text("%lld shot clips speak the narrator's lines in the engine's voice. "
                                                  "The voice-over plays over them unless those clips are reshot."),
        {QString::number(engine)}));
    setFact(m_voiceFact, text("Voice"), narrationVoiceFact(film), scheme);
    setFact(m_densityFact, text("How much speaks"), narrationDensityLabel(film.density), scheme);
    setFact(m_lengthFact, text("Line length"), narrationLengthLabel(film.length), scheme);
    setFact(m_mixFact, text("Mix"), film.mix == QLatin1String("only") ? text("Voice only") : text("Over the clips"),
        scheme);

    // The sliders follow the film unless the person holds one.
    if (!m_volume->isSliderDown()) {
        const QSignalBlocker blocker(m_volume);
        m_volume->setValue(narrationPercent(film.volume));
        m_volumeCaption->setText(mcp::fillFormat(text("Voice %lld%%"), {QString::number(narrationPercent(film.volume))}));
    }
    // The blocked signal also keeps the slider's own handler from writing the caption, so it is
    // written here. While the handle is held, both are left to the person dragging.
    if (!m_duck->isSliderDown()) {
        const QSignalBlocker blocker(m_duck);
        m_duck->setValue(narrationPercent(film.duck));
        m_duckCaption->setText(
            mcp::fillFormat(text("Scene under the voice %lld%%"), {QString::number(narrationPercent(film.duck))}));
    }
    // With the voice as the only sound there is no clip under it for this level to act on.
    m_duck->setEnabled(film.mix != QLatin1String("only"));

    const qsizetype voiced = voicedCount(all);
    const std::vector<StoryboardScene> waiting = waitingScenes(all);
    m_counts->setText(mcp::fillFormat(text("Voiced: %lld · waiting: %lld"),
        {QString::number(voiced), QString::number(qsizetype(waiting.size()))}));
    m_writing->setVisible(film.writing);
    m_writeError->setVisible(film.writeError.has_value());
    m_writeError->setText(film.writeError.value_or(QString()));
    m_write->setEnabled(!film.writing);
    m_voiceButtons->setScenes(waiting, outOfDateScenes(all));

    const bool hasTakes = voiced >= 1;
    // Either the film reports a repair or this program's own request is still on its way; both
    // keep the button from being pressed again.
    const bool repairing = film.repairing || m_state->isBusy(QStringLiteral("film.repair"));
    m_cleanUp->setVisible(hasTakes);
    m_cleanUp->setEnabled(!repairing);
    using Step = NarrationTrackSection::Step;
    // One call settles the step, the failure and the ready notice from the film, its takes, the
    // pending request and the last failed call; the lines below just show the answer.
    const NarrationTrackSection track =
        narrationTrackSection(film, hasTakes, m_state->isBusy(QStringLiteral("film.track")), m_trackCallFailure);
    m_stitchingRow->setVisible(track.step == Step::stitching);
    m_makeTrack->setVisible(track.step == Step::make);
    m_saveTrack->setVisible(track.step == Step::made);
    // A saved file is offered only while the track stands as made, so the button hides when the
    // track is being stitched anew.
    m_showTrack->setVisible(!m_savedTrack.isEmpty() && track.step == Step::made);
    // A failed save of the made track speaks before the track's own news.
    const std::optional<QString> trackFailure = track.step == Step::made && m_saveFailure ? m_saveFailure : track.failure;
    m_trackMessage->setVisible(trackFailure.has_value() || track.ready);
    m_trackMessage->setText(trackFailure ? *trackFailure : track.ready ? text("The narration track is ready.") : QString());
    m_trackMessage->setStyleSheet(
        textColorRule(trackFailure ? namedColor(NamedColor::appCoral, scheme) : secondaryColor(scheme)));

    m_filmError->setVisible(film.repairError.has_value());
    m_filmError->setText(film.repairError.value_or(QString()));
    // The state's error comes first, the voice batch's failure only if there is none. makeTrack
    // takes its text from the same state error, so equal words here would repeat the line beside
    // the track.
    std::optional<QString> error = m_state->error() ? m_state->error() : m_state->voiceBatch().failure();
    // The track's failure is said beside the track, once.
    if (error && trackFailure && *error == *trackFailure)
        error.reset();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));

    // Last and on each redraw, so a change in the film's work starts or stops the poll without a
    // call of its own.
    followWork();
}

// Acts on a change between working and idle. An unchanged answer returns at once, so the many
// redraws during a poll do not start further ones.
void NarrationPanel::followWork()
{
    const bool working = m_state && isWorking(m_state->film(), scenes());
    if (working == m_polling)
        return;
    m_polling = working;
    if (!working) {
        m_pollSlot.cancel();
        return;
    }
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::shared_ptr<Sleeper> sleeper = m_model ? m_model->environment().sleeper : nullptr;
    if (!projects || !m_state)
        return;
    // The shared pointer to the sleeper is captured along with the rest because the poll takes it
    // by plain reference. The test passed in looks at the panel anew each time and answers false
    // once it is gone, which ends the loop.
    m_pollSlot.start([self = QPointer<NarrationPanel>(this), state = m_state, projects = QPointer<StoryboardProjects>(projects),
                         sleeper](CancellationToken token) -> QCoro::Task<> {
        if (!state || !projects)
            co_return;
        (void)co_await pollNarrationWhileWorking(*state, *projects, sleeper ? *sleeper : systemSleeper(),
            [self] { return self && self->m_state && isWorking(self->m_state->film(), self->scenes()); }, token);
        // The poll can also end at its pass limit with work still going on; clearing the flag lets
        // the next redraw start a new one.
        if (self)
            self->m_polling = false;
    });
}

} // namespace tessary
