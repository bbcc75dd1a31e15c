/*
 * Runs the message box of the home screen: it gathers text, pictures and a model, and passes them
 * to the chat tool. HomeComposerState holds the choices and the rules for sending without any
 * widgets; HomeChatComposer changes that state and redraws from it, through refresh for the
 * controls and rebuildChips for the pictures. Sending submits nothing by itself: a handoff is
 * placed on the chat controller, and then the chat tool is opened. Loading models, choosing files
 * and checking pictures are coroutines that may outlive the widget, so they test a guarded pointer
 * after waiting.
 */
#include "Tessary/create/home/HomeComposer.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/chat/screen/ChatComposerRules.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/GrowingTextField.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tessary {

// The limit is measured on the trimmed text, the same text that takeHandoff passes on, so spaces
// around a message neither allow nor prevent sending. A message of spaces alone can't be sent.
bool homeCanSend(const QString &text, bool judging)
{
    const QString trimmed = text.trimmed();
    return !judging && !trimmed.isEmpty() && GeneralChat::chatMessageLimit(trimmed).holds();
}

// False when there are no attachments, so a message with text alone isn't held back.
bool HomeComposerState::judging() const
{
    return std::any_of(attachments.begin(), attachments.end(), [](const HomeAttachment &each) { return !each.judged; });
}

bool HomeComposerState::canSend(const QString &text) const
{
    return homeCanSend(text, judging());
}

// May run more than once, as models are loaded again for another account. The list and the free
// model are replaced each time, while a model that is already chosen is kept.
void HomeComposerState::readModels(const JSONValue::Object &document)
{
    const GeneralChat::ModelList list = GeneralChat::ModelList::fromJSON(JSONValue(document));
    models = list.models;
    // The server's default comes first, then the first model marked as default. If neither exists
    // the choice stays empty, and the handoff carries no model.
    if (!modelID) {
        if (list.serverDefault) {
            modelID = list.serverDefault;
        } else {
            const auto marked = std::find_if(models.begin(), models.end(), [](const auto &model) { return model.isDefault; });
            if (marked != models.end())
                modelID = marked->id;
        }
    }
    // A free chat entry in the document wins over the first model marked free. With neither, the
    // earlier free model is cleared, which hides the free chip.
    if (list.freeChat) {
        freeModelID = list.freeChat->model;
    } else {
        const auto free = std::find_if(models.begin(), models.end(), [](const auto &model) { return model.isFree; });
        freeModelID = free != models.end() ? std::optional(free->id) : std::nullopt;
    }
}

// Drops the sentences of the previous choice, because attachFailed adds to what is there.
void HomeComposerState::choiceStarted()
{
    failure.reset();
}

// The picture enters unjudged, which makes judging() true and blocks sending until it is finished,
// failed or removed.
void HomeComposerState::attachStarted(const QString &file)
{
    attachments.push_back({file, false});
}

// Looks for a waiting entry, not just the same path, so when one file was added twice each call
// settles one of them. If the user removed the picture meanwhile, nothing matches and nothing
// changes.
void HomeComposerState::attachFinished(const QString &file)
{
    const auto waiting = std::find_if(attachments.begin(), attachments.end(),
        [&](const HomeAttachment &each) { return each.file == file && !each.judged; });
    if (waiting != attachments.end())
        waiting->judged = true;
}

// Removes the waiting entries of this path and leaves those already accepted. Sentences of several
// refusals are joined, so "A" followed by "B" reads "A. B".
void HomeComposerState::attachFailed(const QString &file, const QString &sentence)
{
    std::erase_if(attachments, [&](const HomeAttachment &each) { return each.file == file && !each.judged; });
    failure = failure ? *failure + QStringLiteral(". ") + sentence : sentence;
}

// An index out of range is ignored. The test for a negative value must come before the cast, which
// would turn -1 into a huge number.
void HomeComposerState::removeAttachment(int index)
{
    if (index >= 0 && std::size_t(index) < attachments.size())
        attachments.erase(attachments.begin() + index);
}

// Returns nothing and changes nothing when the message can't be sent. On success the attachments
// and the failure are emptied, but the chosen model stays for the next message. The text belongs
// to the field, so the caller clears it.
std::optional<GeneralChat::ChatHandoff> HomeComposerState::takeHandoff(const QString &text)
{
    if (!canSend(text))
        return std::nullopt;
    GeneralChat::ChatHandoff handoff;
    handoff.text = text.trimmed();
    handoff.modelID = modelID;
    // No test for judged pictures is needed, because canSend has already refused if any were
    // waiting.
    for (const HomeAttachment &each : attachments)
        handoff.pictureFiles.push_back(each.file);
    attachments.clear();
    failure.reset();
    return handoff;
}

