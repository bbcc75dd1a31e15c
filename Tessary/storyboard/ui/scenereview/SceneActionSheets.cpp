/*
 * Builds the two scene sheets and the board references switch as plain views over state objects
 * that do the work. Each widget becomes the parent of its state, so both die together. Presses go
 * to the state, directly or through a small detached coroutine holding a QPointer; the state
 * answers with changed(), and refresh() then writes the state into the widgets again. A language
 * change runs the same refresh(). The states start without a parent in the factory functions at
 * the end, which wire them to the model's services.
 */
#include "Tessary/storyboard/ui/scenereview/SceneActionSheets.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/ui/workspace/StoryboardExportSheet.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Takes the English wording and returns what clientText gives for it. The refresh methods call it
// again on languageChanged, so wording set there follows the language while the sheet stays open.
QString text(const char *english)
{
    return mcp::clientText(english);
}

// The inset applies on both sides, so rows have 480 - 2 * 24 = 432 pixels of width, and long text
// wraps within that.
constexpr int kSheetWidth = 480;
constexpr int kInset = 24;
constexpr int kSpacing = 16;

// Plain text format matters for the labels that show error messages from outside: Qt would
// otherwise guess the format and could render a message holding tags as rich text.
QLabel *label(QWidget *parent, const QString &name, qreal size, QFont::Weight weight = QFont::Normal)
{
    auto *made = new QLabel(parent);
    made->setObjectName(name);
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    made->setFont(uiFont(size, weight));
    return made;
}

// Starts from the label's own palette and replaces the one role, so its other colours stay as they
// were. The colour is fixed from then on, so a caller whose colour depends on state has to paint
// again on each refresh.
void paint(QLabel *target, const QColor &color)
{
    QPalette palette = target->palette();
    palette.setColor(QPalette::WindowText, color);
    target->setPalette(palette);
}

// The sheet's message: coral, selectable.
QLabel *errorLabel(QWidget *parent, const QString &name, qreal size)
{
    // Starts hidden and empty; the refresh methods show it while the state's shownError() has a
    // value.
    QLabel *made = label(parent, name, size);
    paint(made, namedColor(NamedColor::appCoral));
    made->setTextInteractionFlags(Qt::TextSelectableByMouse);
    made->hide();
    return made;
}

// A range of 0 to 0 puts a QProgressBar into its busy look without a percentage, which suits calls
// whose length is unknown. It is shown and hidden, never given a value.
QProgressBar *spinner(QWidget *parent, const QString &name)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    bar->hide();
    return bar;
}

// "Saved" with its check mark, in mint.
QWidget *savedLabel(QWidget *parent, const QString &name)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QColor mint = namedColor(NamedColor::appMint);
    auto *glyph = new QLabel(row);
    glyph->setPixmap(symbolIcon(QStringLiteral("checkmark.circle"), mint).pixmap(16, 16));
    // The inner label gets a name derived from the row's, such as
    // "SceneTakeActionSheet.saved.text", so that it can be found apart from the row, which is the
    // part refresh() shows and hides.
    QLabel *words = label(row, name + QStringLiteral(".text"), 13, QFont::Medium);
    words->setText(text("Saved"));
    paint(words, mint);
    layout->addWidget(glyph);
    layout->addWidget(words);
    layout->addStretch(1);
    row->hide();
    return row;
}

// Closes the dialog the view lies in (as far as it lets itself be closed).
void closeDialogOf(QWidget *view)
{
    // window() is the view itself when it lies in no other window; the cast then gives null and
    // nothing happens, so the sheets can also be used outside a dialog.
    if (auto *dialog = qobject_cast<QDialog *>(view->window()))
        dialog->reject();
}

// Leaves the wish as a dynamic property on the view, under the key SheetDialog defines, so the
// sheet needs no pointer to the dialog around it. The refresh methods write it anew, which also
// lifts the refusal once the state is idle.
void setRefusesDismissal(QWidget *view, bool refuses)
{
    view->setProperty(SheetDialog::kRefusesDismissalProperty, refuses);
}

