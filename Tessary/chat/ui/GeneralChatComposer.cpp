/*
 * Lays out the chat's input area and keeps it in step with GeneralChatController, which holds the
 * draft, the attachments, the chosen model and the sending state. Typing goes from the field to
 * the controller, and the controller's signals come back through refresh(), which rewrites the
 * widgets from its current state; m_writing keeps those two directions from feeding each other.
 * Picking pictures and dictating run as coroutines that check their cancellation token after
 * waiting, then hand their result to the controller. Widgets must exist before the signals are
 * connected, because refresh() and retranslate() use most of them without a null check.
 */
#include "Tessary/chat/ui/GeneralChatComposer.h"

#include "Tessary/config/AppLanguage.h"

#include "Tessary/chat/screen/ChatComposerRules.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/ui/SentTextField.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/DictationRecorder.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/RoundButtonSetup.h"
#include "Tessary/ui/Symbols.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QToolButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QVBoxLayout>

namespace tessary::GeneralChat {

namespace {

constexpr int kMaxLines = 8;

// A round button of 28 px: a white symbol on the accent, or on the primary colour at 18 % while disabled.
class RoundButton final : public QAbstractButton {
public:
    RoundButton(QString symbol, QWidget *parent) : QAbstractButton(parent), m_symbol(std::move(symbol))
    {
        setUpRoundButton(*this, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = currentColorScheme();
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? namedColor(NamedColor::appCoral, scheme) : withOpacity(primaryColor(scheme), 0.18));
        // Half a pixel in on each side keeps the smoothed edge of the circle inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const QIcon icon = symbolIcon(m_symbol, QColor(Qt::white));
        // Seven pixels off each side leave a symbol of 14 by 14 in a button of 28.
        icon.paint(&painter, rect().adjusted(7, 7, -7, -7));
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(namedColor(NamedColor::appAccent, scheme), 2));
            // The focus ring's pen is 2 px wide and centred on its path, so an inset of 1 keeps
            // its outer edge within the widget.
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    QString m_symbol;
};

} // namespace

// Each callback holds the shared pointer, so the recorder lives at least as long as one of them or
// a copy of it does.
void offerDictation(ComposerServices &services, std::shared_ptr<DictationRecorder> recorder)
{
    services.dictationUnavailable = [recorder] { return recorder->unavailable(); };
    services.dictate = [recorder]() -> QCoro::Task<QString> { co_return co_await recorder->dictate(); };
    services.stopDictation = [recorder] { recorder->stop(); };
    services.followDictationAvailability = [recorder](QObject *context, std::function<void()> changed) {
        // The context object bounds the connection: when it is destroyed, Qt drops the connection
        // and `changed` is not called again.
        QObject::connect(recorder.get(), &DictationRecorder::availabilityChanged, context, std::move(changed));
        // The inputs are followed while the view is on show.
        if (auto *view = qobject_cast<QWidget *>(context))
            recorder->followInputsWhileShown(view);
    };
}

// Gives the weekly token count for the free chat line, or none when the line should not show: no
// model chosen, no free chat known, a subscriber, no weekly count, or a model that is not free.
// For example, 50000 weekly tokens and a free model give 50000; the same account with a paid model
// gives none.
std::optional<double> freeChatLineTokens(const std::vector<Model> &models, const std::optional<QString> &modelID,
    const std::optional<FreeChat> &freeChat)
{
    if (!modelID || !freeChat || freeChat->subscriber || !freeChat->weeklyTokens)
        return std::nullopt;
    // The chosen ID may name a model that is not in the list, for instance while the list is still
    // empty; that counts as no line.
    const auto model = std::find_if(models.begin(), models.end(), [&](const Model &each) { return each.id == *modelID; });
    if (model == models.end() || !model->isFree)
        return std::nullopt;
    return freeChat->weeklyTokens;
}

GeneralChatComposer::GeneralChatComposer(GeneralChatController *controller, std::function<QString(const QString &)> localized,
    QWidget *parent, ComposerServices services)
    : QWidget(parent), m_controller(controller), m_localized(std::move(localized)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("chat.composer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 14);
    column->setSpacing(8);

    // The pictures attached to the next message.
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("chat.composer.attachments"));
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(7);
    column->addWidget(m_chips);
    m_attachProblem = new QLabel(this);
    m_attachProblem->setObjectName(QStringLiteral("chat.composer.attachProblem"));
    m_attachProblem->setFont(uiFont(11));
    m_attachProblem->setTextFormat(Qt::PlainText);
    m_attachProblem->setWordWrap(true);
    m_attachProblem->setContentsMargins(6, 0, 6, 0);
    m_attachProblem->hide();
    column->addWidget(m_attachProblem);

    m_freeLine = new QLabel(this);
    m_freeLine->setObjectName(QStringLiteral("chat.composer.freeChat"));
    m_freeLine->setFont(uiFont(11));
    m_freeLine->setContentsMargins(6, 0, 6, 0);
    column->addWidget(m_freeLine);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("chat.composer.box"));
    auto *box = new QVBoxLayout(m_box);
    box->setContentsMargins(14, 11, 14, 11);
    box->setSpacing(6);
    // The field is given the length limit itself, and refresh() later asks it through pasteCutOf()
    // whether a paste was cut.
    m_field = new SentTextField(kMaxPromptLength, m_box);
    m_field->setObjectName(QStringLiteral("chat.composer.field"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setFont(uiFont(15));
    // Tab moves the focus on to the next control instead of putting a tab character into the
    // message.
    m_field->setTabChangesFocus(true);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The field and its viewport stay transparent, because the rounded box behind them is painted
    // by the composer's own paintEvent(); a filled background would cover it.
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setAutoFillBackground(false);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_field->installEventFilter(this);
    box->addWidget(m_field);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    // Makes one of the flat 28 px buttons of the toolbar. The symbol and object name are read as
    // Latin-1, so both have to be plain ASCII literals like the ones below.
    const auto toolButton = [this](const char *symbol, const char *name) {
        auto *button = new QToolButton(m_box);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setIcon(symbolIcon(QString::fromLatin1(symbol), SymbolTone::secondary));
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(28, 28);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_attach = toolButton("plus", "chat.composer.attach");
    toolbar->addWidget(m_attach);
    toolbar->addStretch(1);
    m_dictate = toolButton("mic", "chat.composer.dictate");
    toolbar->addWidget(m_dictate);
    // Stop and Send share the same place at the end of the row: refresh() shows exactly one of
    // them at a time.
    m_stop = new RoundButton(QStringLiteral("stop.fill"), m_box);
    m_stop->setObjectName(QStringLiteral("chat.composer.stop"));
    m_send = new RoundButton(QStringLiteral("arrow.up"), m_box);
    m_send->setObjectName(QStringLiteral("chat.composer.send"));
    toolbar->addWidget(m_stop);
    toolbar->addWidget(m_send);
    box->addLayout(toolbar);
    column->addWidget(m_box);

    // The status line: the model menu, the access chip, the model's price or free chat, and "Answering…" (or
    // "Answer stopped").
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(6, 0, 6, 0);
    statusRow->setSpacing(10);
    m_modelMenu = new ChipButton(this);
    m_modelMenu->setObjectName(QStringLiteral("chat.model.menu"));
    // The rows are handed over as a function rather than a list, so they can be built from the
    // models the controller has at that moment.
    m_modelMenu->setMenuItems([this] { return modelMenuItems(); });
    statusRow->addWidget(m_modelMenu);
    // Shown while the service takes the program's own tools.
    if (m_services.makeAccessChip && (m_access = m_services.makeAccessChip(this)))
        statusRow->addWidget(m_access);
    // As with the access chip, the factory may be unset or may return null; in both cases the row
    // simply has no such widget, and m_serviceToolsNote has to be tested before use.
    if (m_services.makeServiceToolsNote && (m_serviceToolsNote = m_services.makeServiceToolsNote(this)))
        statusRow->addWidget(m_serviceToolsNote);
    m_modelState = new QLabel(this);
    m_modelState->setObjectName(QStringLiteral("chat.composer.modelState"));
    m_modelState->setFont(uiFont(11));
    m_modelState->setTextFormat(Qt::PlainText);
    statusRow->addWidget(m_modelState);
    statusRow->addStretch(1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("chat.composer.status"));
    m_status->setFont(uiFont(11));
    statusRow->addWidget(m_status);
    column->addLayout(statusRow);
    // The count once the message comes near its limit, and the sentences once it is over (a cut paste and the
    // count): a line of its own under the status line, wrapped within the composer, so none of it is cut at its edge.
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("chat.composer.count"));
    m_count->setFont(uiFont(11));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setWordWrap(true);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_count->setContentsMargins(6, 0, 6, 0);
    column->addWidget(m_count);

    // The handler gets the sending test, the sending itself and the line break as separate
    // callbacks, so Return follows the same rule as the Send button.
    installReturnKeyHandler(m_field, [this] { return canSend(); }, [this] { send(); }, [this] { appendLineBreak(); });
    auto *sendShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), m_field);
    // The shortcut acts while the field or a child of it has the focus, so Ctrl+Return elsewhere
    // in the window is left alone.
    sendShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sendShortcut, &QShortcut::activated, this, [this] {
        if (canSend())
            send();
    });
    connect(m_send, &QAbstractButton::clicked, this, &GeneralChatComposer::send);
    connect(m_attach, &QAbstractButton::clicked, this, &GeneralChatComposer::pickPictures);
    connect(m_dictate, &QAbstractButton::clicked, this, &GeneralChatComposer::startDictation);
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (m_controller && m_controller->sending())
            m_controller->sending()->stopAnswer();
    });
    // The height is fitted for each change, also when refresh() replaced the text, but the rest
    // runs just for the user's own edits. m_writing is set around setDraftText() because its
    // textsChanged signal can run refresh() at once, which would otherwise put the text back into
    // the field and move the caret to the end while the user types in the middle.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        if (m_writing || !m_controller)
            return;
        m_writing = true;
        m_controller->setDraftText(m_field->toPlainText());
        m_writing = false;
        // Runs with m_writing cleared, so if the controller kept a different text than the one
        // typed, the field takes over the controller's.
        refresh();
    });
    // The controller may be null; the composer is then built without these connections, and
    // refresh() returns early.
    if (m_controller) {
        connect(m_controller, &GeneralChatController::threadChanged, this, &GeneralChatComposer::refresh);
        connect(m_controller, &GeneralChatController::modelsChanged, this, &GeneralChatComposer::refresh);
        connect(&m_controller->drafts(), &ChatDraftStore::pendingChanged, this, &GeneralChatComposer::refresh);
        connect(&m_controller->drafts(), &ChatDraftStore::textsChanged, this, &GeneralChatComposer::refresh);
        connect(&m_controller->drafts(), &ChatDraftStore::attachmentsChanged, this, &GeneralChatComposer::refresh);
        connect(m_controller, &GeneralChatController::uploadingPicturesChanged, this, &GeneralChatComposer::refresh);
        connect(m_controller, &GeneralChatController::attachProblemChanged, this, &GeneralChatComposer::refresh);
        connect(m_controller, &GeneralChatController::composerFocusRequested, this, [this] { m_field->setFocus(); });
    }
    // The Dictate button follows the microphones plugged in and removed while the chat is open.
    if (m_services.followDictationAvailability)
        m_services.followDictationAvailability(this, [this] { refresh(); });
    // Colours are set as style sheets from the scheme of the moment, so a change of scheme has to
    // set them again.
    followColorScheme(this, [this](ColorScheme) { retranslate(); });
    retranslate();
    // textChanged calls this too, but with an empty draft nothing changes in the field, so the
    // first height has to be set here.
    fitHeight();
}

