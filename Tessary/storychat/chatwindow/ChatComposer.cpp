/*
 * Builds the composer panel of the chat screen and keeps it in step with ChatScreenState. Input
 * goes one way: typing, sending, dropped files and menu choices call the state. Changes come back
 * through its signals, which run refresh for the widgets, rebuildChips for the attachments and
 * syncConfirmation for the question asked before sending. The panel keeps no copy of the message
 * beyond what the text field shows; the state's text is the one that counts. Asynchronous calls
 * are started with QCoro::connect and an empty continuation, because their outcome arrives through
 * the signals.
 */
#include "Tessary/storychat/chatwindow/ChatComposer.h"

#include "Tessary/storychat/workspace/StoryChatComposerRules.h"
#include "Tessary/ui/SentTextField.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "Tessary/storychat/ideas/IdeaSettingChoices.h"
#include "Tessary/storychat/ideas/SettingCapsule.h"
#include "Tessary/storychat/ideas/StoryChatIdeaControls.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PopoverAccessibility.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace tessary {

namespace {

// The film screen's text colour, on a button's label too.
void setTextColour(QWidget *label, const QColor &colour)
{
    setStoryChatTextColour(label, colour);
    // Fetched after the call above, so that whatever it set in the palette stays and only the
    // button text is added.
    QPalette palette = label->palette();
    palette.setColor(QPalette::ButtonText, colour);
    label->setPalette(palette);
}

QLabel *smallLabel(QWidget *parent, const char *name, qreal px)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(uiFont(px));
    // File names and notices are shown as they are; with automatic detection, a name that looks
    // like markup would be rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A file on this computer: what it is, the screen's attach judges by its contents (and says why it refuses one).
bool isLocalFile(const QUrl &url)
{
    // A web address fails the first test, a folder or a missing path the second.
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile();
}

} // namespace

