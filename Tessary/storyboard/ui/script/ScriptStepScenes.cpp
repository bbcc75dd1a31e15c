#include "Tessary/storyboard/ui/script/ScriptStepScenes.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/script/ScriptSceneCardLook.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditor.h"
#include "Tessary/storyboard/ui/production/ScriptStepRules.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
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
        connect(edit, &QToolButton::clicked, this, [this, uid] {
            if (m_actions.request)
                m_actions.request(m_open == uid ? std::nullopt : std::optional<QString>(uid));
            else
                openScene(uid);
        });
        if (m_actions.move) {
            const qsizetype index = qsizetype(&scene - m_scenes.data());
            const bool open = m_open == scene.uid;
            const auto arrow = [&](const char *symbol, const char *tip, bool up, bool enabled) {
                auto *button = new QToolButton(row);
                button->setObjectName(up ? QStringLiteral("scriptStepMoveUp") : QStringLiteral("scriptStepMoveDown"));
                button->setAutoRaise(true);
                button->setIcon(symbolIcon(QString::fromLatin1(symbol)));
                button->setToolTip(localText(tip));
                button->setAccessibleName(localText(tip));
                button->setEnabled(enabled);
                const StoryboardScene moved = scene;
                connect(button, &QToolButton::clicked, this, [this, moved, up] {
                    if (m_actions.move)
                        m_actions.move(moved, up);
                });
                line->addWidget(button);
            };
            arrow("arrow.up", "Move up", true, moveUpEnabled(index, open));
            arrow("arrow.down", "Move down", false, moveDownEnabled(index, qsizetype(m_scenes.size()), open));
            row->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(row, &QWidget::customContextMenuRequested, this, [this, row, uid](const QPoint &at) {
                if (QMenu *menu = rowMenu(uid))
                    menu->popup(row->mapToGlobal(at));
            });
        }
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
                    if (self && self->m_dirty != dirty) {
                        self->m_dirty = dirty;
                        Q_EMIT self->dirtyChanged(dirty);
                    }
                },
                [self] {
                    if (!self)
                        return;
                    if (self->m_actions.close) {
                        self->m_actions.close();
                        return;
                    }
                    self->closeEditor();
                    self->rebuild();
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

void ScriptStepScenes::setRowActions(RowActions actions)
{
    m_actions = std::move(actions);
    rebuild();
}

QMenu *ScriptStepScenes::rowMenu(const QString &uid)
{
    const auto found = std::find_if(m_scenes.begin(), m_scenes.end(), [&uid](const StoryboardScene &scene) { return scene.uid == uid; });
    if (found == m_scenes.end() || !m_actions.insertBefore)
        return nullptr;
    const StoryboardScene scene = *found;
    const qsizetype index = qsizetype(found - m_scenes.begin());
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("scriptStepRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *before = menu->addAction(localText("Insert scene before"), this, [this, index] {
        if (m_actions.insertBefore)
            m_actions.insertBefore(index);
    });
    before->setEnabled(m_actions.canInsert);
    QAction *after = menu->addAction(localText("Insert scene after"), this, [this, scene] {
        if (m_actions.insertAfter)
            m_actions.insertAfter(scene);
    });
    after->setEnabled(m_actions.canInsert);
    menu->addSeparator();
    QAction *remove = menu->addAction(localText("Delete scene"), this, [this, scene] {
        if (m_actions.remove)
            m_actions.remove(scene);
    });
    remove->setEnabled(m_actions.canDelete);
    return menu;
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
