/*
 * Draws the prompt section of a scene card: a header that folds it, one box for each prompt field,
 * and menus that choose the frame and video engines. Control always comes back to refreshPrompts,
 * which composes a string from what should be shown and rebuilds the rows only when that string
 * differs from m_promptsMade. Opening, cancelling and saving an edit change m_editingPrompt, clear
 * m_promptsMade to force a rebuild, then refresh. The text being typed lives in m_promptDraft,
 * outside the widgets, so it survives a rebuild. buildPrompts has to run first, since
 * refreshPrompts uses the header and the layout it creates.
 */
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/ui/SentTextField.h"

#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCardParts.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

using webscenecard::symbolButton;

// Creates only the fixed frame: the header and an empty layout for the fields. The chevron, the
// colours and the rows come from refreshPrompts, so the section is incomplete until the first
// refresh.
void StoryboardWebSceneCard::buildPrompts(QVBoxLayout *column)
{
    // The prompts: a header that folds them, then the fields.
    auto *promptsHeader = new QToolButton(this);
    promptsHeader->setObjectName(QStringLiteral("webSceneCard.prompts"));
    promptsHeader->setAutoRaise(true);
    promptsHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left direction puts the icon after the text, because ToolButtonTextBesideIcon
    // otherwise places it before.
    promptsHeader->setLayoutDirection(Qt::RightToLeft);
    promptsHeader->setIconSize(QSize(9, 9));
    promptsHeader->setFont(uiFont(11, QFont::Bold));
    promptsHeader->setCursor(Qt::PointingHandCursor);
    m_promptsHeader = promptsHeader;
    connect(m_promptsHeader, &QAbstractButton::clicked, this, [this] {
        m_promptsOpen = !m_promptsOpen;
        refreshPrompts();
    });
    // At the card's left edge: the button's own right-to-left direction (its chevron after the text) must not turn
    // its place in the column around.
    column->addWidget(m_promptsHeader, 0, Qt::AlignAbsolute | Qt::AlignLeft);
    // Made without a parent; addLayout below hands its ownership to the column.
    m_promptFields = new QVBoxLayout;
    m_promptFields->setContentsMargins(0, 0, 0, 0);
    m_promptFields->setSpacing(10);
    column->addLayout(m_promptFields);
}

// The field being edited shows an editor instead of a text label, so m_promptTexts has no entry
// for it and its key is added at the end. With image_prompt read-only and video_prompt open, the
// result is image_prompt, then video_prompt.
QStringList StoryboardWebSceneCard::promptKeys() const
{
    QStringList keys;
    for (const auto &[key, label] : m_promptTexts)
        keys.append(key);
    if (m_editingPrompt && !keys.contains(*m_editingPrompt))
        keys.append(*m_editingPrompt);
    return keys;
}

// Null when no menu is drawn for the key, as when the fields are folded away. The pointer is good
// only until the next rebuild, which replaces the menus.
PopoverMenu *StoryboardWebSceneCard::engineChip(const QString &key) const
{
    const auto found = m_engineChips.find(key);
    return found == m_engineChips.end() ? nullptr : found->second;
}

// Null for the field being edited too, since its row is built without a pencil.
QAbstractButton *StoryboardWebSceneCard::promptPencil(const QString &key) const
{
    const auto found = m_promptPencils.find(key);
    return found == m_promptPencils.end() ? nullptr : found->second;
}

// Null while the field is being edited. The label may hold the placeholder rather than the prompt,
// when the prompt is empty.
QLabel *StoryboardWebSceneCard::promptText(const QString &key) const
{
    const auto found = m_promptTexts.find(key);
    return found == m_promptTexts.end() ? nullptr : found->second;
}

// Reads the fields from the scene again, so the draft starts from the current text and not from
// what was last drawn. An unknown key or a partially loaded field changes nothing: editing a
// partial text could save it over the full one.
void StoryboardWebSceneCard::beginPromptEdit(const QString &key)
{
    for (const WebPromptField &field : webPromptFields(m_state->scene(), m_state->inputs().project.outputMode)) {
        if (field.key != key || field.partial)
            continue;
        // Another field's unsaved text goes.
        m_editingPrompt = key;
        m_promptDraft = field.text;
        // The draft is not part of the compared string. Without this, starting again on the field
        // already open would leave the old text in the editor.
        m_promptsMade.clear();
        refreshPrompts();
        // The refresh drops the edit if the fields are not shown, and then there is no editor to
        // focus.
        if (m_promptEditor)
            m_promptEditor->setFocus();
        return;
    }
}