// Creates the rows from top to bottom, connects them, then fills in texts and values. The state
// and its idea() must exist here, since both are used without a check; the other methods do check
// m_state. Texts that depend on the language are left to changeEvent.
ChatComposer::ChatComposer(ChatScreenState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("chatScreen.composerPanel"));
    // The panel takes the drops and the field refuses them, so a file dropped on the text is
    // attached by the panel and not handled by the editor.
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    m_chips = new QWidget(this);
    m_chipLayout = new FlowLayout(7, FlowLineAlignment::centre, m_chips);
    column->addWidget(m_chips);

    m_field = new SentTextField(StoryChatComposerRules::kMaximumTextLength, this);
    m_field->setObjectName(QStringLiteral("chatScreen.composer"));
    m_field->setFont(uiFont(13));
    // Tab moves to the next control and types no tab character.
    m_field->setTabChangesFocus(true);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setAcceptDrops(false);
    column->addWidget(m_field);
    // The message's count once it comes near its limit, its sentence once it is over.
    m_count = smallLabel(this, "chatScreen.count", 10.5);
    m_count->hide();
    column->addWidget(m_count);

    // Context meter, compact button, its spinner and its note. refresh shows or hides each on its
    // own, and the whole row when none of them applies.
    m_contextRow = new QWidget(this);
    auto *context = new QHBoxLayout(m_contextRow);
    context->setContentsMargins(0, 0, 0, 0);
    context->setSpacing(8);
    m_meter = smallLabel(m_contextRow, "chatScreen.contextMeter", 10.5);
    m_meter->setFont(monospaceFont(10.5));
    context->addWidget(m_meter);
    m_compact = new TessaryButton(ButtonKind::quiet, m_contextRow);
    m_compact->setObjectName(QStringLiteral("chatScreen.compact"));
    m_compact->setLabelSize(11);
    context->addWidget(m_compact);
    m_compactSpinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 1, m_contextRow);
    m_compactSpinner->setFixedSize(12, 12);
    context->addWidget(m_compactSpinner);
    m_note = smallLabel(m_contextRow, "chatScreen.compactNote", 10.5);
    context->addWidget(m_note);
    context->addStretch(1);
    column->addWidget(m_contextRow);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(9);
    // A film's thread: the film's settings in their compact form (Model, Depth, Format, Language, Creativity), saved
    // with the film; the manner chosen there is the one every request of the window carries.
    QPointer<ChatScreenState> guard(m_state);
    m_filmSettings = new StoryChatIdeaControls(*m_state->idea(), StoryChatIdeaControls::Form::compact, true, this);
    m_filmSettings->setObjectName(QStringLiteral("chatScreen.filmSettings"));
    // The callbacks hold a QPointer, not the panel or a bare pointer: should the state be
    // destroyed first, the pointer is null and they do nothing.
    m_filmSettings->save = [guard] {
        if (guard)
            QCoro::connect(guard->saveFilmSettings(), guard.data(), [] {});
    };
    m_filmSettings->reload = [guard] {
        if (guard)
            QCoro::connect(guard->reloadFilmSettings(), guard.data(), [] {});
    };
    bindIdeaChoiceSources(*m_filmSettings, m_state->model());
    bar->addWidget(m_filmSettings);
    // Any other thread: the chat model and the manner.
    m_menus = new QWidget(this);
    m_menus->setObjectName(QStringLiteral("chatScreen.menus"));
    auto *menus = new QHBoxLayout(m_menus);
    menus->setContentsMargins(0, 0, 0, 0);
    menus->setSpacing(6);
    m_model = new TessaryButton(ButtonKind::quiet, m_menus);
    m_model->setObjectName(QStringLiteral("chatScreen.model"));
    m_model->setLabelSize(12);
    menus->addWidget(m_model);
    // The capsule reads and writes the manner through the state and is given no value here;
    // refresh has it read again after a change.
    m_manner = new SettingCapsule(QStringLiteral("Manner"),
        [guard] { return guard ? guard->creativity() : QString(); },
        [guard](const QString &value) {
            if (guard)
                guard->setCreativity(value);
        },
        creativityChoices(), false, m_menus);
    m_manner->setObjectName(QStringLiteral("chatScreen.manner"));
    menus->addWidget(m_manner);
    bar->addWidget(m_menus);
    bar->addStretch(1);
    m_notice = smallLabel(this, "chatScreen.spendNotice", 11);
    bar->addWidget(m_notice);
    m_quoting = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 1, this);
    m_quoting->setObjectName(QStringLiteral("chatScreen.quoting"));
    m_quoting->setFixedSize(16, 16);
    bar->addWidget(m_quoting);
    m_send = new TessaryButton(ButtonKind::primary, this);
    m_send->setObjectName(QStringLiteral("chatScreen.send"));
    // Ctrl+Return clicks the button. The Return key in the field has its own handler below, and
    // both end in send().
    m_send->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    bar->addWidget(m_send);
    column->addLayout(bar);

    // Bindings.
    installReturnKeyHandler(m_field, [guard] { return guard && guard->canSend(); },
        [guard] {
            // Starts the same send() as the button, but with the state as its context and not the
            // panel.
            if (guard)
                QCoro::connect(guard->send(), guard.data(), [] {});
        });
    // Text that already equals the state's is not written back. The height is fitted in either
    // case, since the field's content has changed.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_state && m_state->text() != m_field->toPlainText())
            m_state->setText(m_field->toPlainText());
        fitField();
    });
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (m_state)
            QCoro::connect(m_state->send(), this, [] {});
    });
    connect(m_compact, &QPushButton::clicked, this, [this] {
        if (m_state)
            QCoro::connect(m_state->compactContext(), this, [] {});
    });
    // A menu button to a screen reader too: its menu is made as it opens, and found under it while open.
    followMenuButton(m_model);
    connect(m_model, &QPushButton::clicked, this, [this] {
        // The composer may be swapped out while the menu is open: the menu goes with it.
        QMenu *menu = makeItemMenu(this, QStringLiteral("chatScreen.modelMenu"));
        fillModelMenu(*menu);
        showButtonMenu(m_model, menu);
    });
    // refresh reads everything anew and changes nothing in the state, so the signals may arrive in
    // any order and more than once for one event.
    for (const auto signal : {&ChatScreenState::composerChanged, &ChatScreenState::sendingChanged,
             &ChatScreenState::selectionChanged, &ChatScreenState::threadChanged, &ChatScreenState::busyChanged,
             &ChatScreenState::pendingChanged})
        connect(m_state, signal, this, &ChatComposer::refresh);
    // The dimming of the chips depends on a running upload, so they follow this signal. They are
    // not rebuilt on composerChanged: a changed set of attachments shows up here only when
    // sendingChanged is emitted too.
    connect(m_state, &ChatScreenState::sendingChanged, this, &ChatComposer::rebuildChips);
    // Connected last of the three, so the panel is up to date before the question opens or closes.
    connect(m_state, &ChatScreenState::sendingChanged, this, &ChatComposer::syncConfirmation);
    connect(m_state->compacting(), &SceneFreeAction::busyChanged, this, &ChatComposer::refresh);
    StoryChatIdeaState *idea = m_state->idea();
    for (const auto signal : {&StoryChatIdeaState::settingsChanged, &StoryChatIdeaState::flagsChanged,
             &StoryChatIdeaState::pendingChanged})
        connect(idea, signal, this, &ChatComposer::refresh);
    // Without lists there is nothing to follow; refresh and fillModelMenu handle that case by
    // themselves.
    if (StoryChatLists *lists = m_state->lists())
        connect(lists, &StoryChatLists::chatModelsChanged, this, &ChatComposer::refresh);
    followColorScheme(this, [this](ColorScheme) { applyColors(); });
    // A null event asks for the first filling of the texts. It must come after every widget has
    // been made, because changeEvent and the refresh it ends in touch nearly all of them.
    changeEvent(nullptr);
    rebuildChips();
    fitField();
}

