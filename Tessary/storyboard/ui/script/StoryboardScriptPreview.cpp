/*
 * Shows a written script for review as a scrolling column of header, cast and scenes, with a bar
 * below for rewriting it or moving on. Scenes and cast arrive from the storyboard model through
 * followModel or from setInputs, and a change on either path ends in rebuild, which remakes the
 * entries and the header. Edits and rewrites run as tasks against the shared ScriptPreviewState,
 * whose changed signal leads back to rebuild. The bar has its own path: signals of the script
 * action reach only redrawBar. The widgets must exist before followModel runs, since it draws
 * straight away.
 */
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"
#include "Tessary/storyboard/ui/script/ScriptSceneCardLook.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneCard.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/LayoutEmptyingKeeping.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PaintedWidget.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

namespace {

using script_scene_card::localText;
using script_scene_card::scheme;

constexpr int kMaximumWidth = 820;
constexpr int kPadding = 24;
constexpr int kSpacing = 16;
constexpr int kChipWidth = 380;

QColor withAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

QFont screenplayFont(qreal px, QFont::Weight weight)
{
    return monospaceFont(px, weight);
}

// Fixed to plain text because titles, names and error messages go into these labels: with QLabel's
// automatic detection a name containing tags would be read as rich text.
QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The header card: a coral-to-pink wash in a rounded rectangle of radius 20, outlined in coral at 25 %.
QWidget *washedHeaderCard(QWidget *parent)
{
    return new PaintedWidget(
        [](QPainter &painter, const QWidget &card) {
            // Half a pixel in on each side, so the 1 px outline, drawn centred on the path, stays
            // inside the widget instead of being cut at its edge.
            const QRectF box = QRectF(card.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            QLinearGradient wash(box.topLeft(), box.bottomRight());
            wash.setColorAt(0, withAlpha(StoryboardPalette::coral(), 0.14f));
            wash.setColorAt(1, withAlpha(StoryboardPalette::pink(), 0.08f));
            painter.setPen(QPen(withAlpha(StoryboardPalette::coral(), 0.25f), 1));
            painter.setBrush(wash);
            painter.drawRoundedRect(box, 20, 20);
        },
        parent);
}

// A cast chip's capsule: amber at 10 %.
class CastChip final : public RoundedFill {
public:
    explicit CastChip(QWidget *parent)
        : RoundedFill([] { return withAlpha(StoryboardPalette::honey(), 0.10f); }, RoundedFill::kCapsule, parent)
    {
    }
};

// The bar under the scroll area: the window's ground and a 1 px line of white at 6 % along its top.
class BottomBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), withAlpha(palette().color(QPalette::Window), 0.92f));
        painter.fillRect(QRect(0, 0, width(), 1), storyboardCardColors(colorSchemeOf(this)).outline);
    }
};

// "Continue to Production": white bold text and an arrow on a coral gradient, radius 12.
class ContinueButton final : public QPushButton {
public:
    explicit ContinueButton(QWidget *parent)
        : QPushButton(parent)
    {
        setFont(uiFont(14, QFont::Bold));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // Margin 20, the text, a gap of 8, the arrow's 14 and margin 20: a text 150 px wide asks
        // for 212 px. paintEvent uses the same 8 and 14, so the numbers must change in both
        // places.
        const QFontMetrics metrics(font());
        return {20 + metrics.horizontalAdvance(text()) + 8 + 14 + 20, 11 + metrics.height() + 11};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(StoryboardPalette::coralGradient(box));
        painter.drawRoundedRect(box, 12, 12);
        const QColor white = primaryColor(ColorScheme::dark);
        painter.setPen(white);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        // Centres text and arrow as one group: with a width of 300 and a text of 150 the group is
        // 172 wide and starts at 64.
        const qreal left = (width() - (textWidth + 8 + 14)) / 2.0;
        painter.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        symbolIcon(QStringLiteral("arrow.right"), white)
            .paint(&painter, QRect(int(left + textWidth + 8), (height() - 14) / 2, 14, 14));
    }
};

