/*
 * Draws one scene's narration row and turns its controls into narration actions. The track passes
 * pointer and key input to the lane, which keeps an unsent offset in m_dragOffset and starts a
 * send only on the drop. Actions pass through runSceneAction(), which runs them on the shared
 * NarrationState and then refreshes the storyboards; followScenes() takes the refreshed scene in,
 * and redraw() derives every visible part from it. Work that outlives a call runs in task slots
 * and holds the lane, state or model by QPointer, because any await may outlast the row.
 */
#include "Tessary/narration/NarrationLane.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/narration/FilmNarration.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FieldClearButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

// The arrow keys' step, in seconds.
constexpr double kNudgeSeconds = 0.1;

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// Has the plain function form that narrationStatusText() is given as its translator in redraw().
QString lookedUp(const QString &english)
{
    return AppLanguage::localized(english);
}

QLabel *smallLabel(QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *made = new QLabel(parent);
    made->setFont(uiFont(11, weight));
    return made;
}

TessaryButton *quietButton(const char *name, QWidget *parent)
{
    auto *button = new TessaryButton(ButtonKind::quiet, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(uiFont(13, QFont::Medium));
    return button;
}

// Either sign is enough: a take that carries an error counts as failed whatever its status says.
bool failedTake(const SceneNarration &take)
{
    return take.status == QLatin1String("failed") || take.error.has_value();
}

} // namespace

// Keeps a reference to the lane, so the lane must outlive the track; the lane sees to that by
// making itself the parent.
NarrationLaneTrack::NarrationLaneTrack(NarrationLane &lane, QWidget *parent) : QWidget(parent), m_lane(lane)
{
    setObjectName(QStringLiteral("NarrationLane.track"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void NarrationLaneTrack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QRectF bed = QRectF(rect());
    painter.setPen(Qt::NoPen);
    // The bed is twice as strong with keyboard focus, the only sign that the arrow keys will act
    // here.
    painter.setBrush(withOpacity(primaryColor(scheme), hasFocus() ? 0.12 : 0.06));
    painter.drawRoundedRect(bed, 4, 4);
    const SceneNarration &take = m_lane.scene().narration;
    // Measured against the current width on each paint, so a resize needs no stored geometry.
    // Without a bar only the bed is drawn.
    const std::optional<NarrationBar> bar = narrationBar(m_lane.sceneLength(), take, m_lane.shown(), width());
    if (!bar)
        return;
    const QColor tone = narrationStatusColor(narrationStatusTone(m_lane.sceneLength(), take), scheme);
    painter.setBrush(withOpacity(tone, 0.55));
    painter.drawRoundedRect(QRectF(bar->x, 0, bar->width, height()), 4, 4);
}

void NarrationLaneTrack::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A set m_pressX marks a left press that began on this track; moves and releases without it go
    // to the base class.
    m_pressX = event->position().x();
    m_dragging = false;
    event->accept();
}

void NarrationLaneTrack::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressX) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double x = event->position().x();
    // A press that has not moved two pixels is no drag.
    if (!m_dragging && std::abs(x - *m_pressX) < 2)
        return;
    // Stays set until the release: pressed at 40, a move to 41 does nothing, 42 starts the drag,
    // and going back to 41 still moves the bar.
    m_dragging = true;
    // Hands over the pointer's position on the track, not its distance from the press.
    m_lane.dragChanged(x, width());
    update();
}

void NarrationLaneTrack::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressX) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool dragged = m_dragging;
    // The press is cleared before the lane is told, so the track is already at rest while the drop
    // is handled.
    m_pressX.reset();
    m_dragging = false;
    // A plain click changed no offset, so it sends nothing.
    if (dragged)
        m_lane.dragEnded();
    update();
}