// An unknown balance counts as a low one. With a free model known, 99.5 credits show the chip and
// 100 hide it; without a free model it stays hidden.
bool homeShowsFreeChip(const std::optional<QString> &freeModelID, const std::optional<double> &balance)
{
    return freeModelID.has_value() && (!balance || *balance < 100);
}

// Free is tested before the price, so a free model that also states a price is shown as free. A
// model with neither shows its label alone.
QString homeModelRowText(const GeneralChat::Model &model, const QString &freeText)
{
    if (model.isFree)
        return model.label + QStringLiteral(" · ") + freeText;
    if (model.creditsPerMessage)
        return model.label + QStringLiteral(" · ")
            + GeneralChat::chatPriceText(*model.creditsPerMessage, model.creditsPerMessageHigh, true);
    return model.label;
}

QStringList homeExamplePrompts()
{
    return {QStringLiteral("An ad for my product"), QStringLiteral("A cartoon about a brave cat"),
        QStringLiteral("A music video for my song"), QStringLiteral("A 30-second film about…"),
        QStringLiteral("A product photo on marble")};
}

namespace {

// Serves as both the title of the free chip and the message it hands off, each time localized, so
// what is sent matches what the chip says.
constexpr char kFreeScript[] = "Write a script for a 30-second film";

QLabel *secondaryLabel(const QString &text, qreal px, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    made->setFont(uiFont(px));
    // Without this, QLabel guesses the format and could read text that looks like markup as rich
    // text.
    made->setTextFormat(Qt::PlainText);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
    made->setPalette(palette);
    return made;
}

} // namespace

