/*
 * Shows the draw and upload buttons for one character with a preview of the price, and hands the
 * work to the functions in CharacterDrawServices. A new character, a new source or coming into
 * sight leads to askPriceIfNew(), which asks once per key; the answer lands in m_price and
 * syncButtons() derives the buttons from the present state. A press on a draw button goes to
 * draw(), which deals first with a held call, then with a drawn but unattached picture, and only
 * then starts a new drawing. An upload passes from the file chooser through a check of its
 * contents to the upload service. Services may be unset, so each is tested before use.
 */
#include "Tessary/storyboard/ui/cast/CharacterDrawPanel.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/cast/CastRules.h"
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Every picture of the panel is priced and drawn in the portrait shape.
const QString kPortraitAspect = QStringLiteral("4:5");

} // namespace

// The functions capture guarded pointers instead of the model's parts themselves. Once a part is
// gone, its functions do nothing or give an empty answer instead of reaching a deleted object.
CharacterDrawServices CharacterDrawServices::of(AppModel &model)
{
    const QPointer<AppModel> held(&model);
    const QPointer<GenerationRuns> runs = GenerationRuns::of(model);
    const QPointer<StoryboardRendering> rendering = StoryboardRendering::of(model);
    const QPointer<StoryboardCastEditing> editing = StoryboardCastEditing::of(model);
    CharacterDrawServices services;
    services.quotePortrait = [runs](GenerationSourceOption source, QString prompt, QString aspect) -> QCoro::Task<double> {
        // A cancellation, not an ordinary error: askPriceIfNew() passes a cancellation on, while
        // it turns any other exception into "no price".
        if (!runs)
            throw CancellationError();
        co_return co_await runs->quotePortrait(std::move(source), std::move(prompt), std::move(aspect));
    };
    services.draw = [rendering](StoryboardCharacter character, QString prompt, GenerationSourceOption source, bool fullBody) {
        // The character's current picture never goes along: the panel draws from the description.
        if (rendering)
            rendering->generatePortrait(character, prompt, source, false, fullBody);
    };
    services.drawHeld = [runs](const StoryboardCharacter &character, bool fullBody) {
        return runs && runs->heldCharacterPicture(character.id, fullBody);
    };
    services.drawOnItsWay = [runs, held](const StoryboardCharacter &character, bool fullBody) {
        // The receipt is looked up at each question and not kept, because a call can be settled
        // between two refreshes of the buttons.
        const std::optional<ConfirmedCallReceipt> receipt = runs ? runs->heldCharacterPicture(character.id, fullBody) : std::nullopt;
        return receipt && held && paidReceiptOnItsWay(&held->savedWork(), receipt->id);
    };
    services.checkHeld = [runs](const StoryboardCharacter &character, bool fullBody) {
        if (const std::optional<ConfirmedCallReceipt> receipt = runs ? runs->heldCharacterPicture(character.id, fullBody) : std::nullopt)
            runs->checkHeldCall(*receipt);
    };
    services.heldButton = [runs, held](const StoryboardCharacter &character, bool fullBody) {
        const std::optional<ConfirmedCallReceipt> receipt = runs ? runs->heldCharacterPicture(character.id, fullBody) : std::nullopt;
        // Without a receipt, or once the model is gone, there is no held call for the button to
        // stand for.
        return receipt && held ? heldCallButton(&held->savedWork(), *receipt) : HeldCallButton::none;
    };
    services.putAwayHeld = [runs, held](const StoryboardCharacter &character, bool fullBody) {
        const std::optional<ConfirmedCallReceipt> receipt = runs ? runs->heldCharacterPicture(character.id, fullBody) : std::nullopt;
        // Refused by the disk, it stays held: the latest update says why.
        QString refusal;
        if (receipt && held && !putAwayPaidReceipt(&held->savedWork(), receipt->id, &refusal) && !refusal.isEmpty())
            held->setActivityText(refusal);
    };
    services.lookInMyWork = [held](QWidget *from) {
        if (held)
            tessary::lookInMyWork(*held, from);
    };
    services.drawnUnattached = [runs](const StoryboardCharacter &character, bool fullBody) {
        return runs && runs->unattachedCharacterPicture(character.id, fullBody);
    };
    services.attachUnattached = [runs](const StoryboardCharacter &character, bool fullBody) {
        // Looked up again at the press; if there is no such picture by then, the press does
        // nothing.
        if (auto result = runs ? runs->unattachedCharacterPicture(character.id, fullBody) : std::nullopt)
            runs->attachAgain(std::move(*result));
    };
    services.upload = [editing](StoryboardCharacter character, QString file, bool fullBody) -> QCoro::Task<bool> {
        if (!editing)
            co_return false;
        co_return co_await editing->uploadCharacterPortrait(std::move(character), std::move(file), fullBody);
    };
    services.activityText = [held] { return held ? held->activityText() : QString(); };
    services.generationBusy = [rendering] { return rendering && rendering->isGenerationBusy(); };
    services.fileChooser = model.environment().fileChooser;
    services.localize = [held](const QString &text) { return held ? held->localized(text) : text; };
    return services;
}

