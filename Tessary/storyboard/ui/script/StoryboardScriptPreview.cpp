#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneCard.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kMaximumWidth = 820;
constexpr int kPadding = 24;
constexpr int kSpacing = 16;

} // namespace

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
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scriptPreviewScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);

    // The column: at most 820 px wide, centred, 24 px in on every side.
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column = new QWidget(content);
    m_column->setMaximumWidth(kMaximumWidth);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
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
    column->addStretch(1);
    centring->addWidget(m_column, 1);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);

    connect(m_state, &ScriptPreviewState::changed, this, &StoryboardScriptPreview::rebuild);
    followModel();
}

StoryboardScriptPreview::~StoryboardScriptPreview() = default;

bool StoryboardScriptPreview::firstLastFrame() const
{
    return m_project.outputMode == QLatin1String("first_last_frame");
}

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
    read();
    rebuild();
}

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

void StoryboardScriptPreview::rebuild()
{
    const ScriptPreviewState &state = *m_state;
    // An open editor stays as it is while its scene is edited: a reload must not undo what the person typed.
    StoryboardScriptSceneEditor *kept = nullptr;
    if (m_editor && state.editing() && m_editor->scene().uid == *state.editing())
        kept = m_editor;
    while (QLayoutItem *item = m_entries->takeAt(0)) {
        QWidget *entry = item->widget();
        delete item;
        if (entry && entry != kept) {
            entry->hide();
            entry->deleteLater();
        }
    }
    m_editor = kept;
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
            m_entries->addWidget(m_editor);
            continue;
        }
        StoryboardScriptSceneCard::Regeneration regeneration = idle;
        regeneration.thisScene = state.regenerating() == scene.uid;
        auto *card = new StoryboardScriptSceneCard(scene, firstLastFrame(), regeneration, m_column);
        const QPointer<ScriptPreviewState> owner(m_state);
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
}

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
