/*
 * Draws the form for editing one scene and keeps it in step with a ScriptSceneEditorModel, which
 * holds the values, reads the scene and saves it. Input travels in a loop: a button, picker or
 * text field calls the model, the model signals changed, and redraw() copies the values back into
 * the widgets. Dialogue rows and cast chips are made again when the ids or names behind them
 * differ, so ordinary typing leaves the focused field in place. The instruction for the paid
 * rewrite stays outside that loop: it lives in its line edit and goes into the button that
 * replaceRewrite() makes. build() runs once, after the model exists and before the first redraw().
 */
#include "Tessary/storyboard/ui/script/ScriptSceneEditor.h"

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/ui/SentTextField.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/storyboard/ui/script/ScriptSceneCardLook.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditorModel.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

using script_scene_card::localText;
using script_scene_card::scheme;

// Asks for the scheme at the time of the call, so redraw() can set it again on the error texts
// with the colour that fits by then.
QColor errorColour()
{
    return namedColor(NamedColor::appCoral, scheme());
}

// Replaces the alpha instead of multiplying it: a colour at 0.5 passed with 0.07 comes back at
// 0.07. The colour is taken by value, so the caller's own is untouched.
QColor faint(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // QLabel guesses the format by default and would render a name or a service text holding tags
    // as rich text; this shows such characters literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A section: its title (10 px semibold, spaced out, secondary) over its content, 6 px apart.
QVBoxLayout *section(const char *title, QWidget *parent, QVBoxLayout *into)
{
    // The column is already placed in `into` when it is returned, so callers add the section's
    // content to the returned layout and must not add the layout itself a second time.
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    QFont font = uiFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    auto *heading = plainLabel(localText(title), font, parent);
    setTextColor(heading, secondaryColor(scheme()));
    column->addWidget(heading);
    into->addLayout(column);
    return column;
}

// A capsule of the primary colour at 7 % behind its content.
class Capsule final : public RoundedFill {
public:
    // The fill is passed as a function, not as a colour, so the scheme is looked up when the
    // function runs and not when the capsule is made.
    explicit Capsule(QWidget *parent)
        : RoundedFill([] { return faint(primaryColor(scheme()), 0.07f); }, RoundedFill::kCapsule, parent)
    {
    }
};

// The round picture of a character in a chip: its initial on a tint of the accent.
class InitialAvatar final : public QWidget {
public:
    InitialAvatar(QString name, QWidget *parent)
        : QWidget(parent)
        , m_name(std::move(name))
    {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the circle gets no outline. The pen has to be set again before the text,
        // because drawText() paints with the pen and not with the brush.
        painter.setPen(Qt::NoPen);
        painter.setBrush(faint(namedColor(NamedColor::appAccent, scheme()), 0.35f));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(primaryColor(scheme()));
        painter.setFont(uiFont(11, QFont::DemiBold));
        // "anna" gives "A"; an empty name gives an empty string, and the circle is drawn alone.
        painter.drawText(rect(), Qt::AlignCenter, m_name.left(1).toUpper());
    }

private:
    QString m_name;
};

QToolButton *plainButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A text field of a line that grows from one to four lines.
void fitLineEditor(QPlainTextEdit *editor)
{
    // A plain text edit's document reports its height in lines, not pixels, hence the
    // multiplication. With a line spacing of 15, one line gives 15 + 12 = 27 px, and six lines are
    // clamped to four, 4 * 15 + 12 = 72 px, the rest being scrolled. The lower bound keeps an
    // empty field one line high.
    const int lineHeight = editor->fontMetrics().lineSpacing();
    const int lines = std::clamp(int(editor->document()->size().height()), 1, 4);
    editor->setFixedHeight(lines * lineHeight + 12);
}

} // namespace