// "%dm %ds" of a length in whole seconds.
QString minutesAndSeconds(qint64 seconds)
{
    // A negative sum counts as zero. There is no hour part: 125 gives 2m 5s and 3725 gives 62m 5s.
    const qint64 total = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1m %2s").arg(total / 60).arg(total % 60);
}

} // namespace

// Builds the fixed widgets once; later changes only fill them. m_state is declared after
// m_project, so it can read m_project.id, which it must do because `project` has already been
// moved from.
StoryboardScriptPreview::StoryboardScriptPreview(AppModel &model, StoryboardProject project, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_project(std::move(project))
    , m_state(new ScriptPreviewState(model, m_project.id, this))
{
    setObjectName(QStringLiteral("storyboardScriptPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = makeVerticalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scriptPreviewScroll"));
    scrollAsReadingArea(*m_scroll, applicationText(QStringLiteral("Script")));
    layout->addWidget(m_scroll, 1);

    // The column: at most 820 px wide, centred, 24 px in on every side.
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column = new QWidget(content);
    // In a viewport of 1000 px the margins leave 952, so the column stops at 820 and 66 px remain
    // on either side.
    m_column->setMaximumWidth(kMaximumWidth);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    // The header card: the count of scenes and the length, the title, the line that invites review.
    m_header = washedHeaderCard(m_column);
    m_header->setObjectName(QStringLiteral("scriptPreviewHeader"));
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(8);
    auto *counts = new QHBoxLayout;
    counts->setSpacing(10);
    m_sceneCount = plainLabel(uiFont(12, QFont::Bold), m_header);
    m_sceneCount->setObjectName(QStringLiteral("scriptPreviewSceneCount"));
    m_length = plainLabel(monospaceFont(12, QFont::DemiBold), m_header);
    m_length->setObjectName(QStringLiteral("scriptPreviewLength"));
    counts->addWidget(m_sceneCount);
    counts->addWidget(m_length);
    counts->addStretch(1);
    header->addLayout(counts);
    m_title = plainLabel(screenplayFont(24, QFont::Black), m_header);
    m_title->setObjectName(QStringLiteral("scriptPreviewTitle"));
    m_title->setWordWrap(true);
    header->addWidget(m_title);
    m_ready = plainLabel(uiFont(13), m_header);
    m_ready->setWordWrap(true);
    header->addWidget(m_ready);
    column->addWidget(m_header);

    // The cast as chips that wrap, 8 px apart.
    m_castRow = new QWidget(m_column);
    m_castRow->setObjectName(QStringLiteral("scriptPreviewCast"));
    m_cast = new FlowLayout(8, FlowLineAlignment::centre, m_castRow);
    m_cast->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_castRow);

    // Holds one widget per scene in scene order; rebuild empties and refills it while the header
    // card and the failure label stay where they are.
    m_entries = new QVBoxLayout;
    m_entries->setSpacing(kSpacing);
    column->addLayout(m_entries);
    m_failure = new QLabel(m_column);
    m_failure->setObjectName(QStringLiteral("scriptPreviewFailure"));
    m_failure->setFont(uiFont(12));
    m_failure->setWordWrap(true);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_failure, StoryboardPalette::red());
    m_failure->hide();
    column->addWidget(m_failure);
    // Takes the spare height, so a short script stays at the top of the viewport.
    column->addStretch(1);
    centring->addWidget(m_column, 1);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    buildBar(layout);

    connect(m_state, &ScriptPreviewState::changed, this, &StoryboardScriptPreview::rebuild);
    // script() may be null; then the rewrite button stays disabled, as redrawBar makes the same
    // check.
    if (ScenePaidAction *script = m_state->script()) {
        // The loop needs these signals to share one member pointer type. They lead to redrawBar
        // and not to rebuild, so a price or busy change leaves the scene entries untouched.
        for (const auto signal : {&ScenePaidAction::busyChanged, &ScenePaidAction::errorChanged,
                 &ScenePaidAction::currentPriceChanged, &ScenePaidAction::usuallyUpToChanged})
            connect(script, signal, this, &StoryboardScriptPreview::redrawBar);
    }
    followColorScheme(this, [this](ColorScheme) {
        redrawHeader();
        redrawBar();
    });
    // Last, because it calls rebuild, which uses m_entries, m_failure and the header's labels.
    followModel();
}