// Sets the texts at construction (null event) and after a change of language. Events of other
// types go to QWidget and stop there.
void ChatComposer::changeEvent(QEvent *event)
{
    if (event) {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::LanguageChange)
            return;
    }
    m_field->setAccessibleName(storyChatText("Write to the director"));
    m_field->setPlaceholderText(storyChatText("Message the director"));
    m_compact->setText(storyChatText("Compact"));
    m_compact->setToolTip(
        storyChatText("Folds the older messages into a summary. Free; the conversation itself stays."));
    // The choices carry translated titles, so they are made again for the new language.
    m_manner->setChoices(creativityChoices());
    refresh();
}

// Sets the colours that depend on the scheme alone. The meter and the count are coloured by
// refresh, since theirs also depend on the state, and the chips get their colours when they are
// built, hence the two calls at the end.
void ChatComposer::applyColors()
{
    const ColorScheme scheme = currentColorScheme();
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, namedColor(NamedColor::appField, scheme));
    palette.setColor(QPalette::Text, primaryColor(scheme));
    palette.setColor(QPalette::PlaceholderText, tertiaryColor(scheme));
    m_field->setPalette(palette);
    setTextColour(m_note, secondaryColor(scheme));
    setTextColour(m_notice, secondaryColor(scheme));
    setTextColour(m_compact, namedColor(NamedColor::appCoral, scheme));
    refresh();
    rebuildChips();
}

void ChatComposer::fitField()
{
    // From 54 to 120 px with the text; it scrolls beyond that.
    const int lines = std::max(1, m_field->document()->lineCount());
    // With a line spacing of 16 px, one line gives 34 and is raised to 54, four lines give 82, and
    // seven give 130 and are cut to 120.
    const int height = QFontMetrics(m_field->font()).lineSpacing() * lines + 18;
    m_field->setFixedHeight(std::clamp(height, 54, 120));
}

// Brings the widgets into line with the state. The chips and the confirmation sheet have methods
// of their own.
void ChatComposer::refresh()
{
    if (!m_state)
        return;
    const ColorScheme scheme = currentColorScheme();
    // Written only when the texts differ: setting the same text again would throw the cursor to
    // the end at each keystroke. The blocker keeps textChanged from firing, so the height has to
    // be fitted here by hand.
    if (m_field->toPlainText() != m_state->text()) {
        const QSignalBlocker quiet(m_field);
        m_field->setPlainText(m_state->text());
        m_field->moveCursor(QTextCursor::End);
        fitField();
    }
    const std::optional<qint64> tokens = m_state->contextTokens();
    // The row also appears without a token count, for a note or a running compaction; the meter
    // and the button need the count.
    m_contextRow->setVisible(tokens.has_value() || m_state->compactNote().has_value() || m_state->compacting()->busy());
    m_meter->setVisible(tokens.has_value());
    m_compact->setVisible(tokens.has_value());
    if (tokens)
        m_meter->setText(contextMeterText(*tokens, AppLanguage::current()));
    setTextColour(m_meter, m_state->contextHeavy() ? namedColor(NamedColor::appAccent, scheme) : secondaryColor(scheme));
    m_compact->setEnabled(!m_state->compacting()->busy());
    m_compactSpinner->setVisible(m_state->compacting()->busy());
    m_note->setText(m_state->compactNote().value_or(QString()));
    m_note->setVisible(m_state->compactNote().has_value());

    const std::optional<ChatThread> &selected = m_state->selected();
    // No selection counts as no film, so the model and manner menus show then.
    const bool film = selected && selected->filmID;
    m_filmSettings->setVisible(film);
    m_menus->setVisible(!film);
    if (!film) {
        m_manner->refresh();
        QString label = storyChatText("Model");
        if (const StoryChatLists *lists = m_state->lists()) {
            // When no option matches the selected model, the label stays at the general word.
            for (const ChatModelOption &option : lists->chatModels()) {
                if (lists->selectedChatModel() == option.id)
                    label = chatModelMenuEntry(option, AppLanguage::current()).label;
            }
        }
        m_model->setText(label + QStringLiteral(" \u25be"));
        // Read as the model it names, not its arrow.
        m_model->setAccessibleName(label);
    }
    m_notice->setText(m_state->spendNotice());
    m_notice->setVisible(!m_state->spendNotice().isEmpty());
    m_quoting->setVisible(m_state->quoting());
    const SentTextLimit limit = StoryChatComposerRules::textLimit(m_state->text());
    // A paste that was cut says so first: the count is of what was kept, not of what was pasted.
    const std::optional<QString> tooLong
        = afterPasteCut(limit.refusal(storyChatText("The message is too long: %1 of %2 characters."), AppLanguage::current()),
            pasteCutOf(m_field), storyChatText(kPasteCutFormat), AppLanguage::current());
    const std::optional<QString> count = limit.countText(AppLanguage::current());
    // The refusal takes the place of the count, while the accessible name keeps the numbers.
    // Whether the label shows at all depends on the count alone.
    m_count->setText(tooLong ? *tooLong : count.value_or(QString()));
    m_count->setAccessibleName(count ? storyChatText("Characters") + u' ' + *count : QString());
    setTextColour(m_count, tooLong ? namedColor(NamedColor::appCoral, scheme) : secondaryColor(scheme));
    m_count->setVisible(count.has_value());
    m_send->setText(m_state->sendLabel());
    m_send->setEnabled(m_state->canSend());
    // The same sentence is repeated at the button; an empty text removes the tooltip.
    m_send->setToolTip(tooLong.value_or(QString()));
}