// Gives both sheets the same frame and returns the column for the caller to fill from top to
// bottom.
QVBoxLayout *sheetColumn(QWidget *sheet, const QString &name)
{
    sheet->setObjectName(name);
    sheet->setFixedWidth(kSheetWidth);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kSpacing);
    // The layout renews the sheet's size limits whenever its contents change, so the sheet can
    // grow when the error, progress or "Saved" row appears and shrink when it goes.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    return column;
}

// The button comes without text, because its wording depends on the state (confirm or save against
// "Resume checking") and is set in refresh().
QPushButton *mainButton(QWidget *parent, const QString &name)
{
    auto *button = new TessaryButton(ButtonKind::primary, parent);
    button->setObjectName(name);
    button->setFont(uiFont(13, QFont::Medium));
    return button;
}

// A field with its name before it.
QHBoxLayout *labelledRow(QWidget *parent, const QString &name, QWidget *field)
{
    auto *row = new QHBoxLayout();
    row->setSpacing(10);
    // The name given here is the caption's object name, not its wording. The caption stays empty
    // until SceneReferenceActionSheet::refresh() finds it by that name and sets its text.
    QLabel *caption = label(parent, name, 13);
    caption->setWordWrap(false);
    row->addWidget(caption, 0, Qt::AlignVCenter);
    row->addWidget(field, 1);
    return row;
}

} // namespace

// --- The take sheet

SceneTakeActionSheet::SceneTakeActionSheet(SceneTakeAction *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    // Takes ownership: the state goes when the sheet goes, and the QPointers its running
    // coroutines hold turn null, which is how they notice that nobody is waiting any more.
    m_state->setParent(this);
    QVBoxLayout *column = sheetColumn(this, QStringLiteral("SceneTakeActionSheet"));
    m_title = label(this, QStringLiteral("SceneTakeActionSheet.title"), 17, QFont::DemiBold);
    m_explanation = label(this, QStringLiteral("SceneTakeActionSheet.explanation"), 13);
    m_error = errorLabel(this, QStringLiteral("SceneTakeActionSheet.error"), 13);
    m_progress = spinner(this, QStringLiteral("SceneTakeActionSheet.progress"));
    m_saved = savedLabel(this, QStringLiteral("SceneTakeActionSheet.saved"));
    column->addWidget(m_title);
    column->addWidget(m_explanation);
    column->addWidget(m_error);
    column->addWidget(m_progress);
    column->addWidget(m_saved);
    auto *row = new QHBoxLayout();
    m_close = new TessaryButton(ButtonKind::secondary, this);
    m_close->setObjectName(QStringLiteral("SceneTakeActionSheet.close"));
    m_confirm = mainButton(this, QStringLiteral("SceneTakeActionSheet.confirm"));
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_confirm, 0, Qt::AlignVCenter);
    column->addLayout(row);

    connect(m_close, &QPushButton::clicked, this, &SceneTakeActionSheet::close);
    connect(m_confirm, &QPushButton::clicked, this, &SceneTakeActionSheet::confirm);
    connect(m_state, &SceneTakeAction::changed, this, &SceneTakeActionSheet::refresh);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &SceneTakeActionSheet::refresh);
    // Has to come after the widgets are made, since refresh() uses them without null checks.
    refresh();
}

// The lambda captures nothing and takes the pointer as a parameter. Parameters live in the
// coroutine's frame, whereas a capture would be gone with the temporary lambda at the end of the
// statement, while the confirmation may still be waiting.
void SceneTakeActionSheet::confirm()
{
    // Runs on by itself; the sheet follows the state.
    [](QPointer<SceneTakeAction> state) -> QCoro::Task<> {
        if (state)
            co_await state->confirm();
    }(m_state);
}

