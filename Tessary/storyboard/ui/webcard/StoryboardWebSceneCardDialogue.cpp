/*
 * Shows a scene's dialogue on the card and swaps it for an inline editor while the card edits.
 * buildDialogue creates the lasting widgets, and refreshDialogue needs them in place before it can
 * run. The editing flag in the card state decides which side shows: the pencil sets it, one of the
 * editor's callbacks clears it, and the refresh creates or discards the editor to match. The line
 * rows are rebuilt only when a signature of their content changes, so an ordinary refresh leaves
 * them alone.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCardParts.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

using webscenecard::atOpacity;
using webscenecard::discard;
using webscenecard::discardRow;
using webscenecard::symbolButton;

void StoryboardWebSceneCard::buildDialogue(QVBoxLayout *column)
{
    // The dialogue: "DIALOGUE", the voice-hints and ASMR switches and the pencil over the lines.
    m_dialogue = new QWidget(this);
    m_dialogue->setObjectName(QStringLiteral("webSceneCard.dialogue"));
    auto *dialogue = new QVBoxLayout(m_dialogue);
    dialogue->setContentsMargins(0, 0, 0, 0);
    dialogue->setSpacing(6);
    auto *dialogueHeader = new QHBoxLayout;
    dialogueHeader->setSpacing(6);
    auto *heading = new QLabel(m_dialogue);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setFont(uiFont(10, QFont::Black));
    dialogueHeader->addWidget(heading);
    dialogueHeader->addStretch(1);
    m_voiceHints = new WebCardCapsule(10.5, QMargins(8, 3, 8, 3), m_dialogue);
    m_voiceHints->setObjectName(QStringLiteral("webSceneCard.voiceHints"));
    m_asmr = new WebCardCapsule(10.5, QMargins(8, 3, 8, 3), m_dialogue);
    m_asmr->setObjectName(QStringLiteral("webSceneCard.asmr"));
    m_asmr->setText(QStringLiteral("\U0001F3A7 ASMR"));
    dialogueHeader->addWidget(m_voiceHints);
    dialogueHeader->addWidget(m_asmr);
    // The click hands the present value to the state and leaves the chip as it is; the chip's
    // colours are set from the scene in refreshDialogue.
    connect(m_voiceHints, &QAbstractButton::clicked, this, [this] {
        (void)m_state->toggleSceneFlag(QStringLiteral("voice_hints"), m_state->scene().voiceHints);
    });
    connect(m_asmr, &QAbstractButton::clicked, this, [this] {
        (void)m_state->toggleSceneFlag(QStringLiteral("asmr"), m_state->scene().asmr);
    });
    auto *pencil = symbolButton(QStringLiteral("pencil"), m_dialogue);
    pencil->setObjectName(QStringLiteral("webSceneCard.edit"));
    pencil->setIconSize(QSize(11, 11));
    connect(pencil, &QAbstractButton::clicked, this, [this] { m_state->setEditing(true); });
    m_pencil = pencil;
    dialogueHeader->addWidget(m_pencil);
    dialogue->addLayout(dialogueHeader);
    m_linesScroll = makeVerticalScrollArea(m_dialogue);
    // The lines sit on the card itself: no ground of the scroll area's own.
    m_linesScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *lines = new QWidget(m_linesScroll);
    m_lines = new QVBoxLayout(lines);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(4);
    m_linesScroll->setWidget(lines);
    dialogue->addWidget(m_linesScroll);
    // Takes the place of the scroll area when the scene has no lines; refreshDialogue shows one of
    // the two.
    m_noLines = new QLabel(m_dialogue);
    m_noLines->setFont(uiFont(12));
    dialogue->addWidget(m_noLines);
    column->addWidget(m_dialogue);
    // Stays empty until editing begins. It sits beside m_dialogue in the column, not inside it, so
    // hiding the dialogue does not hide the editor.
    m_editorBox = new QVBoxLayout;
    m_editorBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_editorBox);
}

void StoryboardWebSceneCard::refreshDialogue()
{
    const WebSceneCardState &state = *m_state;
    const StoryboardScene &scene = state.scene();
    const bool editing = state.editing();
    m_dialogue->setVisible(!editing);
    // The editor lives while the card edits; a reload does not replace it (what was typed stays).
    if (editing && !m_editor) {
        // The editor's callbacks hold a QPointer and not the bare state: it reads null once the
        // state is destroyed, and a late save or close then does nothing.
        const QPointer<WebSceneCardState> held(m_state);
        m_editor = new StoryboardScriptSceneEditor(scene,
            webCardSpeakers(state.services().characters ? state.services().characters() : std::vector<StoryboardCharacter>{}),
            state.inputs().project.outputMode == QLatin1String("first_last_frame"), state.durations(),
            [held](JSONValue::Object patch) -> QCoro::Task<> {
                if (held)
                    co_await held->saveSceneEdits(std::move(patch));
            },
            [held] {
                if (held)
                    held->setEditing(false);
            },
            this);
        m_editor->setObjectName(QStringLiteral("webSceneCard.editor"));
        m_editorBox->addWidget(m_editor);
    } else if (!editing && m_editor) {
        // The pointer is cleared along with the editor, since a null m_editor is what lets the
        // next edit build a new one from the scene as it then stands.
        discard(m_editor);
        m_editor = nullptr;
    }
    // The dialogue widgets are hidden while editing, so their update waits for the first refresh
    // after the editor closes.
    if (editing)
        return;

    const bool idle = !state.busy().has_value();
    const ColorScheme colours = colorSchemeOf(this);
    // A chip that is on gets its own colour as text over a 14 % tint of it; one that is off gets
    // the secondary colour over white at 13 of 255, about 5 %. Both are disabled while the state
    // is busy.
    const auto flag = [&](WebCardCapsule *chip, bool on, const QColor &colour) {
        chip->setFill(on ? atOpacity(colour, 0.14) : QColor(255, 255, 255, 13));
        chip->setTextColor(on ? colour : secondaryColor(colours));
        chip->setEnabled(idle);
    };
    m_voiceHints->setVisible(state.showsVoiceHints());
    flag(m_voiceHints, scene.voiceHints, StoryboardPalette::blue());
    flag(m_asmr, scene.asmr, StoryboardPalette::violet());
    // A scene sent only in part cannot be edited from the card.
    m_pencil->setEnabled(!scene.imagePromptPartial && !scene.videoPromptPartial);
    // Found by the object name given in buildDialogue. The two names must stay the same, as
    // findChild returns null when nothing matches.
    setTextColor(m_dialogue->findChild<QLabel *>(QStringLiteral("heading")), secondaryColor(colours));
    setTextColor(m_noLines, tertiaryColor(colours));

    QStringList made;
    for (const StoryboardDialogueLine &line : scene.dialogue)
        made << line.speaker << line.text;
    // The separator keeps neighbouring fields apart: speaker "ab" with text "c" and speaker "a"
    // with text "bc" would otherwise join to the same string. The colour scheme is part of it, so
    // a change of scheme rebuilds the rows too.
    const QString signature = made.join(QChar(0x1F)) + QString::number(int(colours));
    m_linesScroll->setVisible(!scene.dialogue.empty());
    m_noLines->setVisible(scene.dialogue.empty());
    // Rows that would come out the same are kept. Visibility is set above this test because it
    // must be right even when nothing is rebuilt.
    if (signature == m_linesMade)
        return;
    m_linesMade = signature;
    discardRow(m_lines);
    // These labels belong to the rows just discarded, so the list is emptied before new ones are
    // added.
    m_lineRows.clear();
    for (const StoryboardDialogueLine &line : scene.dialogue) {
        const bool narrator = isNarratorLine(line);
        auto *row = new QWidget(m_lines->parentWidget());
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *mark = new QLabel(row);
        mark->setPixmap(symbolIcon(narrator ? QStringLiteral("mic.fill") : QStringLiteral("person.fill"),
            narrator ? QColor(106, 159, 181) : QColor(230, 162, 60)).pixmap(10, 10));
        layout->addWidget(mark, 0, Qt::AlignTop);
        auto *words = new QLabel(row);
        words->setFont(uiFont(12));
        words->setWordWrap(true);
        words->setTextFormat(Qt::RichText);
        // The label reads rich text, so speaker and line are escaped: a line "a < b" goes in as "a
        // &lt; b" and shows as written. Only the bold tags added here act as markup.
        words->setText(QStringLiteral("<b>") + (narrator ? text("Narrator") : line.speaker).toHtmlEscaped()
            + QStringLiteral("</b>") + text(": ").toHtmlEscaped() + line.text.toHtmlEscaped());
        words->setTextInteractionFlags(Qt::NoTextInteraction);
        words->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(words, 1);
        m_lines->addWidget(row);
        // Shown now, not later, so that the height below counts it.
        row->show();
        m_lineRows << words;
    }
    // As tall as the lines, up to 120 px; more lines scroll inside.
    m_lines->parentWidget()->setFixedWidth(kWidth - 2 * kInset - 14);
    // Lines that need 80 px give an area 80 px high; lines that need 300 px give 120 px and
    // scroll.
    m_linesScroll->setFixedHeight(std::min(120, m_lines->parentWidget()->sizeHint().height()));
}

} // namespace tessary
