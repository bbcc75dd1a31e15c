/*
 * Shows one storyboard scene in a column: title, pager, poster, prompt, the people in frame, tool
 * buttons and an agent report. The free functions work out titles, pager moves and cast from plain
 * data, and the widget turns their results into controls. The constructor lays out the fixed parts
 * and leaves empty places for the rest; setScene() fills in the scene, and setTools() then adds
 * the buttons, doing nothing while no scene is set. Both compare new values with those they hold,
 * so unchanged parts keep their widgets. Clicks go out through the Actions callbacks, mostly with
 * the scene current at that moment.
 */
#include "Tessary/storyboard/ui/production/SceneInspector.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/scenereview/SceneAgentReportView.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

// The language is read on each call, so a label takes the one current when its text is set.
QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

// Gives the first match, or -1 when no scene has the id; the result is signed so that
// steppedSceneID() can step below zero and notice it.
qsizetype indexOf(const std::vector<StoryboardScene> &scenes, const QString &sceneID)
{
    const auto found = std::find_if(scenes.begin(), scenes.end(),
        [&sceneID](const StoryboardScene &scene) { return scene.id == sceneID; });
    return found == scenes.end() ? -1 : qsizetype(found - scenes.begin());
}

// These buttons show just an icon, so the tip also serves as the name a screen reader speaks.
QToolButton *squareButton(const char *symbol, const QString &tip, int side, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(QString::fromLatin1(symbol)));
    button->setFixedSize(side, side);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

} // namespace

// Positions count from zero, so position 0 reads "SCENE 1", or "FRAME 1" in the "frames" stage.
// The number goes in after the lookup, which lets a translation place %1 where it likes.
QString sceneInspectorTitle(const QString &activeStage, qint64 position)
{
    return (activeStage == QLatin1String("frames") ? text("FRAME %1") : text("SCENE %1")).arg(position + 1);
}

QString scenePagerText(const StoryboardScene &scene, const std::vector<StoryboardScene> &scenes)
{
    // The first number comes from the scene's own position and the second from the list's length:
    // position 2 among eight scenes reads "3 / 8".
    return QStringLiteral("%1 / %2").arg(scene.position + 1).arg(scenes.size());
}

PagerMoves scenePagerMoves(const std::vector<StoryboardScene> &scenes, const QString &sceneID)
{
    // front() and back() need at least one scene.
    if (scenes.empty())
        return {};
    // For scenes a, b, c: at a only next is possible, at b both moves, at c only previous. A
    // single scene is both first and last, so neither is.
    return {scenes.front().id != sceneID, scenes.back().id != sceneID};
}

std::optional<QString> steppedSceneID(const std::vector<StoryboardScene> &scenes, const QString &sceneID, int step)
{
    // An id that is no longer in the list has no neighbours, so there is nothing to step to.
    const qsizetype index = indexOf(scenes, sceneID);
    if (index < 0)
        return std::nullopt;
    // The range check is done on signed values: from index 0 a step of -1 gives -1 and is refused
    // before the conversion to size_t could turn it into a huge index. From index 2 of three, a
    // step of 1 gives 3 and is refused as well; the pager does not wrap round.
    const qsizetype moved = index + step;
    if (moved < 0 || moved >= qsizetype(scenes.size()))
        return std::nullopt;
    return scenes[std::size_t(moved)].id;
}

std::vector<InFrameMember> inFrameMembers(const StoryboardScene &scene, const std::vector<StoryboardCharacter> &characters)
{
    // Works on a copy, dropping repeats and sorting, so the order doesn't depend on how the scene
    // lists its people: "Mia", "Ben", "Mia" becomes Ben, Mia. The sort compares character codes,
    // which puts capitals before small letters.
    QStringList names = scene.inFrame;
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    std::vector<InFrameMember> members;
    for (const QString &name : names) {
        // Someone whose name matches no character exactly is still listed, with the character left
        // empty; setScene() shows such a member as a disabled button.
        InFrameMember member{name, std::nullopt, scene.speakers.contains(name)};
        const auto found = std::find_if(characters.begin(), characters.end(),
            [&name](const StoryboardCharacter &character) { return character.name == name; });
        if (found != characters.end())
            member.character = *found;
        members.push_back(std::move(member));
    }
    return members;
}