void SceneTakeActionSheet::close()
{
    if (!m_state->canClose())
        return;
    // The state goes first: its close() acknowledges a completed run, and it still needs the
    // thread and account it holds. Rejecting the dialog may lead to the sheet and its state being
    // destroyed, so nothing of them is used afterwards.
    m_state->close();
    closeDialogOf(this);
}

void SceneTakeActionSheet::refresh()
{
    // The address alone decides which of the two sheets this is: with one, an existing clip is put
    // back into the film; without one, the scene's shooting state is cleared.
    const bool take = m_state->takeURL().has_value();
    setWindowTitle(take ? text("Use this take · free") : text("Stop generation"));
    m_title->setText(windowTitle());
    m_explanation->setText(take ? text("This puts an existing clip back into the film. No new generation is started "
                                       "and no credits are charged.")
                                : text("This clears the scene's shooting state. It does not stop the provider and "
                                       "does not refund credits. Work already started may still finish."));
    // An absent error clears the text as well as hiding the label, so a former message cannot
    // flash up or be copied later.
    const std::optional<QString> error = m_state->shownError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    const SceneFreeAction &operation = m_state->operation();
    m_progress->setVisible(operation.busy());
    m_saved->setVisible(operation.complete());
    m_close->setText(text("Close"));
    m_close->setEnabled(m_state->canClose());
    // A pending operation already has an open request, so the same button continues with that one,
    // and its wording says so.
    m_confirm->setText(operation.pending() ? text("Resume checking") : text("Confirm"));
    m_confirm->setEnabled(m_state->canConfirm());
    // The state's busy() is wider than operation.busy() used for the progress bar: it also covers
    // the schema and thread calls before the run and the reload after it. The sheet is therefore
    // held for the whole confirmation.
    setRefusesDismissal(this, m_state->busy());
}

// --- The board references switch

SceneBoardReferencesToggle::SceneBoardReferencesToggle(SceneBoardReferences *state, AppModel *model, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    // The toggle owns its state, as the sheets do theirs. The model is used solely for watching
    // the account and may be null, in which case no watch is made.
    m_state->setParent(this);
    setObjectName(QStringLiteral("SceneBoardReferencesToggle"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout();
    row->setSpacing(10);
    m_switch = new ExportLoudnessSwitch(this);
    m_switch->setObjectName(QStringLiteral("SceneBoardReferencesToggle.switch"));
    m_label = label(this, QStringLiteral("SceneBoardReferencesToggle.label"), 13, QFont::Medium);
    m_progress = spinner(this, QStringLiteral("SceneBoardReferencesToggle.progress"));
    m_progress->setFixedWidth(48);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    row->addWidget(m_progress, 0, Qt::AlignVCenter);
    column->addLayout(row);
    m_caption = label(this, QStringLiteral("SceneBoardReferencesToggle.caption"), 11);
    column->addWidget(m_caption);
    auto *failure = new QHBoxLayout();
    m_error = errorLabel(this, QStringLiteral("SceneBoardReferencesToggle.error"), 11);
    m_retry = new TessaryButton(ButtonKind::quiet, this);
    m_retry->setObjectName(QStringLiteral("SceneBoardReferencesToggle.retry"));
    failure->addWidget(m_error, 1);
    failure->addWidget(m_retry, 0, Qt::AlignTop);
    column->addLayout(failure);

    // The switch shows what was read: a press asks for the change and leaves the switch where it was.
    connect(m_switch, &QAbstractButton::clicked, this, [this] {
        // Copied before refresh() because the button has already flipped itself when clicked
        // arrives. With false shown, the press checks the button, refresh() unchecks it again and
        // request(true) follows. With no value read there is nothing to invert, so no request is
        // made.
        const std::optional<bool> shown = m_state->enabled();
        refresh();
        if (shown)
            m_state->request(!*shown);
    });
    // Goes straight to the state's reload(), which cancels a read still running and starts another
    // even though account and storyboard are the same.
    connect(m_retry, &QPushButton::clicked, m_state, &SceneBoardReferences::reload);
    connect(m_state, &SceneBoardReferences::changed, this, &SceneBoardReferencesToggle::refresh);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &SceneBoardReferencesToggle::refresh);
    if (model) {
        // Another account reads the setting afresh.
        auto *watch = new AccountScopeWatch(*model, this);
        // A change of account before the first showing is ignored, since showEvent() will read
        // with whatever account is current by then. m_state as the context object ends the
        // connection when the state is destroyed.
        connect(watch, &AccountScopeWatch::scopeChanged, m_state, [this] {
            if (m_started)
                m_state->inputsChanged();
        });
    }
    refresh();
}

// The first read waits until the switch is actually shown. Later show events, such as after
// switching pages back and forth, start no further read; from then on the account watch, Retry and
// completed changes do.
void SceneBoardReferencesToggle::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_state->inputsChanged();
}

