/*
 * Builds the column of scene rows from a local copy of the selected storyboard's scenes, and
 * builds it anew on each change instead of patching rows. m_open names the open scene, and
 * rebuild() turns it into an editor under the matching row, so m_open has to be set or cleared
 * before rebuild() runs. Clicks either go out through the row actions, whose owner answers with
 * openScene() or closeScene(), or act directly when no action is set. An open editor is carried
 * from the old row to the new one, which keeps typed text through a reload.
 */
#include "Tessary/storyboard/ui/script/ScriptStepScenes.h"

#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/script/ScriptSceneCardLook.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditor.h"
#include "Tessary/storyboard/ui/production/ScriptStepRules.h"
#include "Tessary/storyboard/ui/workspace/RoundedGround.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutEmptyingKeeping.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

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

// A row's ground: a rounded rectangle of radius 9 in the primary colour, at 6 % while the row is open and 3.5 %
// otherwise.
RoundedGround *rowGround(bool open, QWidget *parent)
{
    return new RoundedGround(9, [open](ColorScheme shown) { return withOpacity(primaryColor(shown), open ? 0.06 : 0.035); },
        parent);
}

} // namespace

ScriptStepScenes::ScriptStepScenes(AppModel &model, StoryboardProject project, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_project(std::move(project))
{
    setObjectName(QStringLiteral("scriptStepScenes"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = makeVerticalScrollArea(this);
    auto *content = new QWidget(m_scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(24, 20, 24, 20);
    m_column->setSpacing(2);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    follow();
}

// The first read() rebuilds only if the published scenes differ from the empty m_scenes. The
// rebuild() after it makes sure that the hint is there for a storyboard without scenes too.
void ScriptStepScenes::follow()
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects)
        return;
    const auto read = [this, projects] {
        // The model publishes whichever storyboard is selected, so scenes are taken only while
        // that is this view's own project. An equal list is ignored, which spares the rows a
        // rebuild when the signal came for another reason.
        if (projects->selectedStoryboardID() != m_project.id || projects->storyboardScenes() == m_scenes)
            return;
        m_scenes = projects->storyboardScenes();
        rebuild();
    };
    connect(projects, &StoryboardProjects::openStoryboardChanged, this, read);
    read();
    rebuild();
}

// The old editor has to go before m_open changes, or rebuild() would carry it into the new scene's
// row. A uid that matches no scene opens nothing: rebuild() finds no row for it and clears m_open
// again.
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

// Leaves the rows as they are, so callers that need new ones follow it with rebuild(). It clears
// m_dirty without emitting dirtyChanged; that signal comes only from the editor's own report.
void ScriptStepScenes::closeEditor()
{
    m_open.reset();
    m_dirty = false;
    if (m_editor) {
        m_editor->hide();
        // The close can be asked for from inside the editor's own callback, so the editor is
        // deleted later, from the event loop, and not while its code is still running. Clearing
        // m_editor at once tells rebuild() that there is nothing to keep.
        m_editor->deleteLater();
        m_editor = nullptr;
    }
}

void ScriptStepScenes::rebuild()
{
    // The open editor stays as it is while its scene is there: a reload must not undo what the person typed. Its
    // holder leaves the old row before the rows go, and goes into the open scene's new row.
    QWidget *content = m_scroll->widget();
    // What is kept is the holder, the editor's parent, which also carries the left inset. It is
    // null when no editor is open.
    QWidget *kept = m_editor ? m_editor->parentWidget() : nullptr;
    if (kept)
        kept->setParent(content);
    emptyLayoutKeeping(m_column, kept);
    const std::vector<StoryboardCharacter> characters = StoryboardProjects::of(*m_model)
        ? StoryboardProjects::of(*m_model)->storyboardCharacters()
        : std::vector<StoryboardCharacter>{};
    bool openFound = false;
    for (const StoryboardScene &scene : m_scenes) {
        // An empty m_open equals no uid, not even an empty one, so without an open scene every row
        // is built closed.
        const bool open = m_open == scene.uid;
        const bool outOfFilm = scriptSceneOutOfFilm(scene);
        auto *row = rowGround(open, content);
        row->setObjectName(QStringLiteral("scriptStepScene"));
        auto *stack = new QVBoxLayout(row);
        stack->setContentsMargins(12, 9, 12, 9);
        stack->setSpacing(10);
        auto *header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(14);
        stack->addLayout(header);

        // The open button: number, summary and cast, "not in film", the length; the whole rectangle takes the click.
        auto *edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("scriptStepEdit"));
        edit->setAutoRaise(true);
        edit->setCursor(Qt::PointingHandCursor);
        edit->setToolTip(localText(open ? "Close the scene" : "Edit the scene"));
        edit->setAccessibleName(scriptSceneNumberText(scene.position));
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        edit->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        auto *label = new QHBoxLayout(edit);
        label->setContentsMargins(0, 0, 0, 0);
        label->setSpacing(14);
        auto *number = new QLabel(scriptSceneNumberText(scene.position), edit);
        number->setObjectName(QStringLiteral("scriptStepNumber"));
        number->setFont(monospaceFont(12, QFont::Medium));
        setTextColor(number, StoryboardPalette::coral());
        // A fixed width lets the summaries of all rows start at the same x, whatever the number of
        // digits.
        number->setFixedWidth(26);
        number->setContentsMargins(0, 1, 0, 0);
        label->addWidget(number, 0, Qt::AlignTop);
        auto *text = new QVBoxLayout;
        text->setSpacing(6);
        auto *summary = new QLabel(scriptSceneSummary(scene, localText("Scene")), edit);
        summary->setObjectName(QStringLiteral("scriptStepSummary"));
        summary->setTextFormat(Qt::PlainText);
        summary->setWordWrap(true);
        summary->setFont(uiFont(13));
        // Room for two lines of text: with a line spacing of 16 px the limit is 16 * 2 + 2 = 34
        // px, and longer summaries are cut there.
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2 + 2);
        // Lets the label shrink below the width of its longest word, so a long word cannot force
        // the column wider.
        summary->setMinimumWidth(1);
        setTextColor(summary, outOfFilm ? secondaryColor(scheme()) : primaryColor(scheme()));
        text->addWidget(summary);
        if (!scene.inFrame.isEmpty()) {
            auto *chips = new QHBoxLayout;
            chips->setSpacing(8);
            for (const QString &name : scene.inFrame) {
                auto *chip = new QHBoxLayout;
                chip->setSpacing(5);
                auto *avatar = new DirectorAvatarView(18, edit);
                // Cast members are matched by exact name, and the first match wins. A name that is
                // not in the cast still gets its chip, only without a picture.
                const auto character = std::find_if(characters.begin(), characters.end(),
                    [&name](const StoryboardCharacter &each) { return each.name == name; });
                avatar->setDirector(name, character == characters.end() ? std::nullopt : character->pictureURL(), false);
                chip->addWidget(avatar);
                auto *who = new QLabel(name, edit);
                who->setTextFormat(Qt::PlainText);
                who->setFont(uiFont(10.5, QFont::Medium));
                chip->addWidget(who);
                const ScriptRole role = scriptRole(scene, name);
                auto *word = new QLabel(localText(role.word), edit);
                word->setObjectName(QStringLiteral("scriptStepRole"));
                word->setFont(uiFont(10));
                setTextColor(word, role.speaking ? StoryboardPalette::coral() : secondaryColor(scheme()));
                chip->addWidget(word);
                chips->addLayout(chip);
            }
            chips->addStretch(1);
            text->addLayout(chips);
        }
        label->addLayout(text, 1);
        if (outOfFilm) {
            auto *out = new QLabel(localText("not in film"), edit);
            out->setObjectName(QStringLiteral("scriptStepOutOfFilm"));
            out->setFont(uiFont(10));
            setTextColor(out, secondaryColor(scheme()));
            label->addWidget(out, 0, Qt::AlignTop);
        }
        auto *length = new QLabel(localText("%1 s").arg(scene.duration), edit);
        length->setFont(monospaceFont(11));
        setTextColor(length, secondaryColor(scheme()));
        label->addWidget(length, 0, Qt::AlignTop);
        // The labels lie on top of the button and would otherwise receive the mouse themselves.
        // This has to run after the last child is added, since findChildren() sees only those that
        // exist by now.
        for (QWidget *child : edit->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A tool button's own size hint counts its text and icon, not a layout placed inside it.
        // Without this minimum the row could be lower than its labels.
        edit->setMinimumHeight(label->sizeHint().height());
        // The handlers below outlive this loop and may run after m_scenes has been replaced, so
        // they hold a copy of the uid and no reference to the scene.
        const QString uid = scene.uid;
        // m_open is read at the click, not when the row is built. With a request action set, a
        // click on the open scene passes nullopt, meaning close, and a click on another scene
        // passes that scene's uid; the row itself changes only when openScene() or closeScene() is
        // called in answer.
        const auto request = [this, uid] {
            if (m_actions.request)
                m_actions.request(m_open == uid ? std::nullopt : std::optional<QString>(uid));
            else
                openScene(uid);
        };
        connect(edit, &QToolButton::clicked, this, request);
        header->addWidget(edit, 1);

        // The row controls: the arrows, then "Rewrite" (the scene opens; its rewrite is the editor's).
        auto *controls = new QHBoxLayout;
        controls->setSpacing(2);
        if (m_actions.move) {
            // The position comes from the element's address, so `scene` must stay a reference into
            // m_scenes; a copy would give a meaningless index. The third scene gives 2.
            const qsizetype index = qsizetype(&scene - m_scenes.data());
            // This lambda captures by reference because it is used only within this pass of the
            // loop. The click handler inside it lives on, so it captures copies.
            const auto arrow = [&](const char *symbol, const char *tip, bool up, bool enabled) {
                auto *button = new QToolButton(row);
                button->setObjectName(up ? QStringLiteral("scriptStepMoveUp") : QStringLiteral("scriptStepMoveDown"));
                button->setAutoRaise(true);
                button->setFixedSize(24, 24);
                button->setIcon(symbolIcon(QString::fromLatin1(symbol)));
                button->setToolTip(localText(tip));
                button->setAccessibleName(localText(tip));
                button->setEnabled(enabled);
                const StoryboardScene moved = scene;
                connect(button, &QToolButton::clicked, this, [this, moved, up] {
                    // Asked again at the click, because calling an empty std::function throws.
                    if (m_actions.move)
                        m_actions.move(moved, up);
                });
                controls->addWidget(button);
            };
            arrow("arrow.up", "Move up", true, moveUpEnabled(index, open));
            arrow("arrow.down", "Move down", false, moveDownEnabled(index, qsizetype(m_scenes.size()), open));
            row->setContextMenuPolicy(Qt::CustomContextMenu);
            // rowMenu() gives null when it has nothing to offer. popup() returns at once, and the
            // menu deletes itself when it closes.
            connect(row, &QWidget::customContextMenuRequested, this, [this, row, uid](const QPoint &at) {
                if (QMenu *menu = rowMenu(uid))
                    menu->popup(row->mapToGlobal(at));
            });
        }
        auto *rewrite = new QToolButton(row);
        rewrite->setObjectName(QStringLiteral("scriptStepRewrite"));
        rewrite->setText(localText("Rewrite"));
        rewrite->setFont(uiFont(11, QFont::Medium));
        rewrite->setFixedHeight(24);
        rewrite->setCursor(Qt::PointingHandCursor);
        rewrite->setToolTip(localText("The agent rewrites this scene by your instruction. The price is asked from the server first."));
        const QColor capsule = withOpacity(primaryColor(scheme()), 0.07);
        rewrite->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 12px; padding: 0 9px; "
                                              "background: rgba(%1, %2, %3, %4); color: %5; }")
                                   .arg(capsule.red())
                                   .arg(capsule.green())
                                   .arg(capsule.blue())
                                   .arg(capsule.alphaF())
                                   .arg(secondaryColor(scheme()).name()));
        // On the open row it does nothing; elsewhere it opens the scene through the guard.
        connect(rewrite, &QToolButton::clicked, this, [this, uid, request] {
            if (m_open != uid)
                request();
        });
        controls->addWidget(rewrite);
        header->addLayout(controls);
        header->setAlignment(controls, Qt::AlignTop);
        m_column->addWidget(row);
        // Shown now, not when the layout gets to it: the kept editor moves into this row.
        row->show();
        // Only the open row goes on from here, to take in the editor.
        if (!open)
            continue;
        openFound = true;
        // A new editor is made only if none was carried over. A kept one is not handed the
        // reloaded scene, so it goes on showing what it held.
        if (!kept) {
            auto *holder = new QWidget(row);
            holder->setObjectName(QStringLiteral("scriptStepEditorHolder"));
            auto *inset = new QVBoxLayout(holder);
            inset->setContentsMargins(kEditorInset, 0, 0, 3);
            // The callbacks are stored in the editor, so they reach the view through a guarded
            // pointer and check it before touching any member.
            const QPointer<ScriptStepScenes> self(this);
            m_editor = new ScriptSceneEditor(*m_model, scene, m_project.id,
                [self](bool dirty) {
                    // Only a change is passed on: reports of true, true, false give two signals,
                    // not three.
                    if (self && self->m_dirty != dirty) {
                        self->m_dirty = dirty;
                        Q_EMIT self->dirtyChanged(dirty);
                    }
                },
                [self] {
                    if (!self)
                        return;
                    // With a close action set, the editor stays open until that action's owner
                    // calls closeScene(), which leaves it free to refuse. Without one, the editor
                    // is closed here without saving.
                    if (self->m_actions.close) {
                        self->m_actions.close();
                        return;
                    }
                    self->closeEditor();
                    self->rebuild();
                },
                holder);
            inset->addWidget(m_editor);
            // From here a new holder is treated like a kept one. Should a second scene have the
            // same uid, it would take over this holder and no second editor would be made.
            kept = holder;
        }
        // Adding the holder to the layout gives it the row as its parent. Changing a widget's
        // parent hides it, so it has to be shown again explicitly.
        stack->addWidget(kept);
        kept->show();
    }
    // The scene went away with a reload: its editor closes.
    if (m_open && !openFound) {
        // The holder is now a direct child of the content widget and in no layout. closeEditor()
        // deletes only the editor, so the holder must be removed here or it would stay behind in
        // the column.
        if (kept)
            kept->deleteLater();
        closeEditor();
    }
    auto *hint = new QLabel(localText("Click a scene to edit it in place; right-click to insert or delete."), content);
    hint->setObjectName(QStringLiteral("scriptStepHint"));
    hint->setFont(uiFont(11));
    setTextColor(hint, secondaryColor(scheme()));
    hint->setContentsMargins(0, 8, 0, 0);
    m_column->addWidget(hint);
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    m_column->addStretch(1);
}

// Whether a row has arrows and a context menu is decided while it is built, so new actions need
// new rows. An open editor is kept through this.
void ScriptStepScenes::setRowActions(RowActions actions)
{
    m_actions = std::move(actions);
    rebuild();
}

// Gives null for an unknown uid, and also when insertBefore is empty: that one callback decides
// whether there is a menu at all. The view is the menu's parent, and the menu is also deleted on
// closing, so a caller should not hold on to it. Index and scene are copied now and describe the
// list as it was when the menu was made.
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

// The column also holds the hint and the stretch. The stretch has no widget, hence the null check,
// and the hint is told apart by its object name.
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