// MARK: SceneInspector

SceneInspector::SceneInspector(AppModel *model, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("sceneInspector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(18);
    auto *header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("sceneInspectorTitle"));
    m_title->setFont(uiFont(15, QFont::DemiBold));
    header->addWidget(m_title, 1);
    QToolButton *close = squareButton("xmark", text("Close"), 30, this);
    close->setObjectName(QStringLiteral("inspectorHide"));
    // Each action may be left unset, so handlers test it before calling.
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_actions.hide)
            m_actions.hide();
    });
    header->addWidget(close);
    column->addLayout(header);

    auto *pager = new QHBoxLayout;
    m_previous = squareButton("chevron.backward", text("Previous scene"), 32, this);
    m_previous->setObjectName(QStringLiteral("scenePagerPrevious"));
    m_next = squareButton("chevron.forward", text("Next scene"), 32, this);
    m_next->setObjectName(QStringLiteral("scenePagerNext"));
    m_pager = new QLabel(this);
    m_pager->setObjectName(QStringLiteral("scenePagerText"));
    m_pager->setFont(monospaceFont(11));
    pager->addWidget(m_previous);
    pager->addStretch(1);
    pager->addWidget(m_pager);
    pager->addStretch(1);
    pager->addWidget(m_next);
    // Both pager buttons share this handler, which reads the scene and list at the click. It asks
    // the owner to inspect the neighbour and changes nothing here itself; the column moves on when
    // setScene() is called with that scene.
    const auto step = [this](int by) {
        if (!m_scene)
            return;
        if (const std::optional<QString> id = steppedSceneID(m_scenes, m_scene->id, by); id && m_actions.inspect)
            m_actions.inspect(*id);
    };
    connect(m_previous, &QToolButton::clicked, this, [step] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [step] { step(1); });
    column->addLayout(pager);

    m_poster = new CachedImageView(640, this);
    m_poster->setObjectName(QStringLiteral("sceneInspectorPoster"));
    m_poster->setContentMode(ImageContentMode::fill);
    m_poster->setMinimumHeight(160);
    column->addWidget(m_poster);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("sceneInspectorPrompt"));
    // Plain text keeps QLabel from taking a prompt that contains markup for rich text.
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setWordWrap(true);
    m_prompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_prompt->setFont(uiFont(13));
    column->addWidget(m_prompt);

    // The heading and the member row share one widget, so setScene() can hide both together when
    // nobody is in frame.
    m_frameBlock = new QWidget(this);
    auto *frame = new QVBoxLayout(m_frameBlock);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(8);
    auto *frameLabel = new QLabel(text("In frame"), m_frameBlock);
    frameLabel->setFont(uiFont(11, QFont::Medium));
    setTextColor(frameLabel, secondaryColor(currentColorScheme()));
    frame->addWidget(frameLabel);
    m_memberRow = new QHBoxLayout;
    m_memberRow->setSpacing(6);
    m_memberRow->setAlignment(Qt::AlignLeft);
    frame->addLayout(m_memberRow);
    column->addWidget(m_frameBlock);

    m_details = new TessaryButton(ButtonKind::secondary, text("Open scene details"), this);
    m_details->setObjectName(QStringLiteral("sceneInspectorDetails"));
    m_details->setIcon(symbolIcon(QStringLiteral("slider.horizontal.3")));
    connect(m_details, &QPushButton::clicked, this, [this] {
        if (m_scene && m_actions.openDetails)
            m_actions.openDetails(*m_scene);
    });
    column->addWidget(m_details);
    // The step's row, then what can help this scene now.
    auto *row = new QWidget(this);
    // The row is a widget rather than a bare layout so that setTools() can hide it when it holds
    // no buttons.
    row->setObjectName(QStringLiteral("sceneInspectorActions"));
    m_rowLayout = new FlowLayout(8, FlowLineAlignment::centre, row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(row);
    m_row = row;
    // The failure line is the first entry here and situational buttons are appended later, so it
    // stays above them.
    m_situational = new QVBoxLayout;
    m_situational->setSpacing(8);
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("sceneInspectorFailure"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setFont(uiFont(12));
    m_failure->hide();
    m_situational->addWidget(m_failure);
    column->addLayout(m_situational);
    // An empty place kept above the stretch: the report is made later, in setScene(), and still
    // lands below the buttons.
    m_reportSlot = new QVBoxLayout;
    column->addLayout(m_reportSlot);
    column->addStretch(1);
}

void SceneInspector::setScene(const StoryboardScene &scene, const std::vector<StoryboardScene> &scenes,
    const std::vector<StoryboardCharacter> &characters, const QString &activeStage)
{
    // Compared before m_scenes is overwritten, since the answer needs the old list. Testing
    // m_scene first keeps an empty optional from being read on the first call.
    const bool same = m_scene && *m_scene == scene && m_scenes == scenes;
    m_scenes = scenes;
    // The stage is not part of the comparison and can change while the scene stays the same, so
    // the title is set before the early return.
    m_title->setText(sceneInspectorTitle(activeStage, scene.position));
    if (same)
        return;
    m_scene = scene;
    m_pager->setText(scenePagerText(scene, scenes));
    setTextColor(m_pager, secondaryColor(currentColorScheme()));
    const PagerMoves moves = scenePagerMoves(scenes, scene.id);
    m_previous->setEnabled(moves.previous);
    m_next->setEnabled(moves.next);
    m_poster->setURL(scene.imageURL);
    m_poster->setPlaceholderColor(withOpacity(primaryColor(currentColorScheme()), 0.06));
    m_prompt->setText(scene.promptPreview);
    // deleteLater() lets a member button that is still handling its own click finish before it
    // goes.
    for (QToolButton *member : m_members) {
        m_memberRow->removeWidget(member);
        member->deleteLater();
    }
    m_members.clear();
    const std::vector<InFrameMember> members = inFrameMembers(scene, characters);
    m_frameBlock->setVisible(!members.empty());
    for (const InFrameMember &member : members) {
        auto *button = new QToolButton(m_frameBlock);
        button->setObjectName(QStringLiteral("inFrameMember"));
        button->setAutoRaise(true);
        // A tool button sizes itself by its own icon and text and ignores the layout inside it, so
        // the width and least height are given outright.
        button->setFixedWidth(66);
        button->setMinimumHeight(90);
        button->setToolTip(text("Open character"));
        button->setAccessibleName(member.name);
        button->setEnabled(member.character.has_value());
        auto *stack = new QVBoxLayout(button);
        stack->setContentsMargins(0, 3, 0, 3);
        stack->setSpacing(5);
        auto *avatar = new DirectorAvatarView(42, button);
        // Without a matching character there is no picture to pass, just the name.
        avatar->setDirector(member.name, member.character ? member.character->pictureURL() : std::nullopt, false);
        stack->addWidget(avatar, 0, Qt::AlignHCenter);
        auto *name = new QLabel(member.name, button);
        name->setTextFormat(Qt::PlainText);
        name->setFont(uiFont(10, QFont::Medium));
        name->setAlignment(Qt::AlignHCenter);
        stack->addWidget(name);
        auto *role = new QLabel(member.speaking ? text("speaking") : text("acting"), button);
        role->setFont(uiFont(10));
        role->setAlignment(Qt::AlignHCenter);
        setTextColor(role, secondaryColor(currentColorScheme()));
        stack->addWidget(role);
        // The avatar and labels let the mouse through, so the button gets it over its whole area.
        for (QWidget *child : button->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (member.character) {
            // Copied for the handler, as members is local to this call while the button lives on.
            const StoryboardCharacter character = *member.character;
            connect(button, &QToolButton::clicked, this, [this, character] {
                if (m_actions.openCharacter)
                    m_actions.openCharacter(character);
            });
        }
        m_memberRow->addWidget(button);
        m_members.push_back(button);
    }
    // The agent report is the scene's own: another scene gets a fresh one.
    if (m_model && m_reportFor != scene.uid) {
        // Deleting the widget also removes it from m_reportSlot, so the slot never holds two
        // reports. A scene that changed but kept its uid skips this block and keeps the report it
        // has.
        delete m_report;
        m_report = new SceneAgentReportView(*m_model, scene, this);
        m_reportSlot->addWidget(m_report);
        m_reportFor = scene.uid;
    }
}

// Works in three parts: the paid storyboard button, the other buttons with the failure line, then
// the row's layout. The first two set relay when they change something, and the last runs only
// then.
void SceneInspector::setTools(Tools tools)
{
    if (!m_scene)
        return;
    // A copy, so the scene given to storyboardButton stays valid whatever that callback does to
    // m_scene.
    const StoryboardScene scene = *m_scene;
    const bool storyboard = std::any_of(tools.row.begin(), tools.row.end(),
        [](const SceneToolButton &each) { return each.id == SceneToolButton::Id::storyboard; });
    bool relay = false;
    // The paid storyboard keeps its quote while the scene stays the same.
    if (m_storyboard && (!storyboard || m_storyboardFor != scene.uid)) {
        // Hidden at once, since deleteLater() waits for the event loop; clearing the pointer lets
        // the next block make a replacement in this same call.
        m_storyboard->hide();
        m_storyboard->deleteLater();
        m_storyboard = nullptr;
        relay = true;
    }
    // Going from one scene to another with the storyboard tool in both drops the old button above
    // and makes a new one here. With the same uid neither block runs and the button stays.
    if (storyboard && !m_storyboard && m_actions.storyboardButton) {
        m_storyboard = m_actions.storyboardButton(scene, m_row);
        m_storyboardFor = scene.uid;
        relay = true;
    }
    if (m_tools != tools) {
        // The specs carry English texts, which are looked up while the buttons are made.
        const auto inLanguage = [](const QString &english) { return text(english.toUtf8().constData()); };
        const auto made = [this, &tools, &inLanguage](const SceneToolButton &spec, QWidget *parent) {
            TessaryButton *button = makeSceneToolButton(spec, tools.pricing, inLanguage, parent);
            const SceneToolButton::Id id = spec.id;
            // The id is copied, as spec refers into a list that won't last. The scene is read at
            // the click instead of captured: when two scenes have equal tools the buttons are
            // kept, and they must then act on the newer scene.
            connect(button, &QPushButton::clicked, this, [this, id] {
                if (m_scene && m_actions.tool)
                    m_actions.tool(id, *m_scene);
            });
            return button;
        };
        dropSceneToolButtons(m_rowButtons);
        for (const SceneToolButton &spec : tools.row) {
            // The paid storyboard has its own button in m_storyboard, handled above, and would
            // otherwise appear twice.
            if (spec.id == SceneToolButton::Id::storyboard)
                continue;
            TessaryButton *button = made(spec, m_row);
            button->setObjectName(QStringLiteral("sceneInspectorAction"));
            m_rowButtons.emplace_back(spec.id, button);
        }
        dropSceneToolButtons(m_situationalButtons);
        for (const SceneToolButton &spec : tools.situational) {
            TessaryButton *button = made(spec, this);
            button->setObjectName(QStringLiteral("sceneInspectorSituational"));
            m_situational->addWidget(button);
            m_situationalButtons.emplace_back(spec.id, button);
        }
        // A missing failure line both empties and hides the label, so no gap with old text
        // remains.
        m_failure->setText(tools.failureLine.value_or(QString()));
        m_failure->setVisible(tools.failureLine.has_value());
        setTextColor(m_failure, namedColor(NamedColor::appCoral));
        // Moved last: the loops above, and made through its reference, still read tools until
        // here.
        m_tools = std::move(tools);
        relay = true;
    }
    // Nothing was made or dropped, so the row keeps its layout untouched.
    if (!relay)
        return;
    // The row in order, the paid storyboard last, wrapping where the column is narrow.
    while (QLayoutItem *item = m_rowLayout->takeAt(0))
        delete item;
    // The loop above deleted just the layout items; the widgets live on under m_row and are added
    // again here. Starting from an empty row matters when the tools are rebuilt but the storyboard
    // button is kept: appending alone would put the new buttons after it.
    for (const auto &[id, button] : m_rowButtons) {
        m_rowLayout->addWidget(button);
        // A widget made under a parent that is already on screen stays hidden until it is shown.
        button->show();
    }
    if (m_storyboard) {
        m_rowLayout->addWidget(m_storyboard);
        m_storyboard->show();
    }
    // An empty row is hidden, so the column leaves no space for it.
    m_row->setVisible(m_rowLayout->count() > 0);
}

} // namespace tessary