// Fills a menu freshly made for each opening, so the check mark and the prices are those of that
// moment.
void ChatComposer::fillModelMenu(QMenu &menu)
{
    const StoryChatLists *lists = m_state ? m_state->lists() : nullptr;
    // With no models to offer, a disabled line explains the situation in place of an empty menu.
    if (!lists || lists->chatModels().empty()) {
        menu.addAction(storyChatText("The service chooses"))->setEnabled(false);
        return;
    }
    for (const ChatModelOption &option : lists->chatModels()) {
        const ChatModelMenuEntry entry = chatModelMenuEntry(option, AppLanguage::current());
        // A model with a price reads "label · price"; one without shows its label and no trailing
        // dot.
        QAction *action = menu.addAction(entry.price.isEmpty() ? entry.label : entry.label + QStringLiteral("  \u00b7  ") + entry.price);
        action->setCheckable(true);
        action->setChecked(lists->selectedChatModel() == option.id);
        action->setData(option.id);
        QPointer<ChatScreenState> state(m_state);
        // A copy, because the list that holds the option may be replaced while the menu is open.
        const QString id = option.id;
        connect(action, &QAction::triggered, this, [state, id] {
            if (state)
                QCoro::connect(state->chooseChatModel(id), state.data(), [] {});
        });
    }
}

// Throws the chips away and builds one for each attachment of the state, in the state's order.
void ChatComposer::rebuildChips()
{
    if (!m_state)
        return;
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget goes by deleteLater because a chip's own remove button can lead here, and it must
    // outlive its click. It is hidden at once so that it does not linger on screen until then.
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const ColorScheme scheme = currentColorScheme();
    for (const StoryChatAttachment &attachment : m_state->attachments()) {
        auto *chip = new QWidget(m_chips);
        chip->setObjectName(QStringLiteral("chatScreen.attachment"));
        // Kept as a property so that attachmentNames can read it without looking into the chip's
        // label.
        chip->setProperty("fileName", attachment.file.fileName());
        chip->setFixedHeight(26);
        chip->setAutoFillBackground(true);
        QPalette palette = chip->palette();
        palette.setColor(QPalette::Window, withOpacity(primaryColor(scheme), 0.06));
        chip->setPalette(palette);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(9, 0, 5, 0);
        row->setSpacing(6);
        QLabel *name = smallLabel(chip, "chatScreen.attachmentName", 11);
        name->setText(attachment.file.fileName());
        // Dimmed while its send uploads it.
        setTextColour(name, m_state->uploadingPictures() && !attachment.uploadedID ? secondaryColor(scheme) : primaryColor(scheme));
        row->addWidget(name);
        auto *remove = new TessaryButton(ButtonKind::quiet, chip);
        remove->setObjectName(QStringLiteral("chatScreen.removeAttachment"));
        remove->setIcon(symbolIcon(QStringLiteral("xmark"), SymbolTone::secondary));
        remove->setIconSize(QSize(8, 8));
        remove->setFixedSize(18, 18);
        remove->setAccessibleName(storyChatText("Remove the attachment"));
        // The id is copied and the attachment looked up again on the click, since the state's list
        // may have changed by then.
        const QUuid id = attachment.id;
        QPointer<ChatScreenState> state(m_state);
        connect(remove, &QPushButton::clicked, this, [state, id] {
            if (state)
                state->removeAttachment(id);
        });
        row->addWidget(remove);
        m_chipLayout->addWidget(chip);
    }
    m_chips->setVisible(!m_state->attachments().empty());
    // A rebuild includes a refresh, so callers need no second call.
    refresh();
}

