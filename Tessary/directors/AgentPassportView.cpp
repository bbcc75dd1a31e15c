/*
 * Lays out the passport sheet and keeps its widgets in step with an AgentPassportEditor, which
 * holds the draft, the locks and the failure text. Widgets hand edits to the editor by entry id,
 * and its changed signal leads back to refresh, which sets texts, visibility and enabled states
 * and rebuilds the scrolled cards when the layout signature differs. Loading and saving are
 * coroutines of the editor, started through the one task slot m_task. The first read starts with
 * the first show, not in the constructor. Closing goes through reject or closeEvent, and both keep
 * the sheet open while the editor is busy or has unsaved edits.
 */
#include "Tessary/directors/AgentPassportView.h"

#include "Tessary/platform/QuitAsked.h"
#include "Tessary/ui/SentTextField.h"

#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/AgentPassportEditor.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/directors/DirectorTools.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/QuitAsked.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tessary {

namespace {

QString text(const char *english)
{
    return mcp::clientText(english);
}

QLabel *wrapped(const QString &content, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setWordWrap(true);
    return label;
}

// The first of each pair is stored as item data and handed to setEntryScope; the second is the
// English label, put through text() when the box is filled. The box lists them in this order.
const std::pair<const char *, const char *> kScopes[] = {
    {"write", "Writing scenes"}, {"edit", "Editing and sound"}, {"check", "Checks"}};

} // namespace

// The save callback holds the model through a QPointer, so an answer that arrives after the model
// is gone finds null and counts nothing. A model without DirectorChanges is passed over in the
// same way.
AgentPassportEditor *makePassportEditor(AppModel &model, AccountDirector agent, QString language, QObject *parent)
{
    QPointer<AppModel> modelPointer(&model);
    return new AgentPassportEditor(std::move(agent), accountScopeReader(model), workspaceToolCall(model), std::move(language),
        [modelPointer] {
            if (DirectorChanges *changes = modelPointer ? DirectorChanges::of(*modelPointer) : nullptr)
                changes->noteDirectorSaved();
        },
        parent);
}