// Makes the services from the model and delegates. The id is copied into the call, not moved: the
// order in which arguments are initialised is not fixed, and a move could empty it before of()
// reads it.
ScriptSceneEditor::ScriptSceneEditor(AppModel &model, StoryboardScene scene, QString storyboardID,
    std::function<void(bool)> dirty, std::function<void()> close, QWidget *parent)
    : ScriptSceneEditor(model, ScriptSceneEditorServices::of(model, storyboardID), std::move(scene), storyboardID,
          std::move(dirty), std::move(close), parent)
{
}

// The state object is a child of this widget, so Qt deletes it with the editor. It has to exist
// before build(), which connects buttons straight to its slots.
ScriptSceneEditor::ScriptSceneEditor(AppModel &model, ScriptSceneEditorServices services, StoryboardScene scene,
    QString storyboardID, std::function<void(bool)> dirty, std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_app(&model)
    , m_state(new ScriptSceneEditorModel(std::move(services), std::move(scene), std::move(storyboardID), this))
    , m_dirty(std::move(dirty))
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("scriptSceneEditor"));
    build();
    connect(m_state, &ScriptSceneEditorModel::changed, this, &ScriptSceneEditor::redraw);
    connect(m_state, &ScriptSceneEditorModel::dirtyChanged, this, [this](bool dirty) {
        // Calling an empty std::function throws, so both callbacks are tested before use and a
        // caller may leave either out.
        if (m_dirty)
            m_dirty(dirty);
    });
    connect(m_state, &ScriptSceneEditorModel::saved, this, [this] {
        // After a save the opener first hears that nothing is left to save, then is asked to
        // close. Closing comes last because the opener may remove this editor in response, so
        // nothing here may touch members after it.
        if (m_dirty)
            m_dirty(false);
        if (m_close)
            m_close();
    });
    // The task holds a QPointer to the state object and not `this`: if the editor is gone when the
    // task begins, the pointer is null and nothing is read.
    const QPointer<ScriptSceneEditorModel> state(m_state);
    m_read.start([state](CancellationToken) -> QCoro::Task<> {
        if (state)
            co_await state->loadScene();
    });
    // Gives the widgets their first state. Until the scene is loaded that is the reading label, or
    // the request to sign in, with the body hidden.
    redraw();
}

// Members are destroyed before the base class deletes the child widgets, so both task slots go
// while the state object still exists.
ScriptSceneEditor::~ScriptSceneEditor() = default;