CharacterDrawPanel::CharacterDrawPanel(AppModel &model, StoryboardCharacter character,
    std::vector<GenerationSourceOption> sources, QString sourceID, QWidget *parent)
    : CharacterDrawPanel(std::move(character), std::move(sources), std::move(sourceID),
          CharacterDrawServices::of(model), parent)
{
    // These connections are made only for a panel built over the model. They refresh the buttons
    // and ask for no price.
    connect(&model, &AppModel::generationChanged, this, &CharacterDrawPanel::syncBusy);
    // A paid call kept or settled changes what the buttons stand for.
    connect(&model.savedWork(), &SavedWork::changed, this, &CharacterDrawPanel::syncBusy);
    if (GenerationRuns *runs = GenerationRuns::of(model))
        connect(runs, &GenerationRuns::unattachedResultsChanged, this, &CharacterDrawPanel::syncBusy);
}

CharacterDrawPanel::CharacterDrawPanel(StoryboardCharacter character, std::vector<GenerationSourceOption> sources,
    QString sourceID, CharacterDrawServices services, QWidget *parent)
    : QWidget(parent)
    , m_character(std::move(character))
    , m_sources(std::move(sources))
    , m_sourceID(std::move(sourceID))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("characterDrawPanel"));
    build();
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &CharacterDrawPanel::retranslate);
    // build() leaves the labels, buttons and menu without text. This call fills them and brings
    // the buttons to their first state, so it must come after build().
    retranslate();
}

CharacterDrawPanel::~CharacterDrawPanel() = default;

QString CharacterDrawPanel::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    return m_services.localize ? m_services.localize(key) : key;
}

std::optional<GenerationSourceOption> CharacterDrawPanel::selectedSource() const
{
    // An id that matches none of the sources falls back to the first one; with no sources there is
    // none, and the price and a new drawing are then out of reach.
    return currentSource(m_sources, m_sourceID);
}

QString CharacterDrawPanel::prompt() const
{
    return cast::portraitPrompt(m_character);
}

QString CharacterDrawPanel::priceKey() const
{
    return cast::portraitPriceKey(m_character, selectedSource());
}