// Makes all fixed widgets once and wires them, then calls refresh to give them their first state.
// The save and discard questions are frames inside the sheet, not dialogs of their own, so asking
// one does not block the code that shows it.
AgentPassportView::AgentPassportView(AgentPassportEditor *editor, OpenTraining openTraining, QWidget *parent)
    : QDialog(parent)
    , m_editor(editor)
    , m_openTraining(std::move(openTraining))
{
    // As a child the editor lives as long as the sheet, which the raw pointer in the lambdas and
    // coroutines relies on. The member m_task is destroyed before the QObject base deletes its
    // children, so the slot goes before the editor it works on.
    m_editor->setParent(this);
    setWindowModality(Qt::WindowModal);
    // Named by the director's name it shows (a screen reader reads it as the sheet's name) from the start.
    setWindowTitle(m_editor->agent().name);
    resize(760, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->setContentsMargins(24, 24, 24, 24);

    auto *header = new QHBoxLayout();
    auto *avatar = new DirectorAvatarView(42, this);
    avatar->setDirector(m_editor->agent().name, std::nullopt, false);
    header->addWidget(avatar);
    // Left empty here; the refresh at the end of the constructor fills it, and a later read can
    // replace it with the name the server gave.
    m_name = new QLabel(this);
    m_name->setFont(uiFont(17, QFont::DemiBold));
    header->addWidget(m_name);
    header->addStretch(1);
    m_close = new TessaryButton(ButtonKind::secondary, text("Close"), this);
    header->addWidget(m_close);
    layout->addLayout(header);

    m_lockedNotice = wrapped(text("This is a shared Vemaris agent. Your first edit creates your own copy; the shared "
                                  "agent will not change."),
        this);
    m_copyNotice = wrapped(text("You are now editing your own copy. The shared agent is unchanged."), this);
    m_failure = wrapped(QString(), this);
    // Lets the user select and copy an error message.
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_lockedNotice);
    layout->addWidget(m_copyNotice);
    layout->addWidget(m_failure);
    // Shown while mustReload is true. In that state canEdit, canSave and canTeach are all false,
    // so the reload button in this frame is the way back to editing.
    m_unconfirmed = new QFrame(this);
    auto *unconfirmedLayout = new QHBoxLayout(m_unconfirmed);
    unconfirmedLayout->addWidget(wrapped(text("The save result could not be confirmed. Reload the passport before making "
                                              "another edit; do not submit the same new rules twice."),
                                     m_unconfirmed),
        1);
    m_reload = new TessaryButton(ButtonKind::secondary, text("Reload passport"), m_unconfirmed);
    unconfirmedLayout->addWidget(m_reload);
    layout->addWidget(m_unconfirmed);

    // The first addTab already makes tab 0 current. The currentChanged signal is connected further
    // down, so adding tabs does not run rebuildSection before m_scroll exists. The tab order is
    // what the switch in rebuildSection counts on.
    m_sections = new QTabBar(this);
    m_sections->setAccessibleName(text("Passport section"));
    m_sections->addTab(text("Rules"));
    m_sections->addTab(text("Lessons"));
    m_sections->addTab(text("Settings"));
    layout->addWidget(m_sections);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    // With the bar permanently present, the width left for the cards stays the same whether or not
    // they fill the height.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_scroll, 1);
    m_loading = new QLabel(text("Loading rules…"), this);
    layout->addWidget(m_loading);
    m_retry = new TessaryButton(ButtonKind::secondary, text("Retry"), this);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);

    m_saveConfirmation = new QFrame(this);
    auto *saveLayout = new QVBoxLayout(m_saveConfirmation);
    saveLayout->addWidget(new QLabel(text("Save agent changes?"), m_saveConfirmation));
    m_saveConfirmationText = wrapped(QString(), m_saveConfirmation);
    saveLayout->addWidget(m_saveConfirmationText);
    auto *saveRow = new QHBoxLayout();
    auto *cancelSave = new TessaryButton(ButtonKind::secondary, text("Cancel"), m_saveConfirmation);
    auto *confirmSave = new TessaryButton(ButtonKind::primary, text("Save changes"), m_saveConfirmation);
    saveRow->addStretch(1);
    saveRow->addWidget(cancelSave);
    saveRow->addWidget(confirmSave);
    saveLayout->addLayout(saveRow);
    // A child that is not hidden explicitly would appear together with the sheet.
    m_saveConfirmation->hide();
    layout->addWidget(m_saveConfirmation);

    m_discardConfirmation = new QFrame(this);
    auto *discardLayout = new QHBoxLayout(m_discardConfirmation);
    discardLayout->addWidget(new QLabel(text("Discard unsaved changes?"), m_discardConfirmation), 1);
    auto *cancelDiscard = new TessaryButton(ButtonKind::secondary, text("Cancel"), m_discardConfirmation);
    auto *discard = new TessaryButton(ButtonKind::primary, text("Discard"), m_discardConfirmation);
    discardLayout->addWidget(cancelDiscard);
    discardLayout->addWidget(discard);
    m_discardConfirmation->hide();
    layout->addWidget(m_discardConfirmation);

    auto *footer = new QHBoxLayout();
    m_teach = new TessaryButton(ButtonKind::secondary, text("Teach agent"), this);
    footer->addWidget(m_teach);
    footer->addStretch(1);
    m_save = new TessaryButton(ButtonKind::primary, text("Save changes"), this);
    footer->addWidget(m_save);
    layout->addLayout(footer);

    // reject is virtual, and QDialog also calls it for Escape, so the button and the key meet the
    // same checks.
    connect(m_close, &QPushButton::clicked, this, &AgentPassportView::reject);
    connect(m_reload, &QPushButton::clicked, this, &AgentPassportView::startLoad);
    connect(m_retry, &QPushButton::clicked, this, &AgentPassportView::startLoad);
    connect(m_sections, &QTabBar::currentChanged, this, &AgentPassportView::rebuildSection);
    // The first click sends nothing. The text is asked for at this moment, so it describes the
    // edits as they stand now, and the save waits for the second button.
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_saveConfirmationText->setText(m_editor->saveConfirmationText());
        m_saveConfirmation->show();
    });
    connect(cancelSave, &QPushButton::clicked, m_saveConfirmation, &QWidget::hide);
    connect(confirmSave, &QPushButton::clicked, this, [this] {
        m_saveConfirmation->hide();
        // The coroutine works on the editor and touches no widget; its outcome reaches the sheet
        // through the changed signal.
        AgentPassportEditor *passport = m_editor;
        m_task.start([passport](CancellationToken) { return passport->save(); });
    });
    connect(cancelDiscard, &QPushButton::clicked, m_discardConfirmation, &QWidget::hide);
    // Calls the base class's reject directly. This class's own reject would find the edits still
    // in the draft and show the same question again.
    connect(discard, &QPushButton::clicked, this, [this] {
        QDialog::reject();
        // The changes were all that held the quit: it goes on, asked again as Ctrl+Q asks it (the window's Quit).
        if (std::exchange(m_quitHeld, false)) {
            // Runs from the event loop once this click handler has returned and the sheet is
            // hidden. The context object is the application, so the call does not depend on the
            // sheet still existing.
            QTimer::singleShot(0, qApp, [] {
                // Triggers the first action named quitAction found under a top-level window. If no
                // window has one, the application is told to quit directly.
                for (QWidget *window : QApplication::topLevelWidgets()) {
                    if (auto *quit = window->findChild<QAction *>(QStringLiteral("quitAction"))) {
                        quit->trigger();
                        return;
                    }
                }
                QCoreApplication::quit();
            });
        }
    });
    connect(m_teach, &QPushButton::clicked, this, [this] {
        // canTeach is false while there are unsaved edits, and the read that follows training
        // would replace the draft that holds them.
        if (!m_openTraining || !m_editor->canTeach())
            return;
        // A null result means no training sheet was opened, and nothing is read again. Otherwise
        // the reload follows however the sheet was finished, accepted or not.
        if (QDialog *training = m_openTraining(m_editor->currentID(), m_editor->displayName()))
            connect(training, &QDialog::finished, this, &AgentPassportView::startLoad);
    });
    connect(m_editor, &AgentPassportEditor::changed, this, &AgentPassportView::refresh);
    refresh();
}

