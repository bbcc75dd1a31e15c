/*
 * Lets a person choose and save the film's narrator voice, with the data held in a
 * NarratorSheetState that the sheet only mirrors. make() wires state, operation and sheet
 * together; the first show starts the load, each change signal from the state runs refresh(), and
 * the voice editor built there sends its choices back to the state. Saving goes through
 * makeOperation(), whose task works on the state alone and so does not need the sheet.
 */
#include "Tessary/storyboard/ui/sheets/StoryboardNarratorSheet.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

namespace {

// One save, as the sheet's operation: true once it completed.
QCoro::Task<bool> saveNarrator(QPointer<NarratorSheetState> state)
{
    if (!state)
        co_return false;
    bool completed = false;
    // The outcome is read from the saved signal: it sets the flag while save() is awaited, and a
    // save that ends without it returns false.
    const QMetaObject::Connection watch
        = QObject::connect(state, &NarratorSheetState::saved, state, [&completed] { completed = true; });
    co_await state->save();
    // The state may have been destroyed during the wait, so the QPointer is tested again before
    // use.
    if (state)
        QObject::disconnect(watch);
    co_return completed;
}

} // namespace

StoryboardNarratorSheet::StoryboardNarratorSheet(StoryboardProject project, NarratorSheetState *state,
    VoiceEditorServices voice, SheetOperation *operation, QWidget *parent)
    : EditingSheet(kSize, QStringLiteral("Narrator Voice"),
          QStringLiteral("The voice that tells the film, apart from its characters."), QStringLiteral("Save Voice"),
          operation, parent)
    , m_project(std::move(project))
    , m_state(state)
    , m_voiceServices(std::move(voice))
{
    setObjectName(QStringLiteral("narratorSheet"));
    bodyLayout()->setSpacing(16);
    m_loading = new SheetSpinner(SheetSpinner::Size::small, this);
    m_loading->setObjectName(QStringLiteral("narratorSheet.loading"));
    bodyLayout()->addWidget(m_loading, 0, Qt::AlignLeft);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("narratorSheet.error"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setFont(uiFont(11));
    setTextColor(m_error, StoryboardPalette::signalRed());
    m_blocked = new QLabel(this);
    m_blocked->setObjectName(QStringLiteral("narratorSheet.blocked"));
    m_blocked->setWordWrap(true);
    m_blocked->setTextFormat(Qt::PlainText);
    m_blocked->setFont(uiFont(11));
    m_blocked->setForegroundRole(QPalette::PlaceholderText);
    bodyLayout()->addWidget(m_error);
    bodyLayout()->addWidget(m_blocked);
    bodyLayout()->addStretch(1);
    if (m_state)
        connect(m_state, &NarratorSheetState::changed, this, &StoryboardNarratorSheet::refresh);
    refresh();
}

StoryboardNarratorSheet *StoryboardNarratorSheet::make(AppModel &model, const StoryboardProject &project,
    std::function<void()> saved, QWidget *parent)
{
    // The state and the operation belong to the model while they work: a save under way outlives the sheet.
    auto *state = new NarratorSheetState(project.id, NarratorServices::of(model), &model);
    // The state is the context object, not the sheet, so the callback still runs when a save
    // completes after the sheet was closed.
    if (saved)
        connect(state, &NarratorSheetState::saved, state, std::move(saved));
    auto *operation = new SheetOperation(&model);
    auto *sheet = new StoryboardNarratorSheet(project, state, VoiceEditorServices::forModel(model), operation, parent);
    const QPointer<QObject> shown(sheet);
    // Runs both when the operation finishes and when the sheet is destroyed, and frees the two
    // objects only once neither is needed. Closing during a save returns early here, and the
    // finished signal checks again. The QPointer is already null when destroyed is emitted, so
    // that call sees the sheet as gone.
    const auto release = [state, operation, shown] {
        if (shown || operation->isRunning() || state->busy())
            return;
        // Deferred deletion, because this can run inside a signal that the operation itself is
        // emitting.
        operation->deleteLater();
        state->deleteLater();
    };
    connect(operation, &SheetOperation::finished, state, release);
    connect(sheet, &QObject::destroyed, state, release);
    return sheet;
}

void StoryboardNarratorSheet::showEvent(QShowEvent *event)
{
    EditingSheet::showEvent(event);
    if (m_started || !m_state)
        return;
    // Set before loading, so hiding and showing the sheet again does not read the settings a
    // second time over the person's choices.
    m_started = true;
    m_state->load();
}

void StoryboardNarratorSheet::refresh()
{
    const bool loaded = m_state && m_state->loaded();
    m_loading->setVisible(!loaded);
    if (loaded && !m_editor) {
        // Made once the settings are read, with the film's mode; the person's choices go straight to the state.
        m_editor = new StoryboardCharacterVoiceEditor(m_voiceServices, m_project.outputMode, false, this);
        m_editor->setObjectName(QStringLiteral("narratorSheet.voice"));
        // Filled before the signal is connected, so the stored values cannot be written back to
        // the state as if the person had chosen them.
        m_editor->setBindings(m_state->bindings());
        const QPointer<NarratorSheetState> state = m_state;
        connect(m_editor, &StoryboardCharacterVoiceEditor::bindingsChanged, this, [state](const VoiceBindings &bindings) {
            if (state)
                state->setBindings(bindings);
        });
        // A hidden spinner keeps its place in the layout, so the editor lands right after it and
        // above the error and blocked labels.
        bodyLayout()->insertWidget(bodyLayout()->indexOf(m_loading) + 1, m_editor);
    }
    const std::optional<QString> error = m_state ? m_state->error() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    const std::optional<QString> blocked = m_state ? m_state->savingBlockedReason() : std::nullopt;
    m_blocked->setText(blocked.value_or(QString()));
    m_blocked->setVisible(blocked.has_value());
    setCanSave(m_state && m_state->canSave());
}

SheetOperation::Operation StoryboardNarratorSheet::makeOperation()
{
    if (!m_state || !m_state->canSave())
        return {};
    // Captures the guarded state pointer and not the sheet, so the task never touches a sheet that
    // has closed.
    return [state = m_state]() { return saveNarrator(state); };
}

} // namespace tessary