QStringList ChatComposer::attachmentNames() const
{
    QStringList names;
    // Chips removed by rebuildChips remain children of m_chips until the event loop deletes them.
    // They are no longer in the layout, so indexOf gives -1 and their names are left out.
    for (QWidget *chip : m_chips->findChildren<QWidget *>(QStringLiteral("chatScreen.attachment"))) {
        if (m_chipLayout->indexOf(chip) >= 0)
            names << chip->property("fileName").toString();
    }
    return names;
}

// Hands each local file to the state and skips the rest: of a picture and a folder dropped
// together, only the picture goes on. True means that at least one file was handed over, not that
// the state took it; attach decides that later.
bool ChatComposer::acceptFiles(const QList<QUrl> &urls)
{
    bool any = false;
    for (const QUrl &url : urls) {
        if (!isLocalFile(url) || !m_state)
            continue;
        any = true;
        QCoro::connect(m_state->attach(url), this, [] {});
    }
    return any;
}

void ChatComposer::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // One usable file is enough to accept the drag; acceptFiles sorts out the others on the drop.
    if (std::any_of(urls.begin(), urls.end(), isLocalFile))
        event->acceptProposedAction();
}

void ChatComposer::dropEvent(QDropEvent *event)
{
    if (acceptFiles(event->mimeData()->urls()))
        event->acceptProposedAction();
}

// Makes the sheet match the state's confirming(): opens it when a question is pending, closes it
// when the question is gone, and leaves an open one alone.
void ChatComposer::syncConfirmation()
{
    if (!m_state)
        return;
    if (!m_state->confirming()) {
        // The question was settled elsewhere. done() runs the finished handler below, which finds
        // confirming() false and so discards nothing.
        if (m_confirmation && m_confirmation->isVisible())
            m_confirmation->done(QDialog::Rejected);
        return;
    }
    // sendingChanged can arrive again while the question is open; this keeps a second sheet from
    // being stacked on the first.
    if (m_confirmation)
        return;
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("chatScreen.confirmSend"));
    form->setFixedWidth(400);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);
    auto *title = new QLabel(storyChatText("Send this message?"), form);
    title->setFont(uiFont(15, QFont::DemiBold));
    column->addWidget(title);
    auto *message = new QLabel(
        storyChatText("The director answers with credits at Vemaris rates. Nothing is spent until you confirm."), form);
    message->setWordWrap(true);
    message->setFont(uiFont(12));
    column->addWidget(message);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new TessaryButton(ButtonKind::secondary, storyChatText("Cancel"), form);
    cancel->setObjectName(QStringLiteral("chatScreen.confirmSend.cancel"));
    // The label is read once, as the sheet is built, and does not follow later changes of the
    // state.
    auto *send = new TessaryButton(ButtonKind::primary, m_state->confirmationLabel(), form);
    send->setObjectName(QStringLiteral("chatScreen.confirmSend.send"));
    send->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(send);
    column->addLayout(buttons);
    auto *sheet = new SheetDialog(window(), form);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation = sheet;
    QPointer<ChatScreenState> state(m_state);
    // Shared by the two handlers below, so that the closing one can tell a sent message from a
    // dismissed sheet.
    const auto sent = std::make_shared<bool>(false);
    // The flag is set before confirmSend, because that call may change the state and have
    // syncConfirmation close the sheet as rejected; the finished handler must already know that
    // the message was sent.
    connect(send, &QPushButton::clicked, sheet, [state, sheet, sent] {
        *sent = true;
        if (state)
            state->confirmSend();
        sheet->accept();
    });
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    // Closed any other way than by sending: the message goes back to the composer.
    connect(sheet, &QDialog::finished, this, [state, sent] {
        // Discards only if the state still lives, nothing was sent and the question is still
        // pending.
        if (state && !*sent && state->confirming())
            state->discardPending();
    });
    // open() returns at once and does not wait for an answer, so the handlers above have to be
    // connected before it and carry the outcome.
    sheet->open();
    send->setFocus();
}

} // namespace tessary