void CharacterDrawPanel::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    m_pickerLabel = new QLabel(this);
    m_pickerLabel->setFont(uiFont(12));
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("characterDrawSource"));
    m_picker->setFont(uiFont(12));
    // activated comes only from the person's own choice, not from a change made in code. The
    // choice is merely announced: m_sourceID changes when setSourceID() is called.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_picker->itemData(index).toString();
        if (!id.isEmpty())
            Q_EMIT sourceChosen(id);
    });
    pickerRow->addWidget(m_pickerLabel);
    pickerRow->addWidget(m_picker, 1);
    column->addLayout(pickerRow);

    auto *drawRow = new QHBoxLayout;
    drawRow->setSpacing(8);
    auto *spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 1, this);
    spinner->setObjectName(QStringLiteral("characterDrawPricing"));
    spinner->setFixedSize(14, 14);
    spinner->hide();
    m_spinner = spinner;
    // Makes both draw buttons, which differ in look and in the fullBody flag that each one's click
    // passes to draw().
    const auto drawButton = [this](ButtonKind kind, const char *name, const char *symbol, bool fullBody) {
        auto *button = new TessaryButton(kind, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setLabelSize(13);
        button->setIcon(symbolIcon(QString::fromLatin1(symbol)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, fullBody] { draw(fullBody); });
        return button;
    };
    m_fullBody = drawButton(ButtonKind::primary, "characterDrawFullBody", "figure.stand", true);
    m_portrait = drawButton(ButtonKind::secondary, "characterDrawPortrait", "person.crop.square", false);
    drawRow->addWidget(m_spinner);
    drawRow->addWidget(m_fullBody, 1);
    drawRow->addWidget(m_portrait, 1);
    column->addLayout(drawRow);

    auto *upload = new TessaryButton(ButtonKind::quiet, this);
    upload->setObjectName(QStringLiteral("characterDrawUpload"));
    upload->setLabelSize(12);
    upload->setIcon(symbolIcon(QStringLiteral("square.and.arrow.up")));
    upload->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Left empty here: retranslate() fills it, as its entries carry translated titles.
    auto *menu = new QMenu(upload);
    menu->setObjectName(QStringLiteral("characterDrawUploadMenu"));
    upload->setMenu(menu);
    m_upload = upload;
    column->addWidget(m_upload);

    m_failureLabel = new QLabel(this);
    m_failureLabel->setObjectName(QStringLiteral("characterDrawFailure"));
    m_failureLabel->setFont(uiFont(11));
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setTextFormat(Qt::PlainText);
    m_failureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_failureLabel, namedColor(NamedColor::appCoral));
    m_failureLabel->hide();
    column->addWidget(m_failureLabel);
    auto *putAway = new TessaryButton(ButtonKind::quiet, this);
    putAway->setObjectName(QStringLiteral("characterDrawPutAway"));
    putAway->setLabelSize(12);
    putAway->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    putAway->hide();
    connect(putAway, &QPushButton::clicked, this, [this] {
        if (!m_services.putAwayHeld)
            return;
        // One button serves both shapes. It puts away only the calls whose button looks in My
        // work; a held call that can still be checked again is left alone.
        for (const bool fullBody : {true, false}) {
            if (heldButton(fullBody) == HeldCallButton::lookInMyWork)
                m_services.putAwayHeld(m_character, fullBody);
        }
        // Refreshed right here, so the buttons follow even when no signal of the model is
        // connected.
        syncButtons();
    });
    m_putAway = putAway;
    column->addWidget(m_putAway);

    syncPicker();
}

void CharacterDrawPanel::retranslate()
{
    m_pickerLabel->setText(text("Model"));
    m_upload->setText(text("Upload"));
    QMenu *menu = m_upload->menu();
    // Clearing deletes the actions the menu owns, and their connections with them, so a change of
    // language does not leave doubled entries or handlers.
    menu->clear();
    QAction *fullBody = menu->addAction(text("Full body…"));
    fullBody->setObjectName(QStringLiteral("characterDrawUploadFullBody"));
    connect(fullBody, &QAction::triggered, this, [this] { pickFile(true); });
    QAction *portrait = menu->addAction(text("Portrait…"));
    portrait->setObjectName(QStringLiteral("characterDrawUploadPortrait"));
    connect(portrait, &QAction::triggered, this, [this] { pickFile(false); });
    syncPicker();
    syncButtons();
}