// Shared by the first show, Reload, Retry and the end of training. It uses the same slot as the
// save.
void AgentPassportView::startLoad()
{
    AgentPassportEditor *passport = m_editor;
    m_task.start([passport](CancellationToken) { return passport->load(); });
}

void AgentPassportView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A widget gets further show events, for example when its window is restored from the taskbar.
    // A read replaces the draft, so without this flag such an event would throw away unsaved
    // edits.
    if (!m_opened) {
        m_opened = true;
        startLoad();
    }
}

void AgentPassportView::reject()
{
    // Busy is tested before the changes: while a read or save is running the request is dropped
    // without a question.
    if (m_editor->busy())
        return;
    if (m_editor->closeNeedsConfirmation()) {
        m_discardConfirmation->show();
        return;
    }
    QDialog::reject();
}

// Handles closing by the window system or as part of closing all windows. The event must be
// ignored explicitly, or the sheet would go away with its edits. The base handler calls reject,
// whose two checks then pass because they were made here first.
void AgentPassportView::closeEvent(QCloseEvent *event)
{
    if (m_editor->busy() || m_editor->closeNeedsConfirmation()) {
        event->ignore();
        m_quitHeld = m_quitHeld || quitAskedOfWindows();
        // While busy no question appears, since its Discard button would close the sheet in the
        // middle of the operation.
        if (!m_editor->busy())
            m_discardConfirmation->show();
        return;
    }
    QDialog::closeEvent(event);
}

// Sums up what decides which cards exist, so refresh can tell a change of structure from a change
// of content. Tab 0 with rule a kept, rule b removed, no lessons and two reads gives "0|a+b-||2".
// Text, scope, enabled state and budget are left out on purpose: if they counted, each key press
// would rebuild the field being typed in and lose the cursor.
QString AgentPassportView::layoutSignature() const
{
    QString signature = QString::number(m_sections->currentIndex()) + u'|';
    if (!m_editor->draft())
        return signature;
    const AgentPassportDraft &draft = *m_editor->draft();
    for (const auto *entries : {&draft.rules, &draft.lessons}) {
        for (const AgentPassportEntry &entry : *entries)
            signature += entry.id + (entry.removed ? u'-' : u'+');
        signature += u'|';
    }
    // A read replaces the whole draft, edits included.
    return signature + QString::number(m_editor->readCount());
}