// Builds the controls from top to bottom: picture chips, message box, free chip, note line. The
// connections to account and credits come after them, and refresh runs last because it writes to
// controls from every part.
HomeChatComposer::HomeChatComposer(AppModel &model, std::function<void(AppTool)> openTool, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_openTool(std::move(openTool))
{
    setObjectName(QStringLiteral("HomeChatComposer"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_chips = new QWidget(this);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(7);
    m_chips->hide();
    column->addWidget(m_chips);

    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("HomeView.composer"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setMinimumHeight(64);
    // The dot in the object name is escaped, since a bare dot in a style sheet selector starts a
    // class name. Selecting by name also keeps the border from spreading to the widgets inside the
    // box.
    box->setStyleSheet(QStringLiteral("#HomeView\\.composer { background: %1; border: 1px solid %2; border-radius: 22px; }")
                           .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb),
                               withOpacity(primaryColor(scheme), 0.12).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    m_menu = new ChipButton(box);
    m_menu->setObjectName(QStringLiteral("HomeChatComposer.menu"));
    m_menu->setPicture(symbolIcon(QStringLiteral("plus")));
    m_menu->setToolTip(model.localized(QStringLiteral("Attach a picture or pick the chat model")));
    m_menu->setAccessibleName(m_menu->toolTip());
    // The items are made from the current state each time this function is called, so newly loaded
    // models and a changed choice appear without rebuilding the button.
    m_menu->setMenuItems([this] {
        QList<PopoverMenuItem> items;
        if (!m_model)
            return items;
        PopoverMenuItem attachItem;
        attachItem.title = m_model->localized(QStringLiteral("Attach a picture…"));
        attachItem.action = [this] { choosePictures(); };
        items.push_back(attachItem);
        const QString freeText = m_model->localized(QStringLiteral("Free"));
        bool first = true;
        for (const GeneralChat::Model &offered : m_state.models) {
            PopoverMenuItem item;
            item.title = homeModelRowText(offered, freeText);
            item.checked = m_state.modelID == offered.id;
            // The first model carries the divider and the heading for the whole group. With no
            // models loaded, the menu holds just the item for attaching.
            if (first) {
                item.divider = true;
                item.section = m_model->localized(QStringLiteral("Model"));
                first = false;
            }
            // The id is copied into the action because the loop variable refers into the model
            // list, which readModels may replace before the action runs.
            item.action = [this, id = offered.id] { chooseModel(id); };
            items.push_back(item);
        }
        return items;
    });
    row->addWidget(m_menu);
    // One line to eight, then it scrolls; Return sends what may be sent, Shift+Return starts a new line.
    m_field = new GrowingTextField(kMessageLines, kMaxPromptLength, box);
    m_field->setObjectName(QStringLiteral("HomeView.message"));
    m_field->setFont(uiFont(16));
    m_field->document()->setDocumentMargin(0);
    m_field->setVerticalPadding(7);
    m_field->setPlaceholderText(model.localized(QStringLiteral("Describe what you want to create…")));
    m_field->setAccessibleName(model.localized(QStringLiteral("Message")));
    // refresh uses the send button and labels created further down, so no text may be set on the
    // field until they exist.
    connect(m_field, &QPlainTextEdit::textChanged, this, &HomeChatComposer::refresh);
    // Return asks the same rule that enables the send button, with the text as it is at that
    // moment.
    installReturnKeyHandler(
        m_field, [this] { return m_state.canSend(m_field->toPlainText()); }, [this] { send(); },
        [this] { m_field->textCursor().insertText(QStringLiteral("\n")); });
    row->addWidget(m_field, 1);
    m_send = new TessaryButton(ButtonKind::primary, model.localized(QStringLiteral("Send")), box);
    m_send->setObjectName(QStringLiteral("HomeView.send"));
    m_send->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_send, &QPushButton::clicked, this, &HomeChatComposer::send);
    row->addWidget(m_send);
    column->addWidget(box);

    auto *free = new ChipButton(this);
    free->setObjectName(QStringLiteral("HomeChatComposer.free"));
    free->setPicture(symbolIcon(QStringLiteral("sparkles")));
    free->setTitle(model.localized(QString::fromLatin1(kFreeScript)) + QStringLiteral("  ·  ")
        + model.localized(QStringLiteral("Free")));
    free->setColors(std::nullopt, withOpacity(namedColor(NamedColor::appMint, scheme), 0.16));
    free->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hidden until refresh finds both a known free model and a low or unknown balance.
    free->hide();
    connect(free, &QAbstractButton::clicked, this, &HomeChatComposer::handOffFreeScript);
    m_freeChip = free;
    column->addWidget(free);

    auto *note = new QHBoxLayout;
    note->setSpacing(10);
    note->addWidget(secondaryLabel(model.localized(QStringLiteral("We'll show the plan and the price before anything is spent")), 11.5, this));
    note->addStretch(1);
    // The count once the message comes near its limit, and the sentence once it is over.
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("HomeChatComposer.count"));
    m_count->setFont(uiFont(11));
    m_count->setTextFormat(Qt::PlainText);
    m_count->hide();
    note->addWidget(m_count);
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("HomeChatComposer.failure"));
    m_failure->setFont(uiFont(11));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setStyleSheet(textColorRule(namedColor(NamedColor::systemYellow, scheme)));
    m_failure->hide();
    note->addWidget(m_failure);
    column->addLayout(note);

    m_scope = new AccountScopeWatch(model, this);
    // Before the first show there is nothing to reload, since showEvent will load for whichever
    // account is current by then.
    connect(m_scope, &AccountScopeWatch::scopeChanged, this, [this] {
        if (m_shown)
            loadModels();
    });
    // The balance decides whether the free chip is visible, so a change must redraw. Credits may
    // be missing, and then the chip treats the balance as unknown.
    if (Credits *credits = Credits::of(model))
        connect(credits, &Credits::balanceChanged, this, &HomeChatComposer::refresh);
    refresh();
}

HomeChatComposer::~HomeChatComposer() = default;

// The models are loaded on the first show only. Later shows keep the list, and a change of account
// is handled by the scope watch.
void HomeChatComposer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    loadModels();
}

void HomeChatComposer::loadModels()
{
    if (!m_model)
        return;
    // Without an account there are no models to offer.
    const std::optional<QString> scope = AccountScopeWatch::currentScope(*m_model);
    if (!scope)
        return;
    // A guarded pointer turns null when the widget is destroyed, which can happen while the
    // request is under way.
    QPointer<HomeChatComposer> self(this);
    m_modelsTask.start(scope, [self](CancellationToken token) -> QCoro::Task<> {
        ChatServices *services = self && self->m_model ? ChatServices::of(*self->m_model) : nullptr;
        if (!services)
            co_return;
        JSONValue::Object document;
        try {
            document = co_await services->loadHomeChatModels();
        } catch (const std::exception &) {
            // The menu keeps what it had.
            co_return;
        }
        // Both conditions are tested after the wait: the widget may be gone, and the result of a
        // cancelled load must not replace the present state.
        if (!self || token.isCancelled())
            co_return;
        // The state has to be updated before the redraw, because the free chip depends on the free
        // model just read.
        self->m_state.readModels(document);
        self->refresh();
    });
}

