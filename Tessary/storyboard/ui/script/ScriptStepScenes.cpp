#include "Tessary/storyboard/ui/script/ScriptStepScenes.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/script/ScriptSceneCardLook.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditor.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

using script_scene_card::localText;
using script_scene_card::scheme;

constexpr int kEditorInset = 40;

} // namespace

ScriptStepScenes::ScriptStepScenes(AppModel &model, StoryboardProject project, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_project(std::move(project))
{
    setObjectName(QStringLiteral("scriptStepScenes"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(24, 20, 24, 20);
    m_column->setSpacing(10);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    follow();
}

void ScriptStepScenes::follow()
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects)
        return;
    const auto read = [this, projects] {
        if (projects->selectedStoryboardID() != m_project.id || projects->storyboardScenes() == m_scenes)
            return;
        m_scenes = projects->storyboardScenes();
        rebuild();
    };
    connect(projects, &StoryboardProjects::openStoryboardChanged, this, read);
    read();
    rebuild();
}

void ScriptStepScenes::openScene(const QString &uid)
{
    if (m_open == uid)
        return;
    closeEditor();
    m_open = uid;
    rebuild();
}

void ScriptStepScenes::closeScene()
{
    if (!m_open)
        return;
    closeEditor();
    rebuild();
}

void ScriptStepScenes::closeEditor()
{
    m_open.reset();
    m_dirty = false;
    if (m_editor) {
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
}

void ScriptStepScenes::rebuild()
{
    // The open editor stays as it is while its scene is there: a reload must not undo what the person typed.
    QWidget *kept = m_editor ? m_editor->parentWidget() : nullptr;
    while (QLayoutItem *item = m_column->takeAt(0)) {
        QWidget *row = item->widget();
        delete item;
        if (row && row != kept) {
            row->hide();
            row->deleteLater();
        }
    }
    QWidget *content = m_scroll->widget();
    bool openFound = false;
    for (const StoryboardScene &scene : m_scenes) {
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("scriptStepScene"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *slug = new QLabel(localText("Scene %1 · %2 s")
                                    .arg(scene.position + 1)
                                    .arg(scene.duration),
            row);
        slug->setFont(monospaceFont(12, QFont::Bold));
        line->addWidget(slug);
        auto *preview = new QLabel(scene.promptPreview.isEmpty() ? scene.imagePrompt : scene.promptPreview, row);
        preview->setTextFormat(Qt::PlainText);
        preview->setFont(uiFont(12));
        setTextColor(preview, secondaryColor(scheme()));
        preview->setMinimumWidth(1);
        line->addWidget(preview, 1);
        auto *edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("scriptStepEdit"));
        edit->setAutoRaise(true);
        edit->setIcon(symbolIcon(QStringLiteral("pencil")));
        edit->setToolTip(localText("Edit the scene"));
        const QString uid = scene.uid;
        connect(edit, &QToolButton::clicked, this, [this, uid] { openScene(uid); });
        line->addWidget(edit);
        m_column->addWidget(row);
        if (m_open != scene.uid)
            continue;
        openFound = true;
        if (!kept) {
            auto *holder = new QWidget(content);
            holder->setObjectName(QStringLiteral("scriptStepEditorHolder"));
            auto *inset = new QVBoxLayout(holder);
            inset->setContentsMargins(kEditorInset, 0, 0, 12);
            const QPointer<ScriptStepScenes> self(this);
            m_editor = new ScriptSceneEditor(*m_model, scene, m_project.id,
                [self](bool dirty) {
                    if (self)
                        self->m_dirty = dirty;
                },
                [self] {
                    if (self) {
                        self->closeEditor();
                        self->rebuild();
                    }
                },
                holder);
            inset->addWidget(m_editor);
            kept = holder;
        }
        m_column->addWidget(kept);
    }
    m_column->addStretch(1);
    // The scene went away with a reload: its editor closes.
    if (m_open && !openFound)
        closeEditor();
}

QList<QWidget *> ScriptStepScenes::rows() const
{
    QList<QWidget *> found;
    for (int index = 0; index < m_column->count(); ++index) {
        QWidget *widget = m_column->itemAt(index)->widget();
        if (widget && widget->objectName() == QLatin1String("scriptStepScene"))
            found.append(widget);
    }
    return found;
}

} // namespace tessary