// Builds the card of one entry from the current draft. The draft must exist and hold the id in the
// chosen list, since the search result is used directly; rebuildSection takes its ids from that
// same draft.
QWidget *AgentPassportView::entryCard(bool lesson, const QString &id)
{
    const auto &entries = lesson ? m_editor->draft()->lessons : m_editor->draft()->rules;
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const AgentPassportEntry &entry) { return entry.id == id; });
    // The card is filled from this copy, but its signal handlers keep just the id. A later read
    // replaces the lists, and an id still finds its entry there or finds none.
    const AgentPassportEntry entry = *found;
    // Its place among the others: what names its controls to a screen reader.
    const qsizetype place = std::distance(entries.begin(), found) + 1;
    auto *card = new QFrame(m_content);
    card->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(card);
    column->setSpacing(10);
    column->setContentsMargins(14, 14, 14, 14);
    auto *top = new QHBoxLayout();
    if (lesson) {
        if (entry.film)
            top->addWidget(new QLabel(*entry.film, card));
    } else {
        // A rule marked for removal loses its checkbox and text field but keeps the scope box and
        // the button that takes the removal back.
        if (!entry.removed) {
            auto *enabled = new QCheckBox(text("Enabled"), card);
            // Named by what it turns on: every rule's box reads "Enabled" on the sheet.
            enabled->setAccessibleName(text("Use rule %1").arg(place));
            // Set before the connection below, so that filling the card is not reported to the
            // editor as an edit.
            enabled->setChecked(entry.enabled);
            connect(enabled, &QCheckBox::toggled, this, [this, id](bool on) { m_editor->setEntryEnabled(id, on); });
            top->addWidget(enabled);
        }
        auto *scope = new QComboBox(card);
        scope->setAccessibleName(text("Applies to"));
        scope->setMaximumWidth(240);
        for (const auto &[value, label] : kScopes)
            scope->addItem(text(label), QString::fromLatin1(value));
        if (scope->findData(entry.scope) < 0)
            scope->addItem(entry.scope, entry.scope); // a stage this build does not know keeps its own name
        // The index is found by data, not by label, which differs between languages. It is also
        // set before connecting, as adding the first item and selecting another both emit
        // currentIndexChanged.
        scope->setCurrentIndex(scope->findData(entry.scope));
        connect(scope, &QComboBox::currentIndexChanged, this,
            [this, id, scope](int) { m_editor->setEntryScope(id, scope->currentData().toString()); });
        top->addWidget(scope);
    }
    top->addStretch(1);
    auto *remove = new TessaryButton(ButtonKind::quiet, entry.removed ? text("Undo removal") : text("Remove"), card);
    // Every entry's button reads the same on the sheet: a screen reader hears which entry it takes out or back.
    if (lesson)
        remove->setAccessibleName((entry.removed ? text("Undo removal of lesson %1") : text("Remove lesson %1")).arg(place));
    else
        remove->setAccessibleName((entry.removed ? text("Undo removal of rule %1") : text("Remove rule %1")).arg(place));
    connect(remove, &QPushButton::clicked, this, [this, lesson, id] { m_editor->toggleEntryRemoved(lesson, id); });
    top->addWidget(remove);
    column->addLayout(top);
    if (entry.removed) {
        column->addWidget(new QLabel(text("Will be removed when you save."), card));
    } else {
        // What is pasted is held to twice an entry's limit.
        auto *editor = new SentTextField(AgentPassportDraft::kTextLimit, card);
        // Also filled before connecting, since setPlainText emits textChanged.
        editor->setPlainText(entry.text);
        // Named by what it holds and where it stands, as a screen reader meets it among the others.
        editor->setAccessibleName((lesson ? text("Lesson %1") : text("Rule %1")).arg(place));
        editor->setMinimumHeight(70);
        editor->setMaximumHeight(130);
        // The handler writes into the draft by id. The signature stays the same while typing, so
        // this field survives the refresh that follows.
        connect(editor, &QPlainTextEdit::textChanged, this,
            [this, lesson, id, editor] { m_editor->setEntryText(lesson, id, editor->toPlainText()); });
        column->addWidget(editor);
    }
    return card;
}