// The row ends in a stretch, whose layout item has no widget, so null widgets are skipped.
std::vector<QWidget *> HomeChatComposer::attachmentChips() const
{
    std::vector<QWidget *> chips;
    for (int index = 0; index < m_chipRow->count(); ++index) {
        if (QWidget *chip = m_chipRow->itemAt(index)->widget())
            chips.push_back(chip);
    }
    return chips;
}

// Rebuilds the whole row from the state, so call it after every change to the attachments. The
// number of chips then equals the number of attachments, in the same order.
void HomeChatComposer::rebuildChips()
{
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // This can run from a click on a button inside one of these chips, and deleting it at
            // once would destroy the sender during its own signal. Hiding it first keeps the old
            // chip from showing until the event loop deletes it.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt gives up ownership of the item, so it must be deleted here. This also removes the
        // old stretch.
        delete item;
    }
    const ColorScheme scheme = Appearance::instance().colorScheme();
    int index = 0;
    for (const HomeAttachment &each : m_state.attachments) {
        auto *chip = new QWidget(m_chips);
        chip->setObjectName(QStringLiteral("HomeChatComposer.picture"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setFixedHeight(26);
        chip->setStyleSheet(QStringLiteral("#HomeChatComposer\\.picture { background: %1; border-radius: 13px; }")
                                .arg(withOpacity(primaryColor(scheme), 0.06).name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(9, 0, 9, 0);
        row->setSpacing(6);
        auto *name = new QLabel(QFileInfo(each.file).fileName(), chip);
        name->setFont(uiFont(11));
        name->setTextFormat(Qt::PlainText);
        // Marks a picture that is still being checked; the rebuild after the check drops the mark.
        if (!each.judged)
            name->setText(name->text() + QStringLiteral(" …"));
        chip->setToolTip(each.file);
        row->addWidget(name);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("HomeChatComposer.removePicture"));
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("xmark"), SymbolTone::secondary));
        remove->setIconSize(QSize(8, 8));
        remove->setAccessibleName(m_model->localized(QStringLiteral("Remove the attachment")));
        remove->setToolTip(remove->accessibleName());
        // The index is the position at the time of building. It stays right because removing a
        // picture rebuilds the row: after chip 0 of three is removed, the others get new buttons
        // with 0 and 1.
        connect(remove, &QToolButton::clicked, this, [this, index] { removeAttachment(index); });
        row->addWidget(remove);
        m_chipRow->addWidget(chip);
        ++index;
    }
    m_chipRow->addStretch(1);
    m_chips->setVisible(!m_state.attachments.empty());
}

// Brings the count, the send button, the free chip and the failure line in step with the text, the
// state and the balance. The picture chips aren't touched, so changes to attachments need
// rebuildChips too.
void HomeChatComposer::refresh()
{
    if (!m_model)
        return;
    const QString text = m_field->toPlainText();
    const bool sendable = m_state.canSend(text);
    const SentTextLimit limit = GeneralChat::chatMessageLimit(text);
    const QString language = AppLanguage::current();
    // A paste that was cut says so first: the count is of what was kept, not of what was pasted.
    const std::optional<QString> tooLong
        = afterPasteCut(limit.refusal(m_model->localized(QStringLiteral("The message is too long: %1 of %2 characters.")), language),
            m_field->pasteCut(), m_model->localized(QString::fromUtf8(kPasteCutFormat)), language);
    const std::optional<QString> count = limit.countText(language);
    m_count->setText(tooLong ? *tooLong : count.value_or(QString()));
    // The label may show the refusal sentence in place of the number, but its accessible name
    // still gives the count.
    m_count->setAccessibleName(count ? m_model->localized(QStringLiteral("Characters")) + u' ' + *count : QString());
    m_count->setStyleSheet(textColorRule(tooLong ? namedColor(NamedColor::appCoral, currentColorScheme())
                                                 : secondaryColor(currentColorScheme())));
    m_count->setVisible(count.has_value());
    m_send->setEnabled(sendable);
    m_send->setToolTip(tooLong ? *tooLong
                       : sendable ? m_model->localized(QStringLiteral("Send to Chat · the price is shown before anything is spent"))
                                  : m_model->localized(QStringLiteral("Enter a prompt")));
    const Credits *credits = Credits::of(*m_model);
    m_freeChip->setVisible(homeShowsFreeChip(m_state.freeModelID, credits ? credits->storyChatBalance() : std::nullopt));
    m_failure->setText(m_state.failure.value_or(QString()));
    m_failure->setVisible(m_state.failure.has_value());
}