void SceneBoardReferencesToggle::refresh()
{
    // Three cases matter here: no value (not read yet, or the read failed), false and true.
    // Treating the missing value as "off" would tell the user something that nobody has read.
    const std::optional<bool> &enabled = m_state->enabled();
    const bool busy = m_state->operation().busy();
    m_label->setText(text("Send scene storyboards to the video engine"));
    m_switch->setAccessibleName(m_label->text());
    m_switch->setVisible(enabled.has_value());
    {
        // setChecked() emits toggled when the value changes. Blocking signals keeps this write,
        // which mirrors the state, from looking like a press to anything connected to that signal.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(enabled.value_or(false));
    }
    m_switch->setEnabled(!busy);
    // Runs during a change as well as during a read. load() drops the old value before it starts,
    // so on a reload the switch disappears and the progress takes over until the answer is in.
    m_progress->setVisible(busy || (!enabled && m_state->loading()));
    m_caption->setText(text("When on, a drawn scene storyboard goes to the video engine as a reference: it sees who "
                            "stands where and how the scene cuts. Warning: pencil lines, arrows and the panel grid can "
                            "end up in the finished clip. Off by default."));
    // Comparing the optional with true is false for a missing value too, so the caption turns
    // coral for a setting read as on, and is muted both for off and for unknown.
    if (enabled == true)
        paint(m_caption, namedColor(NamedColor::appCoral));
    else
        paint(m_caption, palette().color(QPalette::PlaceholderText));
    const std::optional<QString> error = m_state->shownError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_retry->setText(text("Retry"));
    m_retry->setVisible(m_state->canRetry());
}

// --- The reference sheet