void CharacterDrawPanel::syncPicker()
{
    // Clearing and refilling moves the current index several times; with signals blocked none of
    // these moves goes out as a change.
    const QSignalBlocker block(m_picker);
    m_picker->clear();
    for (const GenerationSourceOption &source : m_sources)
        m_picker->addItem(m_services.localize ? m_services.localize(source.label) : source.label, source.identity());
    const std::optional<GenerationSourceOption> shown = selectedSource();
    // The entry is found by the source's identity, not by its label, which changes with the
    // language. An index of -1 shows no choice.
    m_picker->setCurrentIndex(shown ? m_picker->findData(shown->identity()) : -1);
    // With a single source there is nothing to choose, so the picker hides; selectedSource() still
    // gives that source.
    const bool offered = m_sources.size() >= 2;
    m_picker->setVisible(offered);
    m_pickerLabel->setVisible(offered);
}

// Works out titles, symbols, enabled state and the message line anew from the members and
// services. It keeps nothing between calls, so it can follow any change, in any order.
void CharacterDrawPanel::syncButtons()
{
    const QString language = AppLanguage::current();
    const auto localize = [this](const QString &key) { return m_services.localize ? m_services.localize(key) : key; };
    // Over a held call a button stands for that call: Check again, at no new price; over a picture drawn and not
    // attached, that picture, at no new charge.
    const bool fullBodyHeld = m_services.drawHeld && m_services.drawHeld(m_character, true);
    const bool portraitHeld = m_services.drawHeld && m_services.drawHeld(m_character, false);
    // True when either shape has a held call that can only be looked up; it decides whether the
    // put-away button shows.
    const bool looks = heldButton(true) == HeldCallButton::lookInMyWork || heldButton(false) == HeldCallButton::lookInMyWork;
    const auto drawn = [this](bool fullBody) { return m_services.drawnUnattached && m_services.drawnUnattached(m_character, fullBody); };
    // Held call first, then a drawn picture, then the plain title with its price. draw() tests in
    // the same order, so the title names what a press will do; a change to one order needs the
    // same change in the other.
    const auto title = [&](bool held, bool fullBody, const char *plain) {
        if (held)
            return localize(heldCallButtonTitle(heldButton(fullBody)));
        if (drawn(fullBody))
            return text("Attach the drawn picture");
        // Both buttons show the same m_price, because the price is asked for a source, a prompt
        // and an aspect, without regard to the shape.
        return cast::pricedDrawTitle(text(plain), m_price, language, localize);
    };
    m_fullBody->setText(title(fullBodyHeld, true, "Full body"));
    m_portrait->setText(title(portraitHeld, false, "Portrait"));
    if (m_putAway) {
        m_putAway->setText(localize(QStringLiteral("Put away")));
        m_putAway->setToolTip(localize(putAwayHelpText()));
        m_putAway->setVisible(looks);
    }
    m_fullBody->setToolTip(fullBodyHeld ? paidCallLostText()
                                        : text("The full-body picture scenes are drawn from. The price is confirmed "
                                               "before anything is charged."));
    m_portrait->setToolTip(portraitHeld ? paidCallLostText()
                                        : text("A face close-up. The price is confirmed before anything is charged."));
    // While a price is asked the spinner stands for both buttons' symbols.
    m_spinner->setVisible(m_pricing);
    m_fullBody->setIcon(m_pricing ? QIcon() : symbolIcon(QStringLiteral("figure.stand")));
    m_portrait->setIcon(m_pricing ? QIcon() : symbolIcon(QStringLiteral("person.crop.square")));
    const bool busy = m_services.generationBusy && m_services.generationBusy();
    // A new drawing needs a source and no generation under way.
    const bool drawable = selectedSource().has_value() && !busy;
    // A held call on its way is answered there: its button waits for it.
    const auto onItsWay = [this](bool fullBody) { return m_services.drawOnItsWay && m_services.drawOnItsWay(m_character, fullBody); };
    // With no source left and nothing busy, a held or unattached full-body picture keeps this
    // button enabled, as neither needs a source. A busy generation disables both buttons, while a
    // call on its way disables only the button of its own shape.
    m_fullBody->setEnabled(!onItsWay(true) && (drawable || ((fullBodyHeld || drawn(true)) && !busy)));
    m_portrait->setEnabled(!onItsWay(false) && (drawable || ((portraitHeld || drawn(false)) && !busy)));
    const bool travelling = onItsWay(true) || onItsWay(false);
    // One line serves all messages, so the first that applies wins. An upload failure covers the
    // others until the next upload clears it; after it come a call on its way, one that cannot be
    // repeated and one that was lost.
    const std::optional<QString> shown = m_failure ? m_failure
        : travelling                             ? std::optional(paidCallOnItsWayText())
        : looks                                  ? std::optional(paidCallUnrepeatableText())
        : fullBodyHeld || portraitHeld           ? std::optional(paidCallLostText())
                                                 : std::nullopt;
    m_failureLabel->setText(shown.value_or(QString()));
    m_failureLabel->setVisible(shown.has_value());
}