void ScriptSceneEditor::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    m_reading = plainLabel(QString(), uiFont(11.5), this);
    m_reading->setObjectName(QStringLiteral("scriptSceneReading"));
    m_reading->setWordWrap(true);
    outer->addWidget(m_reading);

    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    outer->addWidget(m_body);

    // Length: "Length", then − n s + in a capsule.
    auto *lengthRow = new QHBoxLayout;
    lengthRow->setSpacing(10);
    auto *lengthTitle = plainLabel(localText("Length"), uiFont(11), m_body);
    setTextColor(lengthTitle, secondaryColor(scheme()));
    lengthRow->addWidget(lengthTitle);
    auto *capsule = new Capsule(m_body);
    auto *capsuleRow = new QHBoxLayout(capsule);
    capsuleRow->setContentsMargins(3, 0, 3, 0);
    capsuleRow->setSpacing(2);
    m_less = plainButton(capsule);
    m_less->setObjectName(QStringLiteral("scriptSceneLess"));
    m_less->setText(QStringLiteral("−"));
    m_less->setFixedSize(24, 24);
    m_less->setAccessibleName(localText("Less"));
    // The button changes no label itself: the model takes the step, and its changed signal brings
    // the new number back through redraw().
    connect(m_less, &QToolButton::clicked, m_state, &ScriptSceneEditorModel::lessLength);
    m_length = plainLabel(QString(), monospaceFont(12.5, QFont::DemiBold), capsule);
    m_length->setObjectName(QStringLiteral("scriptSceneLength"));
    // A fixed minimum keeps the − and + buttons from shifting when the number goes from one digit
    // to two, as from 9 to 10.
    m_length->setMinimumWidth(44);
    m_length->setAlignment(Qt::AlignCenter);
    m_more = plainButton(capsule);
    m_more->setObjectName(QStringLiteral("scriptSceneMore"));
    m_more->setIcon(symbolIcon(QStringLiteral("plus")));
    m_more->setFixedSize(24, 24);
    m_more->setAccessibleName(localText("More"));
    connect(m_more, &QToolButton::clicked, m_state, &ScriptSceneEditorModel::moreLength);
    capsuleRow->addWidget(m_less);
    capsuleRow->addWidget(m_length);
    capsuleRow->addWidget(m_more);
    lengthRow->addWidget(capsule);
    lengthRow->addStretch(1);
    column->addLayout(lengthRow);

    // The prompt: an editor while it came whole, else the text and why it stays as it is.
    QVBoxLayout *prompt = section("SCENE PROMPT", m_body, column);
    // Held to the program's limit of a prompt, with Create's count and sentence: Save waits while it is over.
    auto *promptEditor = new SentTextField(kMaxPromptLength, m_body);
    m_promptEditor = promptEditor;
    m_promptEditor->setObjectName(QStringLiteral("scriptScenePrompt"));
    m_promptEditor->setAccessibleName(localText("Scene prompt"));
    m_promptEditor->setFont(uiFont(12.5));
    m_promptEditor->setMinimumHeight(120);
    m_promptEditor->setMaximumHeight(260);
    // Typing comes back here as a redraw(), which finds the field's text equal to the model's and
    // leaves it alone; that comparison ends the loop.
    connect(m_promptEditor, &QPlainTextEdit::textChanged, this, [this] {
        m_state->setPrompt(m_promptEditor->toPlainText());
    });
    prompt->addWidget(m_promptEditor);
    // The count needs the field as a SentTextField, hence the local pointer beside the member,
    // which has the base type. In the translation callback the UTF-8 bytes are a temporary that
    // lives until localText() returns, long enough because localText() makes its own string of
    // them.
    m_promptCount = new SentTextCount(promptEditor, kMaxPromptLength,
        [](const QString &english) { return localText(english.toUtf8().constData()); },
        QStringLiteral("The prompt is too long: %1 of %2 characters."), m_body);
    prompt->addWidget(m_promptCount);
    m_promptText = plainLabel(QString(), uiFont(12.5), m_body);
    m_promptText->setObjectName(QStringLiteral("scriptScenePromptText"));
    m_promptText->setWordWrap(true);
    m_promptText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prompt->addWidget(m_promptText);
    m_promptNotice = plainLabel(QString(), uiFont(10.5), m_body);
    m_promptNotice->setObjectName(QStringLiteral("scriptScenePromptNotice"));
    m_promptNotice->setWordWrap(true);
    m_promptNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prompt->addWidget(m_promptNotice);

    // The lines, one row each, then "Add a line".
    QVBoxLayout *lines = section("LINES", m_body, column);
    // Rows get a layout of their own, so rebuildLines() can empty it from index 0 without reaching
    // the section's title or the button that adds a line.
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(6);
    lines->addLayout(m_lines);
    m_addLine = plainButton(m_body);
    m_addLine->setObjectName(QStringLiteral("scriptSceneAddLine"));
    m_addLine->setText(localText("Add a line"));
    m_addLine->setIcon(symbolIcon(QStringLiteral("plus")));
    m_addLine->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addLine->setFont(uiFont(11.5));
    connect(m_addLine, &QToolButton::clicked, m_state, &ScriptSceneEditorModel::addLine);
    lines->addWidget(m_addLine, 0, Qt::AlignLeft);

    // The characters in frame as chips, then the menu that adds one.
    QVBoxLayout *cast = section("IN FRAME", m_body, column);
    m_castRow = new QWidget(m_body);
    m_cast = new FlowLayout(7, FlowLineAlignment::centre, m_castRow);
    m_cast->setContentsMargins(0, 0, 0, 0);
    cast->addWidget(m_castRow);
    m_addCharacter = plainButton(m_castRow);
    m_addCharacter->setObjectName(QStringLiteral("scriptSceneAddCharacter"));
    m_addCharacter->setText(localText("Add character"));
    m_addCharacter->setIcon(symbolIcon(QStringLiteral("plus")));
    m_addCharacter->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addCharacter->setFont(uiFont(11));
    m_addCharacter->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the menu is made a child of the button. It starts
    // empty and is filled by redraw().
    m_addCharacter->setMenu(new QMenu(m_addCharacter));

    m_saveError = plainLabel(QString(), uiFont(11), m_body);
    m_saveError->setObjectName(QStringLiteral("scriptSceneSaveError"));
    m_saveError->setWordWrap(true);
    m_saveError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_saveError);

    // Save, Cancel and the spinner of a save under way.
    auto *saveRow = new QHBoxLayout;
    saveRow->setSpacing(8);
    m_save = new TessaryButton(ButtonKind::primary, localText("Save"), m_body);
    m_save->setObjectName(QStringLiteral("scriptSceneSave"));
    m_save->setToolTip(localText("Free. Writes only what you changed (Ctrl+Return)."));
    connect(m_save, &QPushButton::clicked, this, &ScriptSceneEditor::pressSave);
    m_cancel = new TessaryButton(ButtonKind::secondary, localText("Cancel"), m_body);
    m_cancel->setObjectName(QStringLiteral("scriptSceneCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    m_saving = new SpinnerView([] { return secondaryColor(scheme()); }, 1, m_body);
    m_saving->setFixedSize(16, 16);
    saveRow->addWidget(m_save);
    saveRow->addWidget(m_cancel);
    saveRow->addWidget(m_saving);
    saveRow->addStretch(1);
    column->addLayout(saveRow);
    // Key_Return is the main key, not Enter on the number pad. The context lets the shortcut work
    // while focus is in a child such as the prompt, yet leaves the key alone when focus is
    // elsewhere in the window.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &ScriptSceneEditor::pressSave);

    // The rewrite by the agent: an instruction, and its priced button once it holds more than blanks.
    m_rewriteColumn = new QVBoxLayout;
    m_rewriteColumn->setSpacing(6);
    m_instruction = new QLineEdit(m_body);
    m_instruction->setObjectName(QStringLiteral("scriptSceneInstruction"));
    m_instruction->setPlaceholderText(localText("What to change? e.g. \"closer, add a clap of thunder\""));
    m_instruction->setAccessibleName(localText("What to change?"));
    // The instruction is not passed to the model, so typing one neither enables Save nor marks the
    // scene as changed.
    connect(m_instruction, &QLineEdit::textChanged, this, &ScriptSceneEditor::replaceRewrite);
    m_rewriteColumn->addWidget(m_instruction);
    column->addLayout(m_rewriteColumn);
}

void ScriptSceneEditor::replaceRewrite()
{
    // Every edit of the instruction starts the rewrite over: a new button, its own quote and confirmation.
    if (m_rewrite) {
        // The old quote's confirmation goes with it.
        if (QMessageBox *dialog = m_rewrite->confirmationDialog())
            dialog->reject();
        // Deletion waits for the event loop, so the old button is hidden now, or it would stay
        // visible beside its successor. The pointer is cleared by hand because a QPointer turns
        // null only once the object is really destroyed.
        m_rewrite->hide();
        m_rewrite->deleteLater();
        m_rewrite = nullptr;
    }
    // "  closer " is sent as "closer", and a field holding blanks alone ends here with the old
    // button gone and no new one.
    const QString instruction = m_instruction->text().trimmed();
    if (instruction.isEmpty() || !m_app)
        return;
    // Position and uid are read at this moment and fixed in the setup; the button made from them
    // does not follow a later change of the scene here.
    const StoryboardScene &scene = m_state->scene();
    PaidProductionButton::Setup setup;
    setup.title = localText("Rewrite with the agent");
    setup.symbol = QStringLiteral("wand.and.stars");
    setup.action = QStringLiteral("rewrite_scene");
    setup.parameters = JSONValue::Object{{QStringLiteral("scene_index"), JSONValue(double(scene.position))},
        {QStringLiteral("instruction"), JSONValue(instruction)}};
    // The uid keeps the targets of different scenes apart: a scene with uid "a1" gets
    // "rewrite.a1".
    setup.target = QStringLiteral("rewrite.") + scene.uid;
    setup.storyboardID = m_state->storyboardID();
    setup.explanation = localText("The agent rewrites this scene by your instruction.");
    setup.priceOnButton = false;
    m_rewrite = new PaidProductionButton(*m_app, std::move(setup), m_body);
    m_rewrite->setObjectName(QStringLiteral("scriptSceneRewrite"));
    m_rewriteColumn->addWidget(m_rewrite, 0, Qt::AlignLeft);
}

// Copies the model's state into the widgets. It runs on each changed signal, so it must stay cheap
// to repeat and must not send edits back to the model.
void ScriptSceneEditor::redraw()
{
    const ScriptSceneEditorModel &state = *m_state;
    const ScriptSceneValues &values = state.values();
    const bool open = state.loaded();
    m_reading->setVisible(!open);
    m_body->setVisible(open);
    m_reading->setText(state.signedOut() ? localText("Sign in to edit this scene.") : localText("Reading the scene…"));
    setTextColor(m_reading, secondaryColor(scheme()));
    // Before the scene is loaded the values are not shown, and the steps below are left for the
    // redraw that follows loading.
    if (!open)
        return;
    // The translated text carries the placeholder %lld, which QString::arg() does not know, so it
    // is replaced by hand: 7 gives "7 s".
    m_length->setText(localText("%lld s").replace(QStringLiteral("%lld"), QString::number(values.duration)));
    // One second is the shortest length the button can reach: at 2 it still works, at 1 it is
    // disabled.
    m_less->setEnabled(values.duration > 1);

    m_promptEditor->setVisible(state.promptWhole());
    m_promptText->setVisible(!state.promptWhole());
    m_promptNotice->setVisible(!state.promptWhole());
    if (state.promptWhole()) {
        // setPlainText() moves the cursor to the start and clears the undo history, so it is
        // called just when the texts differ. The blocker keeps this programmatic change from
        // reaching setPrompt() as if the person had typed it.
        if (m_promptEditor->toPlainText() != values.prompt) {
            const QSignalBlocker quiet(m_promptEditor);
            m_promptEditor->setPlainText(values.prompt);
        }
    } else {
        m_promptText->setText(values.prompt);
        setTextColor(m_promptText, secondaryColor(scheme()));
        // A read error, when there is one, takes the place of the general explanation.
        m_promptNotice->setText(state.readError().value_or(localText(
            "The server returned this text in pieces, so it is shown but not edited here: saving a piece would "
            "replace the whole prompt.")));
        setTextColor(m_promptNotice, errorColour());
    }

    // Rows are compared by id and order, not by content. Typing in a row keeps the ids, so its
    // widgets, focus and cursor survive; adding a line turns [a, b] into [a, b, c] and remakes the
    // rows. A text or speaker changed in the model under the same ids is therefore not copied into
    // an existing row.
    std::vector<QUuid> ids;
    for (const StoryboardDialogueLine &line : values.lines)
        ids.push_back(line.id);
    if (ids != m_shownLines)
        rebuildLines();
    if (values.cast != m_shownCast)
        rebuildCast();
    // The menu offers the characters not yet in frame.
    QMenu *menu = m_addCharacter->menu();
    // With Anna and Ben known and Anna in frame, the menu offers Ben; once he is added too it is
    // empty and the button is disabled. Matching is by name, so characters sharing a name leave
    // the menu together.
    menu->clear();
    for (const StoryboardCharacter &character : state.characters()) {
        if (values.cast.contains(character.name))
            continue;
        const QString name = character.name;
        menu->addAction(name, m_state, [this, name] { m_state->addToCast(name); });
    }
    m_addCharacter->setEnabled(!menu->isEmpty());

    m_saveError->setVisible(state.saveError().has_value());
    m_saveError->setText(state.saveError().value_or(QString()));
    setTextColor(m_saveError, errorColour());
    // Save needs a difference from what was read, no save under way and texts within their limits.
    m_save->setEnabled(state.hasChanges() && !state.saving() && state.withinLimits());
    m_cancel->setEnabled(!state.saving());
    m_saving->setVisible(state.saving());
}

void ScriptSceneEditor::rebuildLines()
{
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. The row goes through deleteLater() because this can run inside the click of its
    // own remove button, which must outlive its signal. It is hidden since it stays a child of the
    // body until then.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    m_shownLines.clear();
    const std::vector<StoryboardCharacter> characters = m_state->characters();
    for (const StoryboardDialogueLine &line : m_state->values().lines) {
        m_shownLines.push_back(line.id);
        // Handlers keep the line's id and not its index, so they still reach the right line after
        // others are added or removed.
        const QUuid id = line.id;
        auto *row = new QWidget(m_body);
        row->setObjectName(QStringLiteral("scriptSceneLine"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *speaker = new QComboBox(row);
        speaker->setObjectName(QStringLiteral("scriptSceneSpeaker"));
        speaker->setFixedWidth(130);
        speaker->setAccessibleName(localText("Speaker"));
        speaker->addItems(scriptSceneSpeakerOptions(characters, line.speaker));
        // findText() gives -1 for a name that is not among the options, which leaves the picker
        // without a selection. The signal is connected after this, so filling the picker does not
        // count as an edit.
        speaker->setCurrentIndex(speaker->findText(line.speaker));
        connect(speaker, &QComboBox::currentTextChanged, this, [this, id](const QString &name) {
            m_state->setLineSpeaker(id, name);
        });
        // Pastes held to twice the program's limit; Save waits while a line is over it.
        auto *text = new SentTextField(kMaxPromptLength, row);
        text->setObjectName(QStringLiteral("scriptSceneLineText"));
        text->setPlaceholderText(localText("Line"));
        text->setAccessibleName(localText("Line"));
        text->setPlainText(line.text);
        // Tab moves on to the next field instead of putting a tab character into the line.
        text->setTabChangesFocus(true);
        // Sized once by hand, because the text was set before textChanged was connected; that
        // order also keeps the first fill from being reported as an edit.
        fitLineEditor(text);
        connect(text, &QPlainTextEdit::textChanged, this, [this, id, text] {
            fitLineEditor(text);
            m_state->setLineText(id, text->toPlainText());
        });
        auto *remove = plainButton(row);
        remove->setObjectName(QStringLiteral("scriptSceneRemoveLine"));
        remove->setIcon(symbolIcon(QStringLiteral("xmark"), secondaryColor(scheme())));
        remove->setFixedSize(22, 22);
        remove->setToolTip(localText("Remove the line"));
        remove->setAccessibleName(localText("Remove the line"));
        connect(remove, &QToolButton::clicked, this, [this, id] { m_state->removeLine(id); });
        layout->addWidget(speaker, 0, Qt::AlignTop);
        layout->addWidget(text, 1, Qt::AlignTop);
        layout->addWidget(remove, 0, Qt::AlignTop);
        m_lines->addWidget(row);
    }
}

void ScriptSceneEditor::rebuildCast()
{
    // The menu button stays; the chips before it are made again.
    m_cast->removeWidget(m_addCharacter);
    // The button is out of the layout by now; left in, it would be hidden and deleted along with
    // the chips.
    while (QLayoutItem *item = m_cast->takeAt(0)) {
        if (QWidget *chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    // A copy is kept, both to compare with on the next redraw and so the loop below does not
    // depend on the model's list.
    m_shownCast = m_state->values().cast;
    for (const QString &name : m_shownCast) {
        auto *chip = new Capsule(m_castRow);
        chip->setObjectName(QStringLiteral("scriptSceneCastChip"));
        chip->setFixedHeight(30);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(3, 0, 9, 0);
        row->setSpacing(6);
        row->addWidget(new InitialAvatar(name, chip));
        auto *label = plainLabel(name, uiFont(11, QFont::DemiBold), chip);
        label->setObjectName(QStringLiteral("scriptSceneCastName"));
        row->addWidget(label);
        auto *remove = plainButton(chip);
        remove->setObjectName(QStringLiteral("scriptSceneTakeOut"));
        remove->setIcon(symbolIcon(QStringLiteral("xmark"), secondaryColor(scheme())));
        remove->setIconSize(QSize(8, 8));
        remove->setToolTip(localText("Take out of the scene"));
        remove->setAccessibleName(localText("Take out of the scene"));
        // The name is captured by value: the list it comes from is replaced at the next rebuild,
        // while this chip may still be waiting for its deletion.
        connect(remove, &QToolButton::clicked, this, [this, name] { m_state->takeOutOfCast(name); });
        row->addWidget(remove);
        m_cast->addWidget(chip);
    }
    m_cast->addWidget(m_addCharacter);
}

void ScriptSceneEditor::pressSave()
{
    // The shortcut arrives here without passing through the button, so a press with nothing to
    // save or during a running save has to be turned away here too.
    if (!m_state->hasChanges() || m_state->saving())
        return;
    const QPointer<ScriptSceneEditorModel> state(m_state);
    m_saveTask.start([state](CancellationToken) -> QCoro::Task<> {
        if (state)
            co_await state->save();
    });
}

void ScriptSceneEditor::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves at once, without saving and without asking.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps Escape from going on to a parent widget, which might close as
        // well. The return matters too: after the callback the editor may be on its way out.
        event->accept();
        if (m_close)
            m_close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Walks the layout instead of searching the body, because rows waiting for deletion are still
// children of the body but have left the layout. The result follows the order of the lines.
QList<QComboBox *> ScriptSceneEditor::speakerPickers() const
{
    QList<QComboBox *> found;
    for (int index = 0; index < m_lines->count(); ++index) {
        if (QWidget *row = m_lines->itemAt(index)->widget())
            found.append(row->findChild<QComboBox *>(QStringLiteral("scriptSceneSpeaker")));
    }
    return found;
}

QList<QPlainTextEdit *> ScriptSceneEditor::lineEditors() const
{
    QList<QPlainTextEdit *> found;
    for (int index = 0; index < m_lines->count(); ++index) {
        // Found by the object name given in rebuildLines(); if the two names drift apart,
        // findChild() returns null and the list holds null pointers.
        if (QWidget *row = m_lines->itemAt(index)->widget())
            found.append(row->findChild<QPlainTextEdit *>(QStringLiteral("scriptSceneLineText")));
    }
    return found;
}

QList<QToolButton *> ScriptSceneEditor::removeLineButtons() const
{
    QList<QToolButton *> found;
    for (int index = 0; index < m_lines->count(); ++index) {
        if (QWidget *row = m_lines->itemAt(index)->widget())
            found.append(row->findChild<QToolButton *>(QStringLiteral("scriptSceneRemoveLine")));
    }
    return found;
}

QList<QWidget *> ScriptSceneEditor::castChips() const
{
    QList<QWidget *> chips;
    for (int index = 0; index < m_cast->count(); ++index) {
        QWidget *widget = m_cast->itemAt(index)->widget();
        // The button that adds a character can share this layout, so it is left out to return the
        // chips alone.
        if (widget && widget != m_addCharacter)
            chips.append(widget);
    }
    return chips;
}

} // namespace tessary