SceneReferenceActionSheet::SceneReferenceActionSheet(SceneReferenceAction *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    m_state->setParent(this);
    QVBoxLayout *column = sheetColumn(this, QStringLiteral("SceneReferenceActionSheet"));
    m_title = label(this, QStringLiteral("SceneReferenceActionSheet.title"), 17, QFont::DemiBold);
    column->addWidget(m_title);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("SceneReferenceActionSheet.name"));
    column->addWidget(m_name);
    // The mode is read once and decides which extra field exists; the pointers of the others stay
    // null. createReference adds none and needs the name alone. refresh() and users of the
    // accessors have to reckon with these nulls.
    const std::optional<SceneReferenceMode> mode = m_state->mode();
    if (mode == SceneReferenceMode::filmBoardEntitySave) {
        m_kind = new QComboBox(this);
        m_kind->setObjectName(QStringLiteral("SceneReferenceActionSheet.kind"));
        column->addLayout(labelledRow(this, QStringLiteral("SceneReferenceActionSheet.kindLabel"), m_kind));
        QLabel *note = label(this, QStringLiteral("SceneReferenceActionSheet.kindNote"), 11);
        note->setForegroundRole(QPalette::PlaceholderText);
        note->setText(text("Creates a locked board entry in the film's linked world."));
        column->addWidget(note);
        // A picker without items reports an empty text. Skipping it keeps entityKind at a kind the
        // service offered.
        connect(m_kind, &QComboBox::currentTextChanged, this, [this](const QString &kind) {
            if (!kind.isEmpty())
                m_state->entityKind = kind;
        });
    } else if (mode == SceneReferenceMode::grabVideoReference) {
        m_timestamp = new QDoubleSpinBox(this);
        m_timestamp->setObjectName(QStringLiteral("SceneReferenceActionSheet.timestamp"));
        // Typed and shown in the interface's locale.
        m_timestamp->setLocale(QLocale());
        // The upper end is 24 * 60 * 60 = 86400 seconds, one day. It bounds what can be entered;
        // the state still checks the moment with isSendableTimestamp() before sending it.
        m_timestamp->setRange(0, 24 * 60 * 60);
        m_timestamp->setDecimals(2);
        m_timestamp->setSingleStep(0.5);
        column->addLayout(labelledRow(this, QStringLiteral("SceneReferenceActionSheet.timestampLabel"), m_timestamp));
        connect(m_timestamp, &QDoubleSpinBox::valueChanged, this, [this](double value) { m_state->timestamp = value; });
    } else if (mode == SceneReferenceMode::setSceneReferenceVideos) {
        m_source = new QLineEdit(this);
        m_source->setObjectName(QStringLiteral("SceneReferenceActionSheet.source"));
        column->addWidget(m_source);
        QLabel *note = label(this, QStringLiteral("SceneReferenceActionSheet.sourceNote"), 11);
        note->setForegroundRole(QPalette::PlaceholderText);
        note->setText(text("Use an HTTPS video URL. Existing scene references are preserved."));
        column->addWidget(note);
        // What is typed goes to the state unchecked, so a half-typed address raises no message.
        // The check for an HTTPS address comes with save().
        connect(m_source, &QLineEdit::textChanged, this, [this](const QString &typed) { m_state->source = typed; });
    }
    m_error = errorLabel(this, QStringLiteral("SceneReferenceActionSheet.error"), 11);
    m_progress = spinner(this, QStringLiteral("SceneReferenceActionSheet.progress"));
    m_saved = savedLabel(this, QStringLiteral("SceneReferenceActionSheet.saved"));
    column->addWidget(m_error);
    column->addWidget(m_progress);
    column->addWidget(m_saved);
    auto *row = new QHBoxLayout();
    m_close = new TessaryButton(ButtonKind::secondary, this);
    m_close->setObjectName(QStringLiteral("SceneReferenceActionSheet.close"));
    m_save = mainButton(this, QStringLiteral("SceneReferenceActionSheet.save"));
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_save, 0, Qt::AlignVCenter);
    column->addLayout(row);

    // The name decides whether Save is available, so this field also refreshes. The state emits no
    // changed() for a plain field write.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &typed) {
        m_state->name = typed;
        refresh();
    });
    connect(m_close, &QPushButton::clicked, this, &SceneReferenceActionSheet::close);
    connect(m_save, &QPushButton::clicked, this, &SceneReferenceActionSheet::save);
    connect(m_state, &SceneReferenceAction::changed, this, &SceneReferenceActionSheet::refresh);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &SceneReferenceActionSheet::refresh);
    refresh();
    // What Save needs is read once, for as long as the sheet is open.
    [](QPointer<SceneReferenceAction> state) -> QCoro::Task<> {
        // Comes last because the coroutine runs at once up to its first wait: in createReference
        // mode load() emits changed() before this statement ends, and refresh() then needs the
        // finished widgets and connections.
        if (state)
            co_await state->load();
    }(m_state);
}