// The controller is looked up before the handoff is taken, because taking it empties the
// attachments; in the other order a missing controller would lose them.
void HomeChatComposer::send()
{
    GeneralChat::GeneralChatController *chat = m_model ? GeneralChat::GeneralChatController::of(*m_model) : nullptr;
    if (!chat)
        return;
    std::optional<GeneralChat::ChatHandoff> handoff = m_state.takeHandoff(m_field->toPlainText());
    if (!handoff)
        return;
    // The handoff must be in place before the chat tool opens, and the field is cleared only once
    // its text has been taken.
    chat->setHandoff(std::move(handoff));
    m_field->clear();
    rebuildChips();
    refresh();
    // An empty std::function throws when called, so a composer made without this callback just
    // skips the step.
    if (m_openTool)
        m_openTool(AppTool::chat);
}

// Hands off the fixed prompt with the free model and leaves the typed text, the pictures and the
// chosen model as they are.
void HomeChatComposer::handOffFreeScript()
{
    GeneralChat::GeneralChatController *chat = m_model ? GeneralChat::GeneralChatController::of(*m_model) : nullptr;
    if (!chat || !m_state.freeModelID)
        return;
    GeneralChat::ChatHandoff handoff;
    handoff.text = m_model->localized(QString::fromLatin1(kFreeScript));
    handoff.modelID = m_state.freeModelID;
    chat->setHandoff(handoff);
    if (m_openTool)
        m_openTool(AppTool::chat);
}

// Needs no redraw: refresh doesn't show the model, and the menu compares with this id when its
// items are made.
void HomeChatComposer::chooseModel(const QString &id)
{
    m_state.modelID = id;
}

void HomeChatComposer::choosePictures()
{
    if (!m_model || !m_model->environment().fileChooser)
        return;
    FileChooserRequest request;
    request.fileTypes = chosenFileTypes(ChosenFileKind::picture);
    // The lambda captures nothing and takes all it needs as parameters. Parameters live in the
    // coroutine frame, whereas captures would vanish with the temporary lambda at the first
    // suspension. Passing the shared pointer also keeps the chooser alive while it is open.
    [](std::shared_ptr<FileChooser> chooser, FileChooserRequest request, QPointer<HomeChatComposer> self) -> QCoro::Task<> {
        const std::optional<QStringList> files = co_await chooser->openFiles(std::move(request));
        // No result, or a composer destroyed in the meantime, leaves everything unchanged.
        if (files && self)
            self->attach(*files);
    }(m_model->environment().fileChooser, std::move(request), QPointer<HomeChatComposer>(this));
}

// All files are added as waiting before the check starts, so sending is blocked from the first
// redraw on. An empty list returns early and keeps the earlier failure on screen.
void HomeChatComposer::attach(const QStringList &files)
{
    if (!m_model || files.isEmpty())
        return;
    m_state.choiceStarted();
    for (const QString &file : files)
        m_state.attachStarted(file);
    rebuildChips();
    refresh();
    [](QPointer<HomeChatComposer> self, QStringList files) -> QCoro::Task<> {
        // The chat takes pictures of at most its limit: a larger one is refused by its size before it is read.
        const std::vector<ChosenFileJudgement> judgements
            = co_await checkChosenFiles(files, ChosenFileKind::picture, GeneralChat::kMaxAttachmentBytes);
        if (!self)
            co_return;
        // Judgements are matched to files by position, so the check must give one for each file in
        // the same order.
        for (qsizetype index = 0; index < files.size(); ++index) {
            const ChosenFileJudgement &judgement = judgements[std::size_t(index)];
            // A judgement that holds a file means acceptance. The state is addressed by the
            // original path, since that is what attachStarted stored.
            if (judgement.file)
                self->m_state.attachFinished(files[index]);
            else
                self->m_state.attachFailed(files[index], judgement.refusal);
        }
        // Redraws once after all results are in, not once for each picture.
        self->rebuildChips();
        self->refresh();
    }(QPointer<HomeChatComposer>(this), files);
}

// Removing a picture that is still being checked may make the message sendable again, so the
// controls are redrawn along with the chips.
void HomeChatComposer::removeAttachment(int index)
{
    m_state.removeAttachment(index);
    rebuildChips();
    refresh();
}

} // namespace tessary