void StoryboardScriptPreview::buildBar(QVBoxLayout *layout)
{
    auto *bar = new BottomBar(this);
    bar->setObjectName(QStringLiteral("scriptPreviewBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 14, 24, 14);
    row->setSpacing(12);
    m_regenerate = new TessaryButton(ButtonKind::secondary, bar);
    m_regenerate->setObjectName(QStringLiteral("scriptRegenerate"));
    m_regenerate->setIcon(symbolIcon(QStringLiteral("sparkles")));
    connect(m_regenerate, &QPushButton::clicked, this, &StoryboardScriptPreview::openConfirmation);
    row->addWidget(m_regenerate);
    m_scriptBusy = new SpinnerView([] { return secondaryColor(scheme()); }, 1, bar);
    m_scriptBusy->setObjectName(QStringLiteral("scriptRegenerating"));
    m_scriptBusy->setFixedSize(16, 16);
    m_scriptBusy->hide();
    row->addWidget(m_scriptBusy);
    m_scriptError = plainLabel(uiFont(11), bar);
    m_scriptError->setObjectName(QStringLiteral("scriptRegenerateError"));
    m_scriptError->setWordWrap(true);
    m_scriptError->hide();
    row->addWidget(m_scriptError, 1);
    row->addStretch(1);
    m_continue = new ContinueButton(bar);
    m_continue->setObjectName(QStringLiteral("scriptContinue"));
    connect(m_continue, &QPushButton::clicked, this, [this] {
        // Read at the click, so setOnContinue may be called after construction; without a callback
        // the click does nothing.
        if (m_onContinue)
            m_onContinue();
    });
    row->addWidget(m_continue);
    layout->addWidget(bar);
}

// Writes what depends on the scenes, the project, the cast or the colour scheme, and makes the
// chips anew each time. rebuild and a change of scheme call it.
void StoryboardScriptPreview::redrawHeader()
{
    const ColorScheme colours = scheme();
    qint64 seconds = 0;
    for (const StoryboardScene &scene : m_scenes)
        seconds += scene.duration;
    m_sceneCount->setText(localText("%lld scenes").replace(QStringLiteral("%lld"), QString::number(m_scenes.size())));
    setTextColor(m_sceneCount, StoryboardPalette::coralLight());
    m_length->setText(minutesAndSeconds(seconds));
    setTextColor(m_length, secondaryColor(colours));
    m_title->setText(m_project.title);
    setTextColor(m_title, primaryColor(colours));
    m_ready->setText(localText("Your script is ready! Review it below, then continue."));
    setTextColor(m_ready, secondaryColor(colours));

    emptyLayout(m_cast);
    for (const StoryboardCharacter &character : m_characters) {
        auto *chip = new CastChip(m_castRow);
        chip->setObjectName(QStringLiteral("scriptCastChip"));
        chip->setMaximumWidth(kChipWidth);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(6);
        auto *name = plainLabel(screenplayFont(13, QFont::Bold), chip);
        name->setObjectName(QStringLiteral("scriptCastName"));
        name->setText(character.name);
        setTextColor(name, StoryboardPalette::honey());
        row->addWidget(name);
        if (!character.description.isEmpty()) {
            auto *about = plainLabel(uiFont(11), chip);
            about->setObjectName(QStringLiteral("scriptCastDescription"));
            // One line: cut with an ellipsis to what the chip leaves.
            const int room = kChipWidth - 20 - 6 - name->sizeHint().width();
            // The 20 is the chip's left and right margin and the 6 the gap after the name. A name
            // of 120 px leaves 234 px; a name of 350 px would leave 4, so the floor of 24 applies.
            // The whole text stays in the tooltip.
            about->setText(about->fontMetrics().elidedText(character.description, Qt::ElideRight, std::max(room, 24)));
            about->setToolTip(character.description);
            setTextColor(about, secondaryColor(colours));
            row->addWidget(about);
        }
        m_cast->addWidget(chip);
    }
    // A hidden row takes no space, and the column drops the spacing around it as well.
    m_castRow->setVisible(!m_characters.empty());
}

// Draws the bar from the script action alone, so it can run without touching the scenes or an open
// editor. A null action gives a disabled button without tooltip, spinner or error.
void StoryboardScriptPreview::redrawBar()
{
    ScenePaidAction *script = m_state->script();
    const QString language = AppLanguage::current();
    // A held request whose answer was lost: the button sends it again as it was.
    m_regenerate->setText(script && script->lost() ? localText("Check again") : localText("Regenerate Entire Script"));
    const bool busy = script && script->busy();
    // Needs a known price and no running request; openConfirmation tests the same conditions again
    // before it starts anything.
    m_regenerate->setEnabled(script && scriptRegenerateCredits(*script).has_value() && !busy);
    m_regenerate->setToolTip(script ? scriptRegenerateHelp(*script, language) : QString());
    m_scriptBusy->setVisible(busy);
    const std::optional<QString> error = script ? script->error() : std::nullopt;
    m_scriptError->setText(error.value_or(QString()));
    setTextColor(m_scriptError, StoryboardPalette::red());
    m_scriptError->setMaximumHeight(m_scriptError->fontMetrics().lineSpacing() * 2 + 2);
    m_scriptError->setVisible(error.has_value());
    m_continue->setText(localText("Continue to Production"));
    m_continue->updateGeometry();
}

// Starts the paid rewrite in two ways: a lost request is sent again at once, anything else waits
// for the confirm button. Both take the amount read at the top, and both run in m_script.
void StoryboardScriptPreview::openConfirmation()
{
    ScenePaidAction *script = m_state->script();
    const std::optional<double> credits = script ? scriptRegenerateCredits(*script) : std::nullopt;
    // credits can only hold a value when script is not null, so script->busy() is reached with a
    // valid pointer. m_dialog stops a second confirmation while one is open.
    if (!credits || script->busy() || m_dialog)
        return;
    // The task carries a QPointer and not `this`, so it does nothing if the state is gone by the
    // time it runs.
    const QPointer<ScriptPreviewState> held(m_state);
    if (script->lost()) {
        // Check again: nothing new to confirm.
        m_script.start([held, amount = *credits](CancellationToken) -> QCoro::Task<> {
            if (held)
                co_await held->regenerateScript(amount);
        });
        return;
    }
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("scriptRegenerateConfirmation"));
    // Deleting the dialog on close is what empties the QPointer m_dialog and lets openConfirmation
    // show the question again.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Question);
    dialog->setWindowTitle(localText("Write the whole script again?"));
    dialog->setText(localText("Write the whole script again?"));
    dialog->setInformativeText(localText("The scenes are replaced by a new script on this project, with its settings kept."));
    QPushButton *confirm = dialog->addButton(scriptConfirmTitle(*credits, AppLanguage::current()), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("scriptRegenerateConfirm"));
    QPushButton *cancel = dialog->addButton(localText("Cancel"), QMessageBox::RejectRole);
    dialog->setEscapeButton(cancel);
    // Both Escape and Return land on cancel, so spending credits takes a deliberate choice of the
    // confirm button.
    dialog->setDefaultButton(cancel);
    const double amount = *credits;
    const QPointer<ScriptPreviewState> owner(m_state);
    connect(confirm, &QPushButton::clicked, this, [this, owner, amount] {
        // The amount the person saw is the one sent; a quote that moved since is the action's to refuse.
        m_script.start([owner, amount](CancellationToken) -> QCoro::Task<> {
            if (owner)
                co_await owner->regenerateScript(amount);
        });
    });
    m_dialog = dialog;
    // open() returns at once and the answer comes later as a signal, which is why the amount and
    // the state pointer are captured by value.
    dialog->open();
}

QPushButton *StoryboardScriptPreview::dialogButton(const QString &title) const
{
    if (!m_dialog)
        return nullptr;
    for (QAbstractButton *button : m_dialog->buttons()) {
        if (button->text() == title)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

void StoryboardScriptPreview::setOnContinue(std::function<void()> onContinue)
{
    m_onContinue = std::move(onContinue);
}

void StoryboardScriptPreview::requote()
{
    const QPointer<ScriptPreviewState> owner(m_state);
    m_quote.start([owner](CancellationToken) -> QCoro::Task<> {
        if (owner)
            co_await owner->quoteScript();
    });
}

void StoryboardScriptPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Priced each time the review comes on screen (a minimised window coming back is not a new showing).
    if (!event->spontaneous())
        requote();
}

void StoryboardScriptPreview::keyPressEvent(QKeyEvent *event)
{
    // Return presses "Continue to Production" unless a scene is being edited.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_editor) {
        m_continue->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QList<QWidget *> StoryboardScriptPreview::castChips() const
{
    QList<QWidget *> chips;
    for (int index = 0; index < m_cast->count(); ++index) {
        if (QWidget *chip = m_cast->itemAt(index)->widget())
            chips.append(chip);
    }
    return chips;
}

StoryboardScriptPreview::~StoryboardScriptPreview() = default;

// An exact, case-sensitive match; another mode counts as no. rebuild passes the answer to each
// card and to the editor.
bool StoryboardScriptPreview::firstLastFrame() const
{
    return m_project.outputMode == QLatin1String("first_last_frame");
}

// Connects the review to the published storyboard and draws it for the first time. Without a
// projects object only setInputs and setProject bring in data.
void StoryboardScriptPreview::followModel()
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects) {
        rebuild();
        return;
    }
    const auto read = [this, projects] {
        // Only the storyboard this review is about: another one open elsewhere changes nothing here.
        if (projects->selectedStoryboardID() != m_project.id)
            return;
        const StoryboardProject *project = projects->selectedStoryboardProject();
        // Compares before copying, so a signal that changes nothing here does not remake the
        // cards. A null project leaves m_project as it was while scenes and cast are still taken.
        if ((project && !(*project == m_project)) || projects->storyboardScenes() != m_scenes
            || projects->storyboardCharacters() != m_characters) {
            if (project)
                m_project = *project;
            m_scenes = projects->storyboardScenes();
            m_characters = projects->storyboardCharacters();
            rebuild();
        }
    };
    connect(projects, &StoryboardProjects::openStoryboardChanged, this, read);
    connect(projects, &StoryboardProjects::projectsChanged, this, read);
    // read() does nothing when another storyboard is selected or nothing differs, so the rebuild
    // after it makes sure the header and entries are drawn at least once.
    read();
    rebuild();
}

// Equal input returns early and keeps the present widgets. While this storyboard is the selected
// one, the next signal from the model replaces values that differ from its own.
void StoryboardScriptPreview::setInputs(std::vector<StoryboardScene> scenes, std::vector<StoryboardCharacter> characters)
{
    if (scenes == m_scenes && characters == m_characters)
        return;
    m_scenes = std::move(scenes);
    m_characters = std::move(characters);
    rebuild();
}

void StoryboardScriptPreview::setProject(const StoryboardProject &project)
{
    if (project == m_project)
        return;
    m_project = project;
    rebuild();
}

// Remakes the entries from m_scenes: a card per scene, with the editor in place of the scene being
// edited. Editing B out of A, B, C gives card A, the editor, card C. Runs after changes of the
// state, the scenes, the cast or the project.
void StoryboardScriptPreview::rebuild()
{
    const ScriptPreviewState &state = *m_state;
    // An open editor stays as it is while its scene is edited: a reload must not undo what the person typed.
    StoryboardScriptSceneEditor *kept = nullptr;
    // Matched by uid and not by content, so an editor survives a reload that changed its scene's
    // text.
    if (m_editor && state.editing() && m_editor->scene().uid == *state.editing())
        kept = m_editor;
    emptyLayoutKeeping(m_entries, kept);
    // Cleared unless kept, so the loop below can tell from m_editor whether it has to make a new
    // editor.
    m_editor = kept;
    // The first flag is for the card's own scene, the second tells that some scene is being
    // rewritten. While B is rewritten, B's card gets true and true, the others false and true.
    const StoryboardScriptSceneCard::Regeneration idle{false, state.regenerating().has_value()};
    for (const StoryboardScene &scene : m_scenes) {
        if (state.editing() == scene.uid) {
            if (!m_editor) {
                const QPointer<ScriptPreviewState> owner(m_state);
                const QString uid = scene.uid;
                m_editor = new StoryboardScriptSceneEditor(scene, scriptSceneSpeakers(m_characters, scene),
                    firstLastFrame(), StoryboardDurations::range(kScriptSceneShortest, kScriptSceneLongest),
                    [owner, scene](JSONValue::Object patch) -> QCoro::Task<> {
                        if (owner)
                            co_await owner->saveScene(scene, std::move(patch));
                    },
                    [owner] {
                        if (owner)
                            owner->setEditing(std::nullopt);
                    },
                    m_column);
            }
            // A kept editor is added here as well, which puts it at its scene's place among the
            // new cards.
            m_entries->addWidget(m_editor);
            continue;
        }
        StoryboardScriptSceneCard::Regeneration regeneration = idle;
        regeneration.thisScene = state.regenerating() == scene.uid;
        auto *card = new StoryboardScriptSceneCard(scene, firstLastFrame(), regeneration, m_column);
        const QPointer<ScriptPreviewState> owner(m_state);
        // The scene is captured by value because m_scenes may have been replaced by the time the
        // task runs.
        connect(card, &StoryboardScriptSceneCard::editRequested, this, [this, owner, scene] {
            m_opening.start([owner, scene](CancellationToken) -> QCoro::Task<> {
                if (owner)
                    co_await owner->openEditor(scene);
            });
        });
        connect(card, &StoryboardScriptSceneCard::regenerateRequested, this, [this, owner, scene] {
            m_rewrite.start([owner, scene](CancellationToken) -> QCoro::Task<> {
                if (owner)
                    co_await owner->regenerateSceneText(scene);
            });
        });
        m_entries->addWidget(card);
    }
    // The editor of a scene that went away (a reload without it) closes.
    if (state.editing() && !m_editor)
        m_state->setEditing(std::nullopt);
    m_failure->setText(state.failure().value_or(QString()));
    m_failure->setVisible(state.failure().has_value());
    redrawHeader();
}

// Skips the editor, so the result can be one shorter than scenes(): three scenes with one being
// edited give two cards.
QList<StoryboardScriptSceneCard *> StoryboardScriptPreview::cards() const
{
    QList<StoryboardScriptSceneCard *> cards;
    for (int index = 0; index < m_entries->count(); ++index) {
        if (auto *card = qobject_cast<StoryboardScriptSceneCard *>(m_entries->itemAt(index)->widget()))
            cards.append(card);
    }
    return cards;
}

} // namespace tessary