// Follows the same pattern as the take sheet's confirm(): the weak pointer is a coroutine
// parameter, and progress and result come back through changed().
void SceneReferenceActionSheet::save()
{
    [](QPointer<SceneReferenceAction> state) -> QCoro::Task<> {
        if (state)
            co_await state->save();
    }(m_state);
}

// Checks busy() itself although the button is disabled then, because close() is public and can be
// called without the button.
void SceneReferenceActionSheet::close()
{
    if (m_state->busy())
        return;
    m_state->close();
    closeDialogOf(this);
}

void SceneReferenceActionSheet::refresh()
{
    const std::optional<SceneReferenceMode> mode = m_state->mode();
    // An action without a known mode has no title of its own, so its raw name is shown. load()
    // returns early in that case and Save stays disabled.
    setWindowTitle(mode ? text(sceneReferenceTitle(*mode)) : m_state->action());
    m_title->setText(windowTitle());
    m_name->setPlaceholderText(text("Name"));
    m_name->setAccessibleName(text("Name"));
    // Fills the picker once load() has delivered the kinds: before that both counts are 0 and
    // nothing happens; with 3 kinds, 0 differs from 3 and the list is built. Later refreshes find
    // 3 and 3 and leave the user's choice alone.
    if (m_kind && m_kind->count() != m_state->entityKinds().size()) {
        // Without the blocker, adding items to the empty picker would select the first one and
        // report it through currentTextChanged, overwriting entityKind before it is selected
        // below.
        const QSignalBlocker blocker(m_kind);
        m_kind->clear();
        m_kind->addItems(m_state->entityKinds());
        m_kind->setCurrentText(m_state->entityKind);
    }
    // The captions were not kept as members, so they are looked up by object name. In the modes
    // without that field the search finds nothing. Renaming a caption in the constructor means
    // renaming it here.
    if (auto *kind = findChild<QLabel *>(QStringLiteral("SceneReferenceActionSheet.kindLabel")))
        kind->setText(text("Kind"));
    if (auto *moment = findChild<QLabel *>(QStringLiteral("SceneReferenceActionSheet.timestampLabel")))
        moment->setText(text("Timestamp in seconds"));
    if (m_source) {
        m_source->setPlaceholderText(text("Video URL"));
        m_source->setAccessibleName(text("Video URL"));
    }
    const std::optional<QString> error = m_state->shownError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_progress->setVisible(m_state->busy());
    m_saved->setVisible(m_state->saved());
    m_close->setText(text("Close"));
    m_close->setEnabled(!m_state->busy());
    m_save->setText(m_state->pending() ? text("Resume checking") : text("Save reference"));
    m_save->setEnabled(m_state->canSave());
    // Here one busy() covers both ways of saving, so the progress, Close and the dialog's refusal
    // change together.
    setRefusesDismissal(this, m_state->busy());
}

// --- Over the model

QWidget *makeSceneTakeActionSheet(AppModel &model, const StoryboardScene &scene, std::optional<QString> takeURL,
    QWidget *parent)
{
    // The state is made without a parent, and the sheet's constructor adopts it. The scene is the
    // value at the time of opening, which the state later compares with the open storyboard before
    // it sends anything.
    return new SceneTakeActionSheet(
        new SceneTakeAction(SceneActionServices::of(model), scene, std::move(takeURL)), parent);
}

QWidget *makeSceneReferenceActionSheet(AppModel &model, const StoryboardScene &scene, const QString &action,
    QWidget *parent)
{
    return new SceneReferenceActionSheet(new SceneReferenceAction(SceneActionServices::of(model), scene, action), parent);
}

QWidget *makeSceneBoardReferencesToggle(AppModel &model, const QString &storyboardID, QWidget *parent)
{
    // The model goes in twice: wrapped in services for the state, and directly for the toggle's
    // account watch.
    return new SceneBoardReferencesToggle(new SceneBoardReferences(SceneActionServices::of(model), storyboardID),
        &model, parent);
}

} // namespace tessary