void CharacterDrawPanel::syncBusy()
{
    // No price is asked here: a busy generation and held calls are no part of the price key.
    syncButtons();
}

void CharacterDrawPanel::setCharacter(StoryboardCharacter character)
{
    if (character == m_character)
        return;
    m_character = std::move(character);
    // Asks only if the change reaches the key: a new name matters when the prompt falls back to
    // it, and makes no difference while an appearance is filled in.
    askPriceIfNew();
}

void CharacterDrawPanel::setSourceID(QString sourceID)
{
    if (sourceID == m_sourceID)
        return;
    m_sourceID = std::move(sourceID);
    syncPicker();
    askPriceIfNew();
    // Needed besides the price question, which returns early when the panel is hidden or the key
    // is old, because the enabled state depends on the source too.
    syncButtons();
}

void CharacterDrawPanel::askPriceIfNew()
{
    // Asked while the panel is in sight only; showing it asks for the key it shows.
    if (!isVisible())
        return;
    const QString key = priceKey();
    // The key stays after an answer and also after a failed question, so neither is repeated until
    // the key changes. Only a hide in the middle of a question clears it.
    if (m_askedKey == key)
        return;
    m_askedKey = key;
    const std::optional<GenerationSourceOption> source = selectedSource();
    // With nothing to ask, a question still running is ended and the old price removed, since it
    // belonged to another key. The key is remembered all the same; choosing a source makes a new
    // one.
    if (!source || !m_services.quotePortrait) {
        m_priceTask.cancel();
        m_pricing = false;
        m_price.reset();
        syncButtons();
        Q_EMIT priceChanged();
        return;
    }
    // The last price stays on the buttons, beside the spinner, until the answer.
    m_pricing = true;
    ++m_priceRequests;
    syncButtons();
    // The function, the source and the prompt are copied into the task, so the question itself
    // does not touch the panel; only the handler of the answer does.
    const auto quote = m_services.quotePortrait;
    const QString prompt = this->prompt();
    m_priceTask.start(
        [quote, source = *source, prompt](CancellationToken) -> QCoro::Task<std::optional<double>> {
            try {
                co_return co_await quote(source, prompt, kPortraitAspect);
            } catch (...) {
                // No price: the buttons show their plain titles and the run asks for its own price.
                if (isCancellation(std::current_exception()))
                    throw;
                co_return std::nullopt;
            }
        },
        [this](std::optional<double> price) {
            // A failed question arrives here as an empty price, which replaces the old one and
            // returns the buttons to their plain titles.
            m_pricing = false;
            m_price = price;
            syncButtons();
            Q_EMIT priceChanged();
        });
}

HeldCallButton CharacterDrawPanel::heldButton(bool fullBody) const
{
    // The state of a held call is asked for only when there is one. Without a service to tell
    // more, a held call counts as one to check again.
    if (!m_services.drawHeld || !m_services.drawHeld(m_character, fullBody))
        return HeldCallButton::none;
    return m_services.heldButton ? m_services.heldButton(m_character, fullBody) : HeldCallButton::checkAgain;
}