void NarrationLaneTrack::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // A press only moves the bar on screen; the service hears of it when the key is let go.
        m_lane.nudge(event->key() == Qt::Key_Left ? -kNudgeSeconds : kNudgeSeconds);
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NarrationLaneTrack::keyReleaseEvent(QKeyEvent *event)
{
    // A held key can give auto-repeat releases between its presses. Skipping them makes one long
    // hold end in one send instead of one for each step.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && !event->isAutoRepeat()) {
        m_lane.dragEnded();
        update();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// Builds the widgets once; their texts, colours and visibility come from retranslate() and
// redraw(), which touch nearly every one of them and so run only at the end.
NarrationLane::NarrationLane(AppModel &model, NarrationState &state, StoryboardScene scene, QString projectID,
    QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
    , m_scene(std::move(scene))
    , m_projectID(std::move(projectID))
{
    setObjectName(QStringLiteral("NarrationLane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 9, 12, 9);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = new QLabel(this);
    header->addWidget(m_icon);
    m_title = smallLabel(this, QFont::DemiBold);
    header->addWidget(m_title);
    m_lines = smallLabel(this);
    m_lines->setObjectName(QStringLiteral("NarrationLane.lines"));
    // The label's text has no say in the row's width, so long lines are cut rather than widening
    // the lane.
    m_lines->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The lines are cut to the label's own width, which changes also when the header's other controls come and go.
    m_lines->installEventFilter(this);
    header->addWidget(m_lines, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("NarrationLane.status"));
    m_status->setFont(monospaceFont(11));
    header->addWidget(m_status);
    column->addLayout(header);

    m_track = new NarrationLaneTrack(*this, this);
    column->addWidget(m_track);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    // Play has to stay the first item of this layout: rebuildVoiceButton() inserts its button at
    // index 1, right after it.
    m_preview = quietButton("NarrationLane.preview", this);
    connect(m_preview, &QAbstractButton::clicked, this, &NarrationLane::openPreview);
    m_actions->addWidget(m_preview);
    m_sampleIcon = new QLabel(this);
    m_sampleLabel = new QLabel(this);
    m_sampleLabel->setObjectName(QStringLiteral("NarrationLane.sample"));
    m_sampleLabel->setFont(uiFont(11, QFont::DemiBold));
    m_removeSample = quietButton("NarrationLane.removeSample", this);
    connect(m_removeSample, &QAbstractButton::clicked, this, [this] {
        // The slot key has the same text as the busy key clearSample() sends, which redraw()
        // checks to disable the button. It names no scene, as the film has one such action.
        m_actionsRunning.start(QStringLiteral("reference.clear"),
            [self = QPointer<NarrationLane>(this)](CancellationToken) -> QCoro::Task<> {
                if (self)
                    co_await self->clearSample();
            });
    });
    m_useSample = quietButton("NarrationLane.useSample", this);
    connect(m_useSample, &QAbstractButton::clicked, this, [this] {
        // Carries the scene's uid, so marking one scene's take leaves the same button on other
        // rows enabled.
        m_actionsRunning.start(QStringLiteral("reference.") + m_scene.uid,
            [self = QPointer<NarrationLane>(this)](CancellationToken) -> QCoro::Task<> {
                if (self)
                    co_await self->useAsSample();
            });
    });
    m_actions->addWidget(m_sampleIcon);
    m_actions->addWidget(m_sampleLabel);
    m_actions->addWidget(m_removeSample);
    m_actions->addWidget(m_useSample);
    m_actions->addStretch(1);
    column->addLayout(m_actions);

    m_direction = new QLineEdit(this);
    m_direction->setObjectName(QStringLiteral("NarrationLane.direction"));
    m_direction->setFont(uiFont(11.5));
    showClearButton(*m_direction);
    // Filled before textChanged is connected, so the starting text does not reach
    // submitDelivery().
    m_direction->setText(m_scene.narration.delivery.value_or(QString()));
    // The direction counts as it changes (typed, set through the text interface, pasted): a take voiced next reads it.
    connect(m_direction, &QLineEdit::textChanged, this, &NarrationLane::submitDelivery);
    column->addWidget(m_direction);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("NarrationLane.error"));
    m_error->setFont(uiFont(10.5));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // At most three lines of the take's error.
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 3 + 2);
    column->addWidget(m_error);

    connect(&state, &NarrationState::changed, this, &NarrationLane::redraw);
    if (StoryboardProjects *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::stateChanged, this, &NarrationLane::followScenes);
    // Goes through retranslate() because the button icons are made there; redraw() alone would
    // leave them as they were.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &NarrationLane::retranslate);
    retranslate();
}

NarrationLane::~NarrationLane() = default;

// While a drag offset is held it goes into this result, so the bar, the status text, the next
// nudge and the preview work from the same value.
double NarrationLane::shown() const
{
    return shownOffset(sceneLength(), m_scene.narration, m_dragOffset);
}

bool NarrationLane::draggable() const
{
    return canDrag(sceneLength(), m_scene.narration);
}

// Without a state or a named provider the answer is "grok", for which redraw() shows neither the
// sample controls nor the direction field.
QString NarrationLane::provider() const
{
    // The conditional gives a temporary optional, which the const reference keeps alive to the end
    // of the function.
    const std::optional<QString> &named = m_state ? m_state->film().provider : std::nullopt;
    return named.value_or(QStringLiteral("grok"));
}

void NarrationLane::dragChanged(double x, double width)
{
    if (!draggable())
        return;
    // Replaces the held offset on each move and sends nothing; dragEnded() does the sending.
    m_dragOffset = draggedOffset(sceneLength(), m_scene.narration, x, width);
    redraw();
}

void NarrationLane::nudge(double seconds)
{
    if (!draggable())
        return;
    // Starts from the offset shown, so steps add up: 1.5 becomes 1.6, then 1.7. A step left from
    // 0.0 stays at 0.0, and largestOffset() bounds the other end. It must not be negative, as
    // std::clamp needs its bounds in order.
    m_dragOffset = std::clamp(shown() + seconds, 0.0, largestOffset(sceneLength(), m_scene.narration));
    redraw();
}

void NarrationLane::dragEnded()
{
    // Reached also by an arrow key released without a nudge, when there is no offset to drop.
    if (!draggable() || !m_dragOffset)
        return;
    // No value means the drop needs no call; the held offset is then let go and the bar returns to
    // the scene's own.
    const std::optional<double> sent = droppedOffset(m_scene.narration, *m_dragOffset);
    if (!sent) {
        m_dragOffset.reset();
        redraw();
        return;
    }
    // The bar stays where it was dropped until the offset is sent and the scene comes back.
    m_dragOffset = *sent;
    redraw();
    // The offset is copied into the task, so a later drag cannot change what this call sends.
    m_actionsRunning.start(QStringLiteral("offset.") + m_scene.uid,
        [self = QPointer<NarrationLane>(this), offset = *sent](CancellationToken) -> QCoro::Task<> {
            if (self)
                co_await self->sendOffset(offset);
        });
}

void NarrationLane::submitDelivery()
{
    // One save loop runs at a time. Edits made meanwhile return here, and the running loop picks
    // them up.
    if (m_savingDirection)
        return;
    const auto unsent = [this]() -> std::optional<QString> {
        // Compared trimmed, so a space typed at either end starts no save. The reference is the
        // text sent last or, before any send, the scene's own.
        const QString trimmed = m_direction->text().trimmed();
        if (trimmed == m_sentDirection.value_or(m_scene.narration.delivery.value_or(QString())))
            return std::nullopt;
        return trimmed;
    };
    if (!unsent())
        return;
    // Set before the task starts, so the next keystroke already finds the loop taken. Typing
    // "slow" can thus send "s" first and then "slow", skipping the steps typed while the first
    // call ran.
    m_savingDirection = true;
    m_directionSaves.start([self = QPointer<NarrationLane>(this), unsent](CancellationToken) -> QCoro::Task<> {
        // Changed while one was being saved: the latest is saved after it.
        while (const std::optional<QString> direction = unsent()) {
            // Noted before the await: the loop's next check then compares with what has just been
            // sent and ends if the field still holds it.
            self->m_sentDirection = *direction;
            co_await self->sendDelivery(*direction);
            // Must stand before the loop's condition runs again, since unsent() reads the lane's
            // own members.
            if (!self)
                co_return;
        }
        // Cleared only once nothing is left to send; until then followScenes() leaves the field
        // alone.
        self->m_savingDirection = false;
    });
}

void NarrationLane::openPreview()
{
    FilmNarrations *narrations = m_model ? FilmNarrations::of(*m_model) : nullptr;
    if (!narrations || !m_state)
        return;
    // Uses the shown offset, so a bar moved but not yet sent is previewed where it stands. When no
    // request can be made, nothing opens.
    if (std::optional<NarrationPreviewRequest> request =
            narrationPreviewRequest(m_projectID, m_scene, m_state->film(), shown()))
        narrations->setPreview(std::move(request));
}

// The call names the scene by its position, while slot and busy keys use its uid.
JSONValue::Object NarrationLane::sceneArguments(const char *action) const
{
    return JSONValue::Object{{QStringLiteral("action"), JSONValue(QString::fromLatin1(action))},
        {QStringLiteral("scene_index"), JSONValue(qint64(m_scene.position))}};
}

QCoro::Task<> NarrationLane::runSceneAction(JSONValue::Object arguments, QString busyKey)
{
    // Copied out of the lane because the row may be destroyed during the awaits; from here on only
    // these locals and the parameters are used.
    const QPointer<NarrationState> state = m_state;
    const QPointer<AppModel> model = m_model;
    if (state)
        (void)co_await state->runAction(std::move(arguments), std::move(busyKey));
    // Failed or not, the scenes are read again: the lane then shows what the service holds.
    if (StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr)
        co_await projects->refreshStoryboards();
}

// The members are read before the first suspension; afterwards the lane may be gone, hence the
// check before it is touched again.
QCoro::Task<> NarrationLane::sendOffset(double offset)
{
    const QPointer<NarrationLane> self(this);
    JSONValue::Object arguments = sceneArguments("offset");
    arguments[QStringLiteral("offset")] = JSONValue(offset);
    co_await runSceneAction(std::move(arguments), QStringLiteral("offset.") + m_scene.uid);
    if (!self)
        co_return;
    // Let go only after the action and the refresh have been awaited. Dropped sooner, the bar
    // would jump back to the old offset until the new scene arrived.
    m_dragOffset.reset();
    redraw();
}

QCoro::Task<> NarrationLane::sendDelivery(QString delivery)
{
    JSONValue::Object arguments = sceneArguments("delivery");
    arguments[QStringLiteral("delivery")] = JSONValue(std::move(delivery));
    co_await runSceneAction(std::move(arguments), QStringLiteral("delivery.") + m_scene.uid);
}

QCoro::Task<> NarrationLane::useAsSample()
{
    co_await runSceneAction(sceneArguments("reference"), QStringLiteral("reference.") + m_scene.uid);
}

// The same action as useAsSample(), with -1 in place of a scene position to take the sample away.
QCoro::Task<> NarrationLane::clearSample()
{
    // The arguments (made outside the awaited expression: GCC mishandles braced literals inside it).
    JSONValue::Object arguments{{QStringLiteral("action"), JSONValue(QStringLiteral("reference"))},
        {QStringLiteral("scene_index"), JSONValue(-1)}};
    co_await runSceneAction(std::move(arguments), QStringLiteral("reference.clear"));
}

void NarrationLane::followScenes()
{
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    // Another storyboard may be open; its scenes must not be matched against this row.
    if (!projects || projects->selectedStoryboardID() != m_projectID)
        return;
    // While the storyboard is being read again it may hold no scenes: the lane keeps the one it has.
    for (const StoryboardScene &each : projects->storyboardScenes()) {
        if (each.uid != m_scene.uid)
            continue;
        // stateChanged also comes for changes elsewhere, so an equal scene costs no redraw.
        if (each == m_scene)
            return;
        // Compared before the assignment below overwrites the old scene.
        const bool deliveryChanged = each.narration.delivery != m_scene.narration.delivery;
        m_scene = each;
        // A direction changed elsewhere is shown, never over one being typed and saved here.
        const QString delivery = m_scene.narration.delivery.value_or(QString());
        if (deliveryChanged && !m_savingDirection && m_direction->text().trimmed() != delivery) {
            // The text sent earlier no longer stands for the field, so the scene's new direction
            // becomes what submitDelivery() compares with.
            m_sentDirection.reset();
            // Without the blocker, setText() would emit textChanged and run submitDelivery() for a
            // change that came from the service.
            const QSignalBlocker quiet(m_direction);
            m_direction->setText(delivery);
        }
        redraw();
        return;
    }
}

// Called from every redraw(), even during a drag, so it keeps the button it has unless the title
// changes or none is wanted.
void NarrationLane::rebuildVoiceButton()
{
    const SceneNarration &take = m_scene.narration;
    // No button for a slice of a track, for a take still being made, for a scene without narrator
    // lines or while narration is off.
    const bool wanted = m_state && m_model && !isTrackSlice(take) && !isBusyTake(take)
                        && !narratorLines(m_scene).isEmpty() && m_state->isEnabled();
    QString title;
    QString symbol = QStringLiteral("waveform");
    // Tested first: a failed take that still has a url reads "Try again", not "Re-voice".
    if (failedTake(take)) {
        title = QStringLiteral("Try again");
        symbol = QStringLiteral("arrow.clockwise");
    } else if (!take.url) {
        title = QStringLiteral("Record");
    } else {
        title = QStringLiteral("Re-voice");
    }
    if (!wanted) {
        // Deleting the widget also takes it out of the layout, and deleting null does nothing, so
        // no check is needed.
        delete m_voice;
        m_voice = nullptr;
        m_voiceTitle.clear();
        return;
    }
    // m_voiceTitle holds the untranslated title, so a language change alone would pass as no
    // change; changeEvent() clears it for that reason.
    if (m_voice && m_voiceTitle == title)
        return;
    delete m_voice;
    PaidProductionButton::Setup setup;
    setup.title = lookedUp(title);
    setup.symbol = symbol;
    setup.action = QStringLiteral("narration");
    setup.parameters = sceneArguments("voice");
    setup.target = QStringLiteral("narration-voice:") + m_scene.uid;
    setup.storyboardID = m_projectID;
    setup.explanation = text("Records this scene's narrator line; the charge follows the take's length.");
    setup.priceOnButton = true;
    setup.onStarted = [self = QPointer<NarrationLane>(this)] {
        if (!self)
            return;
        // The task holds the state and the model, not the lane: the narration is read again first,
        // then the scenes, even if the row goes away meanwhile.
        self->m_voiceFollowUp.start([state = self->m_state, model = self->m_model](CancellationToken) -> QCoro::Task<> {
            if (state)
                co_await state->reload(state->storyboardID());
            if (StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr)
                co_await projects->refreshStoryboards();
        });
    };
    m_voice = new PaidProductionButton(*m_model, std::move(setup), this);
    m_voice->setObjectName(QStringLiteral("NarrationLane.voice"));
    m_voice->setMaximumWidth(220);
    m_voiceTitle = title;
    // Index 1 is the place right after Play, whatever else the row holds.
    m_actions->insertWidget(1, m_voice);
}

void NarrationLane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Forces rebuildVoiceButton() to make the button again with its translated title.
        m_voiceTitle.clear();
        retranslate();
    }
}