// The guards repeat those of the Save button, whose enabled state is only as fresh as the last
// refresh or keystroke.
void StoryboardWebSceneCard::savePrompt()
{
    // A prompt over the program's limit is never sent: the count under it says why.
    if (!m_editingPrompt || m_state->busy() || !SentTextLimit::of(m_promptDraft).holds())
        return;
    const QString key = *m_editingPrompt;
    const QPointer<StoryboardWebSceneCard> self(this);
    // The lambda captures nothing on purpose: a coroutine's captures live in the closure, which is
    // gone after this statement, while its parameters are copied into the coroutine's own frame.
    // The QPointer turns null if the card is destroyed during the wait, so it is tested before the
    // card is touched again. Key and text are copies, so later typing does not alter what was
    // sent.
    [](QPointer<StoryboardWebSceneCard> self, QString key, QString text) -> QCoro::Task<> {
        const bool saved = co_await self->m_state->savePrompt(key, std::move(text));
        // A success closes whichever editor is open by then; a failure keeps the draft for another try.
        if (self && saved) {
            self->m_editingPrompt.reset();
            self->m_promptsMade.clear();
            self->refreshPrompts();
        }
    }(self, key, m_promptDraft);
}

void StoryboardWebSceneCard::refreshPrompts()
{
    const StoryboardScene &scene = m_state->scene();
    const ColorScheme scheme = colorSchemeOf(this);
    // The chevron follows the user's toggle alone, whereas whether fields are shown also depends
    // on the scene.
    m_promptsHeader->setIcon(symbolIcon(m_promptsOpen ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
        secondaryColor(scheme)));
    setTextColor(m_promptsHeader, secondaryColor(scheme));
    // A tool button draws its text in the button colour.
    QPalette headerPalette = m_promptsHeader->palette();
    headerPalette.setColor(QPalette::ButtonText, secondaryColor(scheme));
    m_promptsHeader->setPalette(headerPalette);
    // When nothing is shown the field list is empty, so the check below also ends an open edit.
    // The draft left behind is overwritten when the next edit begins.
    const bool shown = webPromptsShowFields(scene, m_promptsOpen);
    const std::vector<WebPromptField> fields
        = shown ? webPromptFields(scene, m_state->inputs().project.outputMode) : std::vector<WebPromptField>{};
    // An open editor whose field is gone closes.
    if (m_editingPrompt
        && std::none_of(fields.begin(), fields.end(), [&](const WebPromptField &field) { return field.key == *m_editingPrompt; }))
        m_editingPrompt.reset();
    // Everything that shapes the rows goes into this string. An unedited, locked image_prompt
    // reading "A fox", under a scheme of value 0, begins "-|0|image_prompt=A fox#". Anything new
    // that the rows display must be added here, or its changes will not appear. The draft and the
    // busy state stay out, so typing or starting work does not replace the editor under the
    // cursor.
    QString made = m_editingPrompt.value_or(QStringLiteral("-")) + QLatin1Char('|') + QString::number(int(scheme));
    for (const WebPromptField &field : fields)
        made += QLatin1Char('|') + field.key + QLatin1Char('=') + field.text + (field.partial ? QStringLiteral("*") : QString())
            + (field.locked ? QStringLiteral("#") : QString());
    const WebEngineChip frameChip = m_state->engineChip(false);
    const WebEngineChip videoChip = m_state->engineChip(true);
    // Engine labels and options count only while shown, so a change in them does not rebuild a
    // folded section.
    if (shown) {
        for (const WebEngineChip *chip : {&frameChip, &videoChip}) {
            made += QLatin1Char('|') + chip->label + (chip->overridden ? QStringLiteral("!") : QString());
            for (const auto &[value, label] : chip->options)
                made += QLatin1Char(',') + value + QLatin1Char('=') + label;
        }
    }
    if (made != m_promptsMade) {
        m_promptsMade = made;
        // Made again: taken out at once, deleted later (a click may still be on its way out of one of them).
        emptyLayout(m_promptFields);
        // These maps point at the widgets just taken out. Besides leaving stale pointers, old
        // entries would block the new ones, because emplace does not replace an existing key.
        m_promptPencils.clear();
        m_promptTexts.clear();
        m_engineChips.clear();
        const auto addChip = [this, scheme](const WebEngineChip &chip, bool video) {
            auto *label = new QLabel(chip.label);
            label->setObjectName(QStringLiteral("webSceneCard.engineLabel"));
            label->setFont(uiFont(10.5, QFont::DemiBold));
            label->setContentsMargins(8, 3, 8, 3);
            const QColor blue = StoryboardPalette::blue();
            // The dot in the object name is escaped because a style sheet would otherwise read it
            // as the start of a class selector. HexArgb keeps the alpha, which the plain colour
            // name drops.
            label->setStyleSheet(QStringLiteral("#webSceneCard\\.engineLabel { background: %1; border-radius: 9px; %2 }")
                                     .arg((chip.overridden ? withOpacity(blue, 0.12) : withOpacity(primaryColor(scheme), 0.05))
                                              .name(QColor::HexArgb))
                                     .arg(textColorRule(chip.overridden ? blue : secondaryColor(scheme))));
            // The chip is captured by value: the items are made when the menu asks for them, after
            // the locals of refreshPrompts are gone. Each action likewise holds its own copy of
            // key and value.
            auto *menu = new PopoverMenu([this, chip] {
                QList<PopoverMenuItem> items;
                PopoverMenuItem global;
                global.title = text("Use global setting");
                global.action = [this, key = chip.key] { (void)m_state->setEngineOverride(key, QString()); };
                items.append(std::move(global));
                bool first = true;
                for (const auto &[value, name] : chip.options) {
                    PopoverMenuItem item;
                    item.title = name;
                    // Only the first engine gets the divider, which sets the engines apart from
                    // the global choice.
                    item.divider = first;
                    first = false;
                    item.action = [this, key = chip.key, value = value] { (void)m_state->setEngineOverride(key, value); };
                    items.append(std::move(item));
                }
                return items;
            }, label, this);
            menu->setObjectName(QStringLiteral("webSceneCard.engine.") + chip.key);
            menu->setToolTip(video ? text("The video engine of this scene. Shoot again to apply.")
                                   : text("The frame engine of this scene. Draw again to apply."));
            menu->setAccessibleName((video ? text("Video engine: %@") : text("Frame engine: %@"))
                                        .replace(QStringLiteral("%@"), chip.label));
            m_promptFields->addWidget(menu, 0, Qt::AlignLeft);
            m_engineChips.emplace(chip.key, menu);
        };
        // The frame menu normally follows the image_prompt box. Without that field it goes first,
        // so a scene with only video_prompt shows frame menu, video box, video menu. The video
        // menu has no such fallback and appears only with its field.
        if (shown && std::none_of(fields.begin(), fields.end(), [](const WebPromptField &field) {
                return field.key == QLatin1String("image_prompt");
            }))
            addChip(frameChip, false);
        // Cleared before the loop, which sets them again only if a field is being edited;
        // otherwise the code below would reach for the removed button.
        m_promptEditor = nullptr;
        m_promptSave = nullptr;
        for (const WebPromptField &field : fields) {
            auto *box = new QWidget(this);
            box->setObjectName(QStringLiteral("webSceneCard.prompt.") + field.key);
            auto *stack = new QVBoxLayout(box);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(4);
            auto *head = new QHBoxLayout;
            head->setSpacing(6);
            auto *title = new QLabel(text(field.title.toUtf8().constData()), box);
            title->setFont(uiFont(10, QFont::Black));
            setTextColor(title, secondaryColor(scheme));
            head->addWidget(title);
            if (field.locked) {
                auto *lock = new QLabel(box);
                lock->setObjectName(QStringLiteral("webSceneCard.promptLock"));
                lock->setPixmap(symbolIcon(QStringLiteral("lock.fill"), secondaryColor(scheme)).pixmap(9, 9));
                lock->setToolTip(text("Locked: the agent will not rewrite it"));
                head->addWidget(lock);
            }
            head->addStretch(1);
            // An empty optional equals no key, so with no edit under way every field takes the
            // read-only form.
            const bool editing = m_editingPrompt == field.key;
            if (!editing) {
                auto *pencil = symbolButton(QStringLiteral("pencil"), box);
                pencil->setIconSize(QSize(11, 11));
                pencil->setEnabled(!field.partial);
                pencil->setToolTip(field.partial ? text("The prompt was only partially loaded. Open the scene to edit it.")
                                                 : text("Edit"));
                pencil->setAccessibleName(text("Edit %@").replace(QStringLiteral("%@"), title->text()));
                connect(pencil, &QAbstractButton::clicked, this, [this, key = field.key] { beginPromptEdit(key); });
                head->addWidget(pencil);
                m_promptPencils.emplace(field.key, pencil);
            }
            stack->addLayout(head);
            if (!editing) {
                auto *body = new QLabel(box);
                // Plain text keeps a prompt containing something like <b> from being rendered as
                // markup.
                body->setTextFormat(Qt::PlainText);
                body->setWordWrap(true);
                QFont italic = uiFont(12);
                italic.setItalic(true);
                body->setFont(italic);
                body->setText(field.text.isEmpty() ? text(field.placeholder.toUtf8().constData()) : field.text);
                // Room for two lines and 2 pixels more: a line spacing of 15 gives 32. Longer
                // prompts are cut off in view, though the label holds the full text.
                body->setMaximumHeight(QFontMetrics(italic).lineSpacing() * 2 + 2);
                body->setTextInteractionFlags(Qt::TextSelectableByMouse);
                setTextColor(body, field.text.isEmpty() ? tertiaryColor(scheme) : secondaryColor(scheme));
                stack->addWidget(body);
                m_promptTexts.emplace(field.key, body);
            } else {
                // Held to the program's limit of a prompt, with Create's count and sentence.
                auto *editor = new SentTextField(kMaxPromptLength, box);
                editor->setObjectName(QStringLiteral("webSceneCard.promptEditor"));
                editor->setFont(uiFont(12));
                editor->setMinimumHeight(70);
                editor->setMaximumHeight(140);
                // Filled before textChanged is connected, so restoring the draft does not run the
                // handler.
                editor->setPlainText(m_promptDraft);
                stack->addWidget(editor);
                auto *count = new SentTextCount(editor, kMaxPromptLength,
                    [this](const QString &english) { return text(english.toUtf8().constData()); },
                    QStringLiteral("The prompt is too long: %1 of %2 characters."), box);
                stack->addWidget(count);
                connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
                    m_promptDraft = editor->toPlainText();
                    if (m_promptSave)
                        m_promptSave->setEnabled(!m_state->busy() && SentTextLimit::of(m_promptDraft).holds());
                });
                auto *buttons = new QHBoxLayout;
                buttons->addStretch(1);
                auto *cancel = new TessaryButton(ButtonKind::secondary, text("Cancel"), box);
                connect(cancel, &QAbstractButton::clicked, this, [this] {
                    m_editingPrompt.reset();
                    m_promptsMade.clear();
                    refreshPrompts();
                });
                auto *save = new TessaryButton(ButtonKind::primary, text("Save"), box);
                save->setObjectName(QStringLiteral("webSceneCard.promptSave"));
                connect(save, &QAbstractButton::clicked, this, &StoryboardWebSceneCard::savePrompt);
                buttons->addWidget(cancel);
                buttons->addWidget(save);
                stack->addLayout(buttons);
                m_promptEditor = editor;
                m_promptSave = save;
            }
            m_promptFields->addWidget(box);
            if (field.key == QLatin1String("image_prompt"))
                addChip(frameChip, false);
            else if (field.key == QLatin1String("video_prompt"))
                addChip(videoChip, true);
        }
    }
    // Nothing saves while any work of the card runs.
    if (m_promptSave)
        m_promptSave->setEnabled(!m_state->busy() && SentTextLimit::of(m_promptDraft).holds());
    // Runs on every refresh, outside the rebuild, so a change in the busy state reaches widgets
    // that were kept. A menu without options stays disabled even when idle.
    for (const auto &[key, chip] : m_engineChips) {
        const WebEngineChip &values = key == QLatin1String("video_provider") ? videoChip : frameChip;
        chip->setEnabled(!values.options.empty() && !m_state->busy());
    }
}

} // namespace tessary