void CharacterDrawPanel::draw(bool fullBody)
{
    // Over a held picture that is never sent again the button looks in My work: nothing is sent.
    if (heldButton(fullBody) == HeldCallButton::lookInMyWork) {
        if (m_services.lookInMyWork)
            m_services.lookInMyWork(this);
        return;
    }
    // A held call takes the press before anything new is sent, so the button does not start a
    // second paid drawing while the first is unsettled.
    if (m_services.drawHeld && m_services.checkHeld && m_services.drawHeld(m_character, fullBody)) {
        m_services.checkHeld(m_character, fullBody);
        return;
    }
    // This picture exists already, so the press attaches it and returns before a new drawing can
    // begin.
    if (m_services.drawnUnattached && m_services.attachUnattached && m_services.drawnUnattached(m_character, fullBody)) {
        m_services.attachUnattached(m_character, fullBody);
        return;
    }
    // Looked at only now, because the cases above must work without a source as well.
    const std::optional<GenerationSourceOption> source = selectedSource();
    if (!source || !m_services.draw)
        return;
    // The price on the button is a preview: the generation run asks for the real one before any charge.
    m_services.draw(m_character, prompt(), *source, fullBody);
}

// The menu entries drop the returned task. A QCoro coroutine starts at once and runs on without
// it, so the panel may be gone when the chooser answers; hence the guard.
QCoro::Task<> CharacterDrawPanel::pickFile(bool fullBody)
{
    QPointer<CharacterDrawPanel> self(this);
    // Held in a local pointer, so the chooser outlives the panel's services while its dialog is
    // open.
    const std::shared_ptr<FileChooser> chooser = m_services.fileChooser;
    if (!chooser)
        co_return;
    FileChooserRequest request;
    request.fileTypes = cast::portraitFileTypes();
    const std::optional<QString> file = co_await chooser->openFile(std::move(request));
    // No file means that nothing was chosen, and the panel stays as it was.
    if (!self || !file)
        co_return;
    co_await upload(*file, fullBody);
}

QCoro::Task<> CharacterDrawPanel::upload(QString file, bool fullBody)
{
    QPointer<CharacterDrawPanel> self(this);
    // The message of an earlier upload goes before the new file is judged, so it cannot be taken
    // for this one's.
    m_failure.reset();
    syncButtons();
    if (!m_services.upload)
        co_return;
    // Judged by its contents before anything of it leaves: one that is no picture is named with why.
    const ChosenFileJudgement judged = co_await checkChosenFile(file, ChosenFileKind::picture);
    if (!self)
        co_return;
    // The judgement holds either a file or the reason against it; with no file the upload service
    // is not called at all.
    if (!judged.file) {
        m_failure = judged.refusal;
        syncButtons();
        co_return;
    }
    const bool uploaded = co_await m_services.upload(m_character, std::move(file), fullBody);
    // A successful upload needs no message: the old failure was cleared at the start and the line
    // already follows the other states.
    if (!self || uploaded)
        co_return;
    // The service answers only yes or no, so the reason is taken from the activity text as it
    // stands right after the failure.
    m_failure = m_services.activityText ? m_services.activityText() : QString();
    syncButtons();
}

void CharacterDrawPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // hideEvent() ignores those too, so a question running across a minimise goes on undisturbed.
    if (!event->spontaneous())
        askPriceIfNew();
}

void CharacterDrawPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Out of sight the question ends; back in sight it is asked again.
    m_priceTask.cancel();
    // Only an unanswered question clears the key. Hidden after the answer, the panel comes back
    // with its price and asks nothing; hidden before it, the panel finds no key when shown and
    // asks afresh.
    if (m_pricing) {
        m_pricing = false;
        m_askedKey.reset();
        syncButtons();
    }
}

} // namespace tessary