// Looks the key up through the function given to the constructor; without one the key itself is
// shown.
QString GeneralChatComposer::text(const char *key) const
{
    const QString raw = QString::fromUtf8(key);
    return m_localized ? m_localized(raw) : raw;
}

// The one test behind Return, Ctrl+Return, the Send button and its tooltip. It is false without a
// controller or without its send controller.
bool GeneralChatComposer::canSend() const
{
    return m_controller && m_controller->sending() && m_controller->sending()->canSend();
}

void GeneralChatComposer::send()
{
    if (!canSend())
        return;
    // Here `send` is a callable held by the controller and may be unset. Its result is dropped:
    // the composer does not wait for the sending, and follows its progress through the
    // controller's signals.
    if (m_controller->send)
        (void)m_controller->send(*m_controller);
}

void GeneralChatComposer::appendLineBreak()
{
    // A fresh cursor on the document starts at the beginning, so it is moved to the end first: the
    // break goes after the whole text wherever the caret stood, and the caret then follows it.
    QTextCursor cursor(m_field->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n"));
    m_field->setTextCursor(cursor);
}

void GeneralChatComposer::fitHeight()
{
    // From one line to eight, then it scrolls.
    const QFontMetrics metrics(m_field->font());
    // The layout of a QPlainTextEdit gives its document height in lines, not pixels, and counts
    // wrapped lines too. With a line spacing of 18 and a margin of 4, three lines give 3 * 18 + 2
    // * 4 + 2 = 64 px; twenty lines are held at eight and give 154 px.
    const int lines = std::clamp(int(m_field->document()->size().height()), 1, kMaxLines);
    m_field->setFixedHeight(lines * metrics.lineSpacing() + 2 * int(m_field->document()->documentMargin()) + 2);
}

// Rewrites the state-dependent widgets from the controller. It is connected to many signals and
// may run often, so it has to stay free of side effects on the controller: the text it puts into
// the field is not reported back as an edit.
void GeneralChatComposer::refresh()
{
    if (!m_controller)
        return;
    const QString draft = m_controller->draftText();
    // The text is replaced just when it differs, since setPlainText() drops the undo history and
    // the caret's place even for equal text.
    if (!m_writing && m_field->toPlainText() != draft) {
        m_writing = true;
        m_field->setPlainText(draft);
        m_field->moveCursor(QTextCursor::End);
        m_writing = false;
    }
    // May be null while there is no send controller; Stop is then hidden and Send is shown
    // disabled.
    ChatSendController *sending = m_controller->sending();
    const bool stop = sending && sending->canStop();
    m_stop->setVisible(stop);
    m_send->setVisible(!stop);
    m_send->setEnabled(canSend());
    const SentTextLimit limit = chatMessageLimit(draft);
    const QString language = AppLanguage::current();
    // A paste that was cut says so first: the count is of what was kept, not of what was pasted.
    const std::optional<QString> tooLong = afterPasteCut(limit.refusal(text("The message is too long: %1 of %2 characters."), language),
        pasteCutOf(m_field), text(kPasteCutFormat), language);
    const std::optional<QString> count = limit.countText(language);
    // The refusal takes the place of the bare count, while the accessible name below keeps the
    // count in both cases.
    m_count->setText(tooLong ? *tooLong : count.value_or(QString()));
    m_count->setAccessibleName(count ? text("Characters") + u' ' + *count : QString());
    m_count->setVisible(count.has_value());
    m_count->setStyleSheet(textColorRule(tooLong ? namedColor(NamedColor::appCoral, currentColorScheme())
                                                 : tertiaryColor(currentColorScheme())));
    // The reasons are tried in order: a message over its limit explains itself first, then a
    // sendable one names its key, and what is left asks for a prompt.
    m_send->setToolTip(tooLong ? *tooLong : canSend() ? text("Send · Return") : text("Enter a prompt"));
    // Without a selected thread no ID is passed, which asks for the pending messages of a chat
    // that has no thread yet.
    const std::vector<PendingChatMessage> shown = m_controller->drafts().pendingShownIn(
        m_controller->selected() ? std::optional(m_controller->selected()->id) : std::nullopt, m_controller->messages());
    const QString status
        = composerStatusText(m_controller->turn(), messageOnItsWay(shown, m_controller->drafts().confirmingID()));
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_modelMenu->setTitle(modelMenuTitle(m_controller->models(), m_controller->modelID()));
    m_modelMenu->setAccessibleName(modelMenuName(m_controller->models(), m_controller->modelID()));
    if (m_access)
        m_access->setVisible(sending && sending->offersClientTools());
    const std::optional<ModelStateText> state
        = modelStateText(m_controller->models(), m_controller->modelID(), m_controller->freeChat());
    m_modelState->setText(state ? state->text : QString());
    m_modelState->setToolTip(state && state->help ? *state->help : QString());
    m_modelState->setVisible(state.has_value());
    const ColorScheme scheme = currentColorScheme();
    m_modelState->setStyleSheet(textColorRule(state && state->warning ? namedColor(NamedColor::appCoral, scheme)
                                                                      : tertiaryColor(scheme)));
    m_attach->setEnabled(m_services.fileChooser != nullptr);
    // Holds the reason why dictation cannot start, or none. Without a dictate service the reason
    // is fixed; with one but no dictationUnavailable callback, dictation counts as available.
    const std::optional<QString> noDictation = !m_services.dictate
        ? std::optional<QString>(text("Dictation is not available"))
        : (m_services.dictationUnavailable ? m_services.dictationUnavailable() : std::nullopt);
    // While dictating the button stays enabled whatever the reason says, because pressing it again
    // is how the recording is stopped, even if the microphone list changed meanwhile.
    m_dictate->setEnabled(m_dictating || !noDictation);
    m_dictate->setToolTip(m_dictating ? text("Listening… press again to stop") : noDictation ? *noDictation : text("Dictate"));
    rebuildChips();
    m_attachProblem->setText(m_controller->attachProblem().value_or(QString()));
    m_attachProblem->setVisible(m_controller->attachProblem().has_value());
    const std::optional<double> tokens
        = freeChatLineTokens(m_controller->models(), m_controller->modelID(), m_controller->freeChat());
    // Without tokens the label keeps its former text, which does no harm as it is hidden two lines
    // on.
    if (tokens)
        m_freeLine->setText(text("Free chat · %1 tokens a week").arg(formatCompactNumber(*tokens, QStringLiteral("en"))));
    m_freeLine->setVisible(tokens.has_value());
}

QList<PopoverMenuItem> GeneralChatComposer::modelMenuItems() const
{
    QList<PopoverMenuItem> items;
    if (!m_controller)
        return items;
    // The actions hold a guarded pointer instead of `this`, so a row chosen after the controller
    // is gone does nothing.
    const QPointer<GeneralChatController> state = m_controller;
    for (const ModelSection &section : menuSections(m_controller->models(), m_controller->freeChat())) {
        bool first = true;
        for (const Model &model : section.models) {
            const ModelMenuRow row = modelMenuRow(model, m_controller->freeChat());
            PopoverMenuItem item;
            item.title = row.title;
            item.detail = row.detail;
            // The menu draws a heading above each row that carries one: a section is named once, above its first.
            if (first)
                item.section = section.title;
            first = false;
            // Locked models stay in the list but cannot be chosen.
            item.disabled = row.locked;
            item.checked = m_controller->modelID() == model.id;
            const QString id = model.id;
            item.action = [state, id] {
                if (state)
                    state->setModelID(id);
            };
            items.append(item);
        }
    }
    return items;
}

void GeneralChatComposer::rebuildChips()
{
    const std::vector<ChatAttachment> attachments = m_controller ? m_controller->draftAttachments()
                                                                 : std::vector<ChatAttachment>{};
    // Made again only when the list changed (the chips' names and their waiting marks).
    QStringList shown;
    // One string per attachment sums up what its chip shows: a picture already uploaded while
    // others still go up gives its file URL followed by "|up|uploading". A change in either mark
    // thus makes the chips anew, as a change of file does.
    for (const ChatAttachment &attachment : attachments)
        shown << attachment.file.toString() + (attachment.url ? QStringLiteral("|up") : QString())
                + (m_controller->uploadingPictures() ? QStringLiteral("|uploading") : QString());
    // The visibility is compared as well as the list. On the first run with no attachments both
    // lists are empty, yet the row has not been hidden, so the code goes on and hides it.
    // isVisibleTo() is used because isVisible() would be false as long as the window itself is not
    // shown.
    if (m_chips->property("shown").toStringList() == shown && !shown.isEmpty() == m_chips->isVisibleTo(this))
        return;
    m_chips->setProperty("shown", shown);
    auto *row = static_cast<QHBoxLayout *>(m_chips->layout());
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. The stretch at the end of the row is an item without a widget.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Gone at once (its own click may still be running): only deleted later.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const ColorScheme scheme = currentColorScheme();
    for (qsizetype index = 0; index < qsizetype(attachments.size()); ++index) {
        const ChatAttachment &attachment = attachments[std::size_t(index)];
        auto *chip = new ChipButton(m_chips);
        chip->setObjectName(QStringLiteral("chat.composer.attachment"));
        const QString name = QFileInfo(attachment.file.toLocalFile()).fileName();
        // Pictures go up with the message: only then is one marked as waiting.
        chip->setTitle(attachment.url || !m_controller->uploadingPictures() ? name
                                                                             : name + QStringLiteral(" · ") + text("Uploading…"));
        chip->setPicture(symbolIcon(QStringLiteral("xmark")));
        chip->setColors(std::nullopt, withOpacity(primaryColor(scheme), 0.06));
        chip->setToolTip(text("Remove the attachment"));
        chip->setAccessibleName(text("Remove the attachment") + QStringLiteral(" ") + name);
        const QPointer<GeneralChatController> state = m_controller;
        // The index is fixed when the chip is made. That holds because a changed list rebuilds the
        // row: after the first of three is removed, the other two get new chips with the indexes 0
        // and 1.
        connect(chip, &QAbstractButton::clicked, this, [state, index] {
            if (state)
                state->removeAttachment(index);
        });
        row->addWidget(chip);
    }
    row->addStretch(1);
    m_chips->setVisible(!attachments.empty());
}

void GeneralChatComposer::pickPictures()
{
    if (!m_services.fileChooser || !m_controller)
        return;
    FileChooserRequest request;
    request.prompt = text("Attach");
    request.fileTypes = chosenFileTypes(ChosenFileKind::picture);
    // The coroutine keeps its own copies of the chooser and the request. After the wait it reads
    // the token before any member, and a dialog closed without a choice gives no list and attaches
    // nothing.
    m_pick.start([this, chooser = m_services.fileChooser, request](CancellationToken token) -> QCoro::Task<> {
        const std::optional<QStringList> chosen = co_await chooser->openFiles(request);
        if (!token.isCancelled() && chosen && m_controller)
            m_controller->attachPictures(*chosen);
    });
}

// Starts a dictation, or ends the running one on a second press. That press just stops the
// recording: m_dictating stays set until the first call's coroutine has the transcribed words, so
// no second dictation can start in between.
void GeneralChatComposer::startDictation()
{
    if (m_dictating) {
        if (m_services.stopDictation)
            m_services.stopDictation();
        return;
    }
    if (!m_services.dictate)
        return;
    m_field->setFocus();
    // Set before refresh(), which reads it to show the button as listening.
    m_dictating = true;
    refresh();
    m_dictation.start([this, dictate = m_services.dictate](CancellationToken token) -> QCoro::Task<> {
        QString words;
        std::optional<QString> failure;
        // The error is kept as text and reported further down, after the token check, so a
        // cancelled dictation shows no failure.
        try {
            words = co_await dictate();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // A cancelled dictation leaves without touching the composer's members.
        if (token.isCancelled())
            co_return;
        m_dictating = false;
        if (failure && m_controller)
            m_controller->showFailure(*failure);
        words = words.trimmed();
        if (!words.isEmpty() && m_controller) {
            // The draft is read now, not when the recording began, so what was typed meanwhile is
            // kept. A space is put between when needed: "Hello" and "world" give "Hello world",
            // while an empty draft or one ending in a space or line break gets the words as they
            // are.
            const QString draft = m_controller->draftText();
            const bool spaced = draft.isEmpty() || draft.back().isSpace();
            m_controller->setDraftText(draft + (spaced ? QString() : QStringLiteral(" ")) + words);
        }
        // Needed even when no words came, to give the button its normal state back.
        refresh();
    });
}

// Sets the texts and colours that do not depend on the chat's state, and leaves the others to
// refresh(). It serves the constructor, a change of language and a change of colour scheme alike.
void GeneralChatComposer::retranslate()
{
    m_field->setPlaceholderText(text("Message Vemaris…"));
    m_field->setAccessibleName(text("Message"));
    m_send->setAccessibleName(text("Send"));
    m_stop->setAccessibleName(text("Stop"));
    m_stop->setToolTip(text("Stop the answer · Esc"));
    m_attach->setToolTip(text("Attach a picture"));
    m_attach->setAccessibleName(text("Attach a picture"));
    m_dictate->setAccessibleName(text("Dictate"));
    const ColorScheme scheme = currentColorScheme();
    m_freeLine->setStyleSheet(textColorRule(namedColor(NamedColor::appMint, scheme)));
    m_attachProblem->setStyleSheet(textColorRule(namedColor(NamedColor::systemYellow, scheme)));
    m_status->setStyleSheet(textColorRule(secondaryColor(scheme)));
    refresh();
    // The box is painted by hand from the current scheme, so it needs a repaint of its own.
    update();
}

void GeneralChatComposer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

bool GeneralChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        // The outline that shows the focus belongs to the composer, not to the field, so the
        // field's focus change has to ask for a repaint here. The event itself still goes on to
        // the field.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        // Escape stops the running answer while Stop is offered.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier && m_stop->isVisible()) {
            // Goes through the button's own click, so Escape and Stop take the same path.
            // Returning true keeps this Escape from the field; with a modifier held or Stop
            // hidden, the key passes on as usual.
            m_stop->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GeneralChatComposer::paintEvent(QPaintEvent *)
{
    // The field's box: the raised field colour in a rounded rectangle of radius 22, outlined more while it has focus.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = currentColorScheme();
    // m_box is a direct child, so its geometry is already in the composer's coordinates. The half
    // pixel puts the 1 px outline on whole pixels.
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(namedColor(NamedColor::appFieldRaised, scheme));
    painter.setPen(QPen(withOpacity(primaryColor(scheme), m_field->hasFocus() ? 0.20 : 0.10), 1));
    painter.drawRoundedRect(box, 22, 22);
}

} // namespace tessary::GeneralChat