void NarrationLane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.03));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

void NarrationLane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A row shown before the film's narration was read reads it: its actions go to the film's thread.
    if (!m_state || m_state->storyboardID() == m_projectID || m_firstRead.isRunning())
        return;
    // Captures the state and the film's ID by value, so the read needs nothing from the lane once
    // it has started.
    m_firstRead.start([state = m_state, film = m_projectID](CancellationToken) -> QCoro::Task<> {
        if (state)
            co_await state->reload(film);
    });
}

void NarrationLane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideLines();
}

bool NarrationLane::eventFilter(QObject *watched, QEvent *event)
{
    // Catches width changes of the label that leave the lane's own size as it was, which
    // resizeEvent() would miss.
    if (watched == m_lines && event->type() == QEvent::Resize)
        elideLines();
    return QWidget::eventFilter(watched, event);
}

void NarrationLane::elideLines()
{
    // Always cuts from the full text in m_linesText, so a label that grows gets its words back.
    // The floor of 40 pixels keeps some text while the label is still narrow: at a width of 12 it
    // is cut for 40.
    m_lines->setText(m_lines->fontMetrics().elidedText(m_linesText, Qt::ElideRight, std::max(40, m_lines->width())));
}

void NarrationLane::retranslate()
{
    m_preview->setText(text("Play"));
    m_preview->setIcon(symbolIcon(QStringLiteral("play.fill")));
    m_removeSample->setText(text("Remove"));
    m_removeSample->setToolTip(
        text("The voice is led by its description again; takes made from the sample then need re-voicing."));
    m_useSample->setText(text("Use as the voice sample"));
    m_useSample->setIcon(symbolIcon(QStringLiteral("pin")));
    m_useSample->setToolTip(
        text("The voice of this take guides every other scene's take; the others then need re-voicing."));
    m_direction->setPlaceholderText(text("How to read it (as the whole film if empty)"));
    m_direction->setAccessibleName(text("How to read it"));
    m_track->setAccessibleName(text("Narration start"));
    redraw();
}