// Replaces the whole scrolled content with widgets for the current tab. The signature is stored
// along with it, so the next refresh rebuilds when something structural has changed since this
// point.
void AgentPassportView::rebuildSection()
{
    m_signature = layoutSignature();
    m_content = new QWidget();
    auto *column = new QVBoxLayout(m_content);
    column->setSpacing(16);
    if (m_editor->draft()) {
        const AgentPassportDraft &draft = *m_editor->draft();
        switch (m_sections->currentIndex()) {
        case 0: {
            // Shown above the rules when the details hold this key as plain text; a missing key or
            // another kind of value adds nothing. Within the inner block the name text is the
            // value and hides the lookup function.
            if (const auto manner = m_editor->details().find(QStringLiteral("manner")); manner != m_editor->details().end()) {
                if (const auto text = manner->second.plainText())
                    column->addWidget(wrapped(*text, m_content));
            }
            for (const AgentPassportEntry &rule : draft.rules)
                column->addWidget(entryCard(false, rule.id));
            auto *add = new TessaryButton(ButtonKind::secondary, text("Add rule"), m_content);
            connect(add, &QPushButton::clicked, m_editor, &AgentPassportEditor::addRule);
            column->addWidget(add, 0, Qt::AlignLeft);
            break;
        }
        case 1:
            if (draft.lessons.empty())
                column->addWidget(new QLabel(text("No lessons from footage yet."), m_content));
            for (const AgentPassportEntry &lesson : draft.lessons)
                column->addWidget(entryCard(true, lesson.id));
            break;
        default: {
            // Without a limit from the server there is nothing to compare an edit with, so a
            // notice stands in place of the field.
            if (!draft.originalBudget) {
                column->addWidget(new QLabel(text("This server has not provided the agent's spending limit."), m_content));
            } else {
                column->addWidget(new QLabel(text("Automatic run spending limit"), m_content));
                // The constructor sets the text before the signal is connected, so building the
                // field changes nothing in the draft.
                auto *budget = new QLineEdit(draft.budget, m_content);
                budget->setPlaceholderText(text("Credits"));
                budget->setAccessibleName(text("Automatic run spending limit"));
                budget->setFixedWidth(180);
                connect(budget, &QLineEdit::textChanged, m_editor, &AgentPassportEditor::setBudget);
                column->addWidget(budget);
                column->addWidget(new QLabel(text("0 means no spending limit."), m_content));
            }
            // These rows are read-only. The title is looked up as a client text, while the key
            // goes unchanged to detailText.
            for (const auto &[title, key] : {std::pair{"Footage review model", "watch_model"},
                     std::pair{"Location image engine", "image_engine_locations"},
                     std::pair{"Character image engine", "image_engine_characters"}}) {
                column->addWidget(new QLabel(text(title), m_content));
                column->addWidget(new QLabel(m_editor->detailText(key), m_content));
            }
            break;
        }
        }
    }
    // Takes the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);
    // The scroll area takes ownership of the new widget and deletes the one it held.
    m_scroll->setWidget(m_content);
}

// Runs on each change of the editor and reads all of its state again, so it does not matter which
// change caused the call.
void AgentPassportView::refresh()
{
    const AgentPassportEditor &passport = *m_editor;
    m_name->setText(passport.displayName());
    setWindowTitle(passport.displayName());
    m_lockedNotice->setVisible(passport.locked());
    m_copyNotice->setVisible(passport.savedCopy());
    m_failure->setText(passport.failure().value_or(QString()));
    m_failure->setVisible(passport.failure().has_value());
    m_unconfirmed->setVisible(passport.mustReload());
    m_reload->setEnabled(!passport.busy());
    const bool hasDraft = passport.draft().has_value();
    m_sections->setVisible(hasDraft);
    m_scroll->setVisible(hasDraft);
    // Without a draft exactly one of these two shows: the loading text while busy, Retry
    // otherwise. With a draft both are hidden.
    m_loading->setVisible(!hasDraft && passport.busy());
    m_retry->setVisible(!hasDraft && !passport.busy());
    if (layoutSignature() != m_signature || !m_content)
        rebuildSection();
    // Comes after a possible rebuild because a fresh content widget starts enabled. Disabling the
    // container locks all cards at once and leaves their text in place.
    m_content->setEnabled(passport.canEdit());
    m_close->setEnabled(!passport.busy());
    // Without a draft there are no changes, so canTeach alone would also allow teaching before
    // anything was read.
    m_teach->setEnabled(passport.canTeach() && hasDraft);
    m_save->setEnabled(passport.canSave());
}

} // namespace tessary
