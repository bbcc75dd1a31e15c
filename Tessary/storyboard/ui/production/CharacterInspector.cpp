/*
 * Shows one character in a side panel and hands each user action to a callback from the owner.
 * setCharacter keeps a copy and fills the header, picture, look and facts from it; for a shortened
 * look it also starts a read of the whole character, and that result changes the look alone.
 * setNeighbours finds the shown character in the list by id, so it has to run after setCharacter
 * for the pager to match. The chosen view stays as it is when the character changes.
 */
#include "Tessary/storyboard/ui/production/CharacterInspector.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/ui/cast/CharacterDrawPanel.h"
#include "Tessary/storyboard/ui/production/InspectorBlocks.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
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

QString text(const char *english)
{
    return applicationText(QString::fromUtf8(english), AppLanguage::current());
}

} // namespace

qint64 characterSceneCount(const StoryboardCharacter &character, const std::vector<StoryboardScene> &scenes)
{
    // A scene that lists the name both in the frame and among the speakers counts once.
    return std::count_if(scenes.begin(), scenes.end(), [&character](const StoryboardScene &scene) {
        return scene.inFrame.contains(character.name) || scene.speakers.contains(character.name);
    });
}

QString characterSceneCountText(qint64 count)
{
    // One has a text of its own; zero takes the plural form, "in 0 scenes".
    if (count == 1)
        return text("in 1 scene");
    return mcp::fillFormat(text("in %lld scenes"), {QString::number(count)});
}

QString characterAppearsText(qint64 count)
{
    if (count == 1)
        return text("1 scene");
    return mcp::fillFormat(text("%lld scenes"), {QString::number(count)});
}

QString characterVoiceText(const StoryboardCharacter &character)
{
    // The id decides whether there is a voice: a name without an id still reads "No voice", and an
    // id without a name is shown itself.
    if (character.voiceID.trimmed().isEmpty())
        return text("No voice");
    return character.voiceName.trimmed().isEmpty() ? character.voiceID : character.voiceName;
}

std::vector<CharacterPictureChoice> characterPictures(const StoryboardCharacter &character)
{
    // The position in this list is the view number, so the order and the length must agree with
    // heldCharacterView and with the segment values showPicture writes.
    return {{"Full body", character.imageURL}, {"Portrait", character.portraitURL}, {"Sheet", character.turnaroundURL}};
}

int heldCharacterView(int view)
{
    // showPicture indexes the three pictures without a check and relies on this clamp: 5 becomes 2
    // and -1 becomes 0.
    return std::clamp(view, 0, 2);
}

bool needsFullCharacter(const StoryboardCharacter &character)
{
    return character.appearanceTruncated;
}

CharacterInspector::CharacterInspector(AppModel *model, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("characterInspector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    // The head is built once, but the step function reads the list and the character when it is
    // called, so it follows later setCharacter and setNeighbours calls.
    const InspectorHead head = addListInspectorHead(column, this, m_actions, [this](int step) {
        return steppedSubjectID(m_characters, m_character, step,
            [](const StoryboardCharacter &each) { return each.id; });
    });
    m_header = head.header;
    m_title = m_header->titleLabel();
    m_title->setObjectName(QStringLiteral("characterInspectorTitle"));
    m_count = m_header->subtitleLabel();
    m_pager = head.pager;
    // Stays hidden until setNeighbours finds the character in a list of at least two.
    m_pager->hide();
    m_viewPicker = new SheetSegmentedPicker(text("View"), this);
    m_viewPicker->setObjectName(QStringLiteral("characterInspectorView"));
    connect(m_viewPicker, &SheetSegmentedPicker::picked, this, [this](const QString &value) {
        // Segment values are view numbers written as text, so "1" gives view 1; text that is no
        // number gives 0. The callback below receives the held number, not the raw one.
        setView(value.toInt());
        if (m_actions.chooseView)
            m_actions.chooseView(m_view);
    });
    column->addWidget(m_viewPicker);
    m_picture = new InspectorPictureBox(this);
    m_picture->setObjectName(QStringLiteral("characterInspectorPicture"));
    m_picture->setFixedHeight(300);
    column->addWidget(m_picture);
    m_look = new QLabel(this);
    m_look->setObjectName(QStringLiteral("characterInspectorLook"));
    m_look->setTextFormat(Qt::PlainText);
    m_look->setWordWrap(true);
    m_look->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_look->setFont(uiFont(12));
    column->addWidget(m_look);
    // An empty layout keeps the draw panel's place between the look and the facts, because the
    // panel is made later, in setCharacter.
    m_drawSlot = new QVBoxLayout;
    column->addLayout(m_drawSlot);
    // The facts box: voice, appears, angles; what is missing is added in the character's sheet.
    QWidget *facts = inspectorBox(this);
    auto *factRows = new QVBoxLayout(facts);
    factRows->setContentsMargins(11, 11, 11, 11);
    factRows->setSpacing(7);
    column->addWidget(facts);
    // Adds one labelled row and returns its value label for setCharacter to fill. With an action
    // it also makes a link button and stores it through the given pointer, which is how
    // m_chooseVoice and m_addAngles are set.
    const auto fact = [this, facts, factRows](const char *label, QToolButton **action = nullptr, const char *title = nullptr) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *line = new InspectorFactRow(text(label), QString(), facts);
        row->addWidget(line, 1);
        if (action) {
            *action = new QToolButton(facts);
            (*action)->setAutoRaise(true);
            (*action)->setText(text(title));
            (*action)->setFont(uiFont(11.5, QFont::Medium));
            // A link in the coral of the palette.
            QPalette coral = (*action)->palette();
            coral.setColor(QPalette::ButtonText, StoryboardPalette::coral());
            (*action)->setPalette(coral);
            (*action)->setCursor(Qt::PointingHandCursor);
            connect(*action, &QToolButton::clicked, this, [this] {
                // The button exists before the first setCharacter call, so an empty character has
                // to be ruled out before it is dereferenced.
                if (m_character && m_actions.edit)
                    m_actions.edit(*m_character);
            });
            row->addWidget(*action, 0, Qt::AlignVCenter);
        }
        factRows->addLayout(row);
        return line->value();
    };
    m_voice = fact("Voice", &m_chooseVoice, "Choose");
    m_appears = fact("Appears");
    m_angles = fact("Angles", &m_addAngles, "Add");
    m_edit = new TessaryButton(ButtonKind::secondary, text("Edit"), this);
    m_edit->setObjectName(QStringLiteral("characterInspectorEdit"));
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_character && m_actions.edit)
            m_actions.edit(*m_character);
    });
    column->addWidget(m_edit);
    column->addStretch(1);
}