// Brings the widgets in line with the scene, the film's settings and any held offset. It sends
// nothing, so it may be called after any change.
void NarrationLane::redraw()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const SceneNarration &take = m_scene.narration;
    const double length = sceneLength();
    const bool slice = isTrackSlice(take);
    const QColor tone = narrationStatusColor(narrationStatusTone(length, take), scheme);

    m_icon->setPixmap(symbolIcon(slice ? QStringLiteral("music.note") : QStringLiteral("mic"), tone).pixmap(13, 13));
    m_title->setText(slice ? text("Track") : text("Narrator"));
    // A slice has no lines of its own here; the empty text also hides the label.
    m_linesText = slice ? QString() : narratorLines(m_scene);
    m_lines->setVisible(!m_linesText.isEmpty());
    m_lines->setToolTip(m_linesText);
    elideLines();
    m_lines->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_status->setText(narrationStatusText(length, take, shown(), lookedUp));
    m_status->setStyleSheet(textColorRule(tone));

    m_track->setToolTip(draggable() ? text("Drag to choose where the voice comes in") : QString());
    m_track->setCursor(draggable() ? Qt::SizeHorCursor : Qt::ArrowCursor);
    // Overrides the policy set in the track's constructor: a bar that cannot move takes no focus
    // and so gets no arrow keys.
    m_track->setFocusPolicy(draggable() ? Qt::StrongFocus : Qt::NoFocus);
    m_track->update();

    // Every voiced take plays: with the shot once the scene has one, else alone.
    m_preview->setVisible(take.url.has_value());
    m_preview->setToolTip(m_scene.videoURL ? text("Plays the take with the shot")
                                           : text("Plays the take alone: the scene has no shot yet"));
    rebuildVoiceButton();

    // Samples are offered for this provider only, and only on a take with its own track.
    const bool samples = provider() == QLatin1String("seed_audio") && take.hasOwnTrack();
    // Reading the url here relies on hasOwnTrack() being true only for a take that has one.
    const bool isSample = samples && m_state && m_state->film().referenceURLs.contains(*take.url);
    m_sampleIcon->setVisible(isSample);
    m_sampleLabel->setVisible(isSample);
    m_removeSample->setVisible(isSample);
    // Shown in place of the label and Remove, never beside them: a take is either the sample
    // already or can become it.
    m_useSample->setVisible(samples && !isSample);
    if (isSample) {
        const QColor coral = namedColor(NamedColor::appCoral, scheme);
        m_sampleIcon->setPixmap(symbolIcon(QStringLiteral("pin.fill"), coral).pixmap(12, 12));
        m_sampleLabel->setText(text("Voice sample"));
        m_sampleLabel->setStyleSheet(textColorRule(coral));
        // isSample is true only with a live state, so no further check is needed here.
        m_removeSample->setEnabled(!m_state->isBusy(QStringLiteral("reference.clear")));
    }
    if (m_state)
        m_useSample->setEnabled(!m_state->isBusy(QStringLiteral("reference.") + m_scene.uid));

    const QString voiceProvider = provider();
    // The per-scene direction is shown for these two providers only, and not for a slice. Hiding
    // the field keeps its text.
    m_direction->setVisible(
        (voiceProvider == QLatin1String("seed_audio") || voiceProvider == QLatin1String("gemini")) && !slice);

    m_error->setVisible(take.error.has_value());
    m_error->setText(take.error.value_or(QString()));
    m_error->setStyleSheet(textColorRule(narrationStatusColor(NarrationStatusTone::failed, scheme)));
    // Repaints the lane's own background, whose colour follows the scheme.
    update();
}

} // namespace tessary