void CharacterInspector::setCharacter(const StoryboardCharacter &character, const std::vector<StoryboardScene> &scenes,
    const std::vector<GenerationSourceOption> &sources, const QString &sourceID)
{
    // Stored first, because showPicture and showLook read m_character and return at once while it
    // is empty.
    m_character = character;
    const qint64 count = characterSceneCount(character, scenes);
    m_header->setTexts(text("CHARACTER"), character.name, characterSceneCountText(count));
    showPicture();
    // The full copy is dropped for another character only. A refresh of the same one keeps its
    // long look on show while the new read runs.
    if (m_full && m_full->id != character.id)
        m_full.reset();
    showLook();
    if (needsFullCharacter(character) && m_actions.loadFull) {
        m_fullLoad.start(character.id,
            [self = QPointer<CharacterInspector>(this), load = m_actions.loadFull, character](
                CancellationToken token) -> QCoro::Task<> {
                StoryboardCharacter full = co_await load(character);
                // While the read was awaited the inspector may have been destroyed or moved on to
                // another character. The pointer is tested before its members are touched, and the
                // id comparison discards an answer for a character no longer shown.
                if (!self || token.isCancelled() || !self->m_character || self->m_character->id != full.id)
                    co_return;
                self->m_full = std::move(full);
                self->showLook();
            });
    }
    m_voice->setText(characterVoiceText(character));
    m_appears->setText(characterAppearsText(count));
    // The same trimmed test as in characterVoiceText, so "Choose" appears exactly when the fact
    // reads "No voice".
    m_chooseVoice->setVisible(character.voiceID.trimmed().isEmpty());
    m_angles->setText(character.angles.empty() ? text("No angles yet") : QString::number(character.angles.size()));
    m_addAngles->setVisible(character.angles.empty());
    // The draw panel is the character's own; the same character keeps its panel (and its asked price).
    if (!m_model)
        return;
    if (m_drawFor != character.id) {
        // Deleting the old panel also takes it out of m_drawSlot; for the first character the
        // pointer is null and the delete does nothing.
        delete m_draw;
        m_draw = new CharacterDrawPanel(*m_model, character, sources, sourceID, this);
        connect(m_draw, &CharacterDrawPanel::sourceChosen, this, [this](const QString &chosen) {
            if (m_actions.chooseSource)
                m_actions.chooseSource(chosen);
        });
        m_drawSlot->addWidget(m_draw);
        m_drawFor = character.id;
    } else {
        // A kept panel receives the character and the source id; the list of sources is handed
        // over only when a panel is made.
        m_draw->setCharacter(character);
        m_draw->setSourceID(sourceID);
    }
}

void CharacterInspector::setNeighbours(const std::vector<StoryboardCharacter> &characters)
{
    m_characters = characters;
    // With no character set nothing matches, the search ends at end() and the pager is hidden.
    const auto at = std::find_if(m_characters.begin(), m_characters.end(),
        [this](const StoryboardCharacter &each) { return m_character && each.id == m_character->id; });
    m_pager->setVisible(at != m_characters.end() && m_characters.size() >= 2);
    // The position counts from zero: the third of five characters passes 2 and 5.
    if (at != m_characters.end())
        m_pager->setPosition(at - m_characters.begin(), qsizetype(m_characters.size()));
}

void CharacterInspector::setView(int view)
{
    // Does not call chooseView, so an owner can set the view without getting its own change
    // reported back.
    m_view = heldCharacterView(view);
    showPicture();
}

void CharacterInspector::showPicture()
{
    if (!m_character)
        return;
    // The segments are rebuilt on each call because their check marks depend on this character's
    // pictures. The value is set after them so that it refers to the new list.
    const std::vector<CharacterPictureChoice> pictures = characterPictures(*m_character);
    std::vector<SheetSegmentedPicker::Segment> segments;
    for (size_t index = 0; index < pictures.size(); ++index) {
        // A check mark tells which of the pictures exist.
        const QString label = text(pictures[index].label) + (pictures[index].url ? QStringLiteral(" \u2713") : QString());
        segments.push_back({QString::number(index), label});
    }
    m_viewPicker->setSegments(segments);
    m_viewPicker->setValue(QString::number(m_view));
    const CharacterPictureChoice &chosen = pictures[size_t(m_view)];
    m_picture->setPicture(chosen.url,
        mcp::fillFormat(text("%@: not drawn yet. Open the character to draw it; the price is shown first."),
            {text(chosen.label)}));
}

void CharacterInspector::showLook()
{
    if (!m_character)
        return;
    // The full copy counts only while its id is that of the shown character; otherwise the list's
    // copy supplies the text.
    m_look->setText(m_full && m_full->id == m_character->id ? m_full->appearanceSummary() : m_character->appearanceSummary());
}

} // namespace tessary
