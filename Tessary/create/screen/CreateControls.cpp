/*
 * Builds the controls of one creation page and keeps them in step with the model's draft. Data
 * goes round in a loop: a widget's signal changes the draft through editDraft(), and signals from
 * the model, credits, quotes and runs come back through scheduleRefresh() to refresh(), which
 * reads the state again and sets the widgets from it. The model holds one current draft, so a page
 * edits it, asks for prices and enables its button only while that draft is of the page's own
 * kind. refresh() uses the widgets without null checks, so the constructor builds them before its
 * first call.
 */
#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/create/screen/CreateControlsParts.h"
#include "Tessary/create/screen/CreateQuotes.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DraftEdit.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/ComposerCard.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/SentTextField.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

using namespace createcontrols;

namespace {

constexpr int kFieldHeight = 30;

} // namespace

// --- CreateControls

CreateControls::CreateControls(AppModel &model, CreationKind page, QWidget *parent,
    std::optional<CreateQuotes::Services> quotes)
    : QWidget(parent)
    , m_model(&model)
    , m_runs(GenerationRuns::of(model))
    , m_credits(Credits::of(model))
    , m_page(page)
    , m_quotes(quotes ? new CreateQuotes(std::move(*quotes), this) : &CreateQuotes::shared(model))
    , m_start(new CreateStart(model, this))
{
    // Only a quote store made here from handed-in services has this widget as its parent, so only
    // that one is tied to the model here. The shared store is used by reference and is left as it
    // is.
    if (m_quotes->parent() == this)
        m_quotes->followModel(model);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(8);

    // The Image and Video pages keep their prompt box (attachments, field, chips, Create) on one rounded card.
    QVBoxLayout *box = column;
    // From here `box` takes what belongs to the prompt (attachments, field, shots, control row)
    // and `column` takes the notes below. On a page without a card both are the same layout, so
    // the order of the addWidget() calls is the order on screen.
    if (page == CreationKind::image || page == CreationKind::video) {
        m_card = new ComposerCard(this);
        m_card->setObjectName(QStringLiteral("CreateControls.card"));
        column->addWidget(m_card);
        box = m_card->content();
    }

    // The attached files, over the prompt.
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("CreateControls.attachments"));
    m_stripRow = new QHBoxLayout(m_strip);
    m_stripRow->setContentsMargins(0, 0, 0, 0);
    m_stripRow->setSpacing(7);
    m_attachCounter = smallLabel(11, m_strip);
    m_attachCounter->setObjectName(QStringLiteral("CreateControls.attachments.counter"));
    m_attachCounter->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setInk(m_attachCounter, secondaryColor(colorSchemeOf(this)));
    m_stripRow->addWidget(m_attachCounter);
    m_stripRow->addStretch(1);
    m_strip->hide();
    box->addWidget(m_strip);

    m_prompt = new SentTextField(kMaxPromptLength, this);
    m_prompt->setObjectName(QStringLiteral("CreateControls.prompt"));
    m_prompt->setFont(uiFont(16));
    m_prompt->setPlaceholderText(text(promptPlaceholder(page)));
    m_prompt->setAccessibleName(text("Describe what you want to create"));
    m_prompt->setTabChangesFocus(true);
    // The draft's words go in before textChanged is connected, so filling the field does not write
    // the same words back as an edit. For the same reason the height is fitted by hand further
    // down.
    m_prompt->setPlainText(model.draft().prompt);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_prompt->toPlainText();
        editDraft([&typed](GenerationDraft &draft) { draft.prompt = typed; });
        fitPromptHeight();
    });
    // Return creates when the page can; Shift+Return (or Alt+Return) adds a line at the end of the prompt.
    installReturnKeyHandler(m_prompt, [this] { return canSubmit(buttonInputs()); }, [this] { submit(); },
        [this] { m_prompt->setPlainText(m_prompt->toPlainText() + QLatin1Char('\n'));
                 // setPlainText() puts the cursor back at the start of the text, so it has to be
                 // moved to the end for typing to go on after the new line.
                 m_prompt->moveCursor(QTextCursor::End); });
    box->addWidget(m_prompt);
    fitPromptHeight();
    // Drops onto the card or the field go to this page's drop road.
    setAcceptDrops(true);
    if (m_card) {
        m_prompt->setFrameShape(QFrame::NoFrame);
        // The words' colour is the sheet's own, set again with every switch of the appearance: a widget with a style
        // sheet does not always take the new palette of a switch, and dark words on the dark card do not read.
        followColorScheme(m_prompt, [prompt = m_prompt](ColorScheme scheme) {
            QPalette palette = prompt->palette();
            palette.setColor(QPalette::Text, primaryColor(scheme));
            palette.setColor(QPalette::PlaceholderText, secondaryColor(scheme));
            prompt->setPalette(palette);
            prompt->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; %1 }")
                                      .arg(textColorRule(primaryColor(scheme))));
        });
        m_card->watchFocusOf(m_prompt);
    }

    m_shots = new VideoShotsEditor(model, this);
    m_shots->setObjectName(QStringLiteral("CreateControls.shots"));
    box->addWidget(m_shots);

    // The music panel goes into `column` before the control row goes into `box`. Without a card it
    // therefore stands between the prompt and the row; with one, the row is inside the card and
    // the panel would come below it.
    buildMusicPanel(column);
    buildControlRow();
    box->addWidget(m_row);

    // The sizes the person picked come back as they were left; a newcomer's first picture is priced at the smallest
    // size, once per screen state.
    if (GenerationRuns *runs = m_runs.data()) {
        const std::shared_ptr<Defaults> defaults = model.environment().defaults;
        if (defaults) {
            // Both sizes are restored into one copy of the draft, which is written back once, and
            // only when at least one was found. The model's signals are not connected yet, so this
            // write causes no refresh here; the refresh() at the end of the constructor shows the
            // outcome.
            GenerationDraft draft = model.draft();
            const std::optional<QString> image = restoredPickedSize(
                defaults->value(kPickedImageSizeKey), draft.imageResolution, runs->imageResolutionChoices());
            const std::optional<QString> video = restoredPickedSize(
                defaults->value(kPickedVideoSizeKey), draft.videoResolution, runs->videoResolutionChoices());
            if (image)
                draft.imageResolution = *image;
            if (video)
                draft.videoResolution = *video;
            if (image || video)
                model.setDraft(draft);
        }
        // The draft is read again here, after the restored sizes were written, so the choice for a
        // first appearance starts from what the model now holds. Without a defaults store,
        // sizePicked is false, as if no size had been picked.
        FirstAppearance first;
        first.promptHandedOver = !model.draft().prompt.trimmed().isEmpty();
        first.sizePicked = defaults && defaults->value(QStringLiteral("home.sizePicked")).toBool();
        first.libraryEmpty = model.library().assets().empty();
        first.kind = page;
        first.imageResolutions = runs->imageResolutionChoices();
        // The draft is written only when a size is offered and it differs from the current one, so
        // a draft that already has that size is left untouched.
        if (const std::optional<QString> size = firstAppearanceImageResolution(first); size && model.draft().imageResolution != *size) {
            GenerationDraft draft = model.draft();
            draft.imageResolution = *size;
            model.setDraft(draft);
        }
    }
    m_attachProblem = smallLabel(11, this);
    m_attachProblem->setObjectName(QStringLiteral("CreateControls.attachProblem"));
    m_attachProblem->setWordWrap(true);
    setInk(m_attachProblem, namedColor(NamedColor::appCoral));
    m_attachProblem->hide();
    column->addWidget(m_attachProblem);
    m_improveNote = smallLabel(10, this);
    m_improveNote->setObjectName(QStringLiteral("CreateControls.improveNote"));
    m_improveNote->setWordWrap(true);
    m_improveNote->setContentsMargins(14, 0, 0, 0);
    setInk(m_improveNote, secondaryColor(colorSchemeOf(this)));
    m_improveNote->hide();
    column->addWidget(m_improveNote);

    m_promptCount = smallLabel(10, this);
    m_promptCount->setObjectName(QStringLiteral("CreateControls.promptCount"));
    m_promptCount->setAlignment(Qt::AlignRight);
    m_promptCount->hide();
    column->addWidget(m_promptCount);

    m_problem = smallLabel(11, this);
    m_problem->setObjectName(QStringLiteral("CreateControls.problem"));
    m_problem->setWordWrap(true);
    setInk(m_problem, namedColor(NamedColor::appCoral));
    column->addWidget(m_problem);

    buildRunLine(column);
    buildNotificationsNote(column);

    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("CreateControls.priceUnknown"));
    auto *notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(8);
    auto *noticeTexts = new QVBoxLayout;
    noticeTexts->setSpacing(2);
    m_noticeText = smallLabel(11, m_notice);
    m_noticeText->setObjectName(QStringLiteral("CreateControls.priceUnknown.text"));
    m_noticeText->setText(text("Price unknown for this engine — pick another"));
    setInk(m_noticeText, namedColor(NamedColor::appCoral));
    noticeTexts->addWidget(m_noticeText);
    // Why the price could not be asked, in the words of the error (a route that cannot be made, a refusal).
    m_noticeDetail = smallLabel(10, m_notice);
    m_noticeDetail->setObjectName(QStringLiteral("CreateControls.priceUnknown.detail"));
    m_noticeDetail->setWordWrap(true);
    m_noticeDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setInk(m_noticeDetail, secondaryColor(colorSchemeOf(this)));
    noticeTexts->addWidget(m_noticeDetail);
    notice->addLayout(noticeTexts, 1);
    auto *retry = new QToolButton(m_notice);
    retry->setAutoRaise(true);
    retry->setFont(uiFont(11, QFont::DemiBold));
    retry->setText(text("Try again"));
    setInk(retry, namedColor(NamedColor::appAccent));
    // The key is worked out at the click and not when the button is made, so the retry asks for
    // the settings as they stand then, even if they changed after the failure was shown.
    connect(retry, &QToolButton::clicked, this, [this] { m_quotes->retry(settingsKeyNow()); });
    m_retry = retry;
    notice->addWidget(retry, 0, Qt::AlignTop);
    column->addWidget(m_notice);
    column->addStretch(1);

    // One handler serves all the sources below, because refresh() reads everything anew and does
    // not need to know which of them changed. Credits, runs, followers and connections may be
    // absent, so each is tested before it is connected.
    const auto refreshLater = [this] { scheduleRefresh(); };
    connect(&model, &AppModel::generationChanged, this, refreshLater);
    connect(&model, &AppModel::providersChanged, this, refreshLater);
    connect(&model, &AppModel::connectionStatusChanged, this, refreshLater);
    connect(&model, &AppModel::configurationChanged, this, refreshLater);
    if (m_credits) {
        connect(m_credits, &Credits::balanceChanged, this, refreshLater);
        connect(m_credits, &Credits::purchaseChanged, this, refreshLater);
        connect(m_credits, &Credits::ratesChanged, this, refreshLater);
    }
    connect(m_quotes, &CreateQuotes::changed, this, refreshLater);
    if (m_runs) {
        connect(&m_runs->improvement(), &PaidCall::changed, this, refreshLater);
        connect(m_runs, &GenerationRuns::libraryWriteChanged, this, refreshLater);
    }
    // A held improvement answered elsewhere (Activity) is taken in here as after the page's own Check again.
    if (PaidFollowers *followers = PaidFollowers::of(&model.savedWork())) {
        // Each handed-over call is passed on together with its answer, without sorting by kind at
        // this point; whether it concerns this page is left to takeImprovement().
        connect(followers, &PaidFollowers::handedOver, this,
            [this](const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer) {
                takeImprovement(sent, answer);
            });
    }
    connect(&model.savedWork(), &SavedWork::changed, this, refreshLater);
    if (ProviderConnections *connections = ProviderConnections::of(model))
        connect(connections, &ProviderConnections::serverInfoChanged, this, refreshLater);
    // The first fill is called directly and has to stay last: it touches the notices, the retry
    // button and the run line, which are built just above. The page is still hidden here, so this
    // call asks for no price; showEvent() does that later.
    refresh();
}

// Translates an interface text through the model. When the model is gone the source text itself
// comes back, so a late call from a widget still gets readable words.
QString CreateControls::text(const char *key) const
{
    const QString source = QString::fromUtf8(key);
    return m_model ? m_model->localized(source) : source;
}

// True while the model's current draft is of this page's kind. For example, when the draft is a
// video draft, the Image page gets false: its edits are dropped by editDraft(), it asks for no
// quote and its Create button stays disabled.
bool CreateControls::showsOwnDraft() const
{
    return m_model && m_model->draft().kind == m_page;
}

void CreateControls::editDraft(const std::function<void(GenerationDraft &)> &change)
{
    // A page's words and settings change only by an edit on that page, into its own draft.
    if (showsOwnDraft())
        editModelDraft(*m_model, change);
}

void CreateControls::buildMusicPanel(QVBoxLayout *column)
{
    m_musicPanel = new QWidget(this);
    m_musicPanel->setObjectName(QStringLiteral("CreateControls.musicOptions"));
    auto *rows = new QVBoxLayout(m_musicPanel);
    rows->setContentsMargins(14, 0, 14, 12);
    rows->setSpacing(8);

    m_style = new QLineEdit(m_musicPanel);
    m_style->setFont(uiFont(12));
    m_style->setFixedHeight(kFieldHeight);
    m_style->setPlaceholderText(text("Style (optional), e.g. lo-fi hip hop, warm piano"));
    m_style->setAccessibleName(text("Style (optional)"));
    // The lambda takes `typed` by reference, which holds because editDraft() is handed the change
    // and `typed` lives until the slot returns. The buttons below capture their value by copy
    // instead, since they are clicked long after the loop has ended.
    connect(m_style, &QLineEdit::textChanged, this, [this](const QString &typed) {
        editDraft([&typed](GenerationDraft &draft) { draft.musicStyle = typed; });
    });
    rows->addWidget(m_style);

    m_voiceRow = new QWidget(m_musicPanel);
    auto *voices = new QHBoxLayout(m_voiceRow);
    voices->setContentsMargins(0, 0, 0, 0);
    voices->setSpacing(6);
    QLabel *voice = smallLabel(11, m_voiceRow);
    voice->setText(text("Voice"));
    setInk(voice, secondaryColor(colorSchemeOf(this)));
    voices->addWidget(voice);
    for (const char *value : {"", "m", "f"}) {
        auto *button = new ChipButton(m_voiceRow);
        button->setFont(uiFont(11, QFont::DemiBold));
        const QString stored = QString::fromLatin1(value);
        connect(button, &ChipButton::clicked, this, [this, stored] {
            editDraft([&stored](GenerationDraft &draft) { draft.vocalGender = stored; });
        });
        m_voiceButtons.append(button);
        voices->addWidget(button);
    }
    voices->addStretch(1);
    rows->addWidget(m_voiceRow);

    m_lyricsToggle = new QToolButton(m_musicPanel);
    m_lyricsToggle->setCheckable(true);
    m_lyricsToggle->setAutoRaise(true);
    m_lyricsToggle->setFont(uiFont(12));
    m_lyricsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_lyricsToggle->setIcon(symbolIcon(QStringLiteral("chevron.down")));
    rows->addWidget(m_lyricsToggle, 0, Qt::AlignLeft);
    m_lyrics = new SentTextField(kMaxPromptLength, m_musicPanel);
    m_lyrics->setFont(uiFont(12));
    m_lyrics->setAccessibleName(text("Lyrics"));
    m_lyrics->setMinimumHeight(70);
    m_lyrics->setMaximumHeight(160);
    connect(m_lyrics, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_lyrics->toPlainText();
        editDraft([&typed](GenerationDraft &draft) { draft.lyrics = typed; });
    });
    rows->addWidget(m_lyrics);
    m_lyricsNote = smallLabel(10, m_musicPanel);
    m_lyricsNote->setText(text("Sung exactly as written."));
    setInk(m_lyricsNote, tertiaryColor(colorSchemeOf(this)));
    rows->addWidget(m_lyricsNote);
    // Opening or closing the lyrics changes no field of the draft, so no model signal would
    // follow. The toggle therefore asks for the refresh itself.
    connect(m_lyricsToggle, &QToolButton::toggled, this, [this] { scheduleRefresh(); });
    column->addWidget(m_musicPanel);
}

// Builds the row of the improve and attach buttons, the option chips and Create. The chips are
// only made here, as children of this widget; none of them is put into `m_flow` in this function,
// so the flow starts empty.
void CreateControls::buildControlRow()
{
    m_row = new QWidget(this);
    auto *line = new QHBoxLayout(m_row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    m_improve = new QToolButton(m_row);
    m_improve->setObjectName(QStringLiteral("CreateControls.improve"));
    m_improve->setFixedSize(32, 32);
    m_improve->setIconSize(QSize(15, 15));
    m_improve->setIcon(symbolIcon(QStringLiteral("sparkles")));
    m_improve->setToolTip(text("Improve the prompt for this engine · a few credits"));
    m_improve->setAccessibleName(text("Improve the prompt"));
    // The dot in the object name is escaped in the selector. Unescaped, a style sheet reads
    // ".improve" as a class name and the rule would not match this button.
    m_improve->setStyleSheet(QStringLiteral("QToolButton#CreateControls\\.improve { background: %1; border: none; border-radius: 9px; }")
                                 .arg(withOpacity(primaryColor(colorSchemeOf(this)), 0.05).name(QColor::HexArgb)));
    connect(m_improve, &QToolButton::clicked, this, [this] { improvePrompt(); });
    line->addWidget(m_improve, 0, Qt::AlignVCenter);
    m_attach = new QToolButton(m_row);
    m_attach->setObjectName(QStringLiteral("CreateControls.attach"));
    m_attach->setFixedSize(32, 32);
    m_attach->setIconSize(QSize(15, 15));
    m_attach->setIcon(symbolIcon(QStringLiteral("paperclip")));
    m_attach->setAccessibleName(text("Attach a file"));
    // The attach button takes over the improve button's sheet. The word "improve" occurs there
    // only in the selector, so replacing it points the same rule at the attach button; if the word
    // turned up elsewhere in the sheet, it would be replaced there too.
    m_attach->setStyleSheet(m_improve->styleSheet().replace(QLatin1String("improve"), QLatin1String("attach")));
    connect(m_attach, &QToolButton::clicked, this, [this] { chooseAttachments(); });
    line->addWidget(m_attach, 0, Qt::AlignVCenter);
    auto *chips = new QWidget(m_row);
    m_flow = new FlowLayout(6, chips);
    line->addWidget(chips, 1, Qt::AlignVCenter);

    const auto chip = [this](const char *name, const char *tip) {
        auto *made = new ChipButton(this);
        made->setObjectName(QStringLiteral("CreateControls.") + QLatin1String(name));
        if (tip)
            made->setToolTip(text(tip));
        return made;
    };
    m_engine = chip("engine", "The engine is picked for you; take another one here");
    // The menus are given as functions and not as finished lists, so their items come from the
    // draft and the engines as they are when the function is called, with no list to keep up to
    // date here.
    m_engine->setMenuItems([this] { return engineItems(); });
    m_shape = chip("shape", "The shape of the result");
    m_shape->setMenuItems([this] { return shapeItems(); });
    m_size = chip("size", "The size of the result. It changes the price.");
    m_size->setMenuItems([this] { return sizeItems(); });
    m_length = chip("length", "How long the clip is. It changes the price.");
    m_length->setMenuItems([this] { return lengthItems(); });
    m_shotMode = chip("shotMode", "Several shots in one clip, each with its own text and length, 15 s in all");
    m_shotMode->setMenuItems([this] { return shotModeItems(); });
    m_visibility = chip("visibility", nullptr);
    // The on-off chips turn over the value inside the draft and keep no state of their own in this
    // slot. The draft stays the one place that knows the setting, also when something other than
    // the chip changes it.
    connect(m_visibility, &ChipButton::clicked, this, [this] {
        editDraft([](GenerationDraft &draft) { draft.videoIsPublic = !draft.videoIsPublic; });
    });
    m_relaxed = chip("relaxed", nullptr);
    connect(m_relaxed, &ChipButton::clicked, this, [this] {
        editDraft([](GenerationDraft &draft) { draft.videoRelaxed = !draft.videoRelaxed; });
    });
    m_instrumental = chip("instrumental", "No vocals");
    connect(m_instrumental, &ChipButton::clicked, this, [this] {
        editDraft([](GenerationDraft &draft) { draft.instrumental = !draft.instrumental; });
    });

    m_create = new CreateButton(m_row);
    m_create->setObjectName(QStringLiteral("CreateControls.create"));
    m_create->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // The conditions are tested again at the press. The enabled state dates from the last
    // refresh(), and changes reach that by way of scheduleRefresh(), so the button can still look
    // enabled after the draft, the price or a run has changed.
    connect(m_create, &QAbstractButton::clicked, this, [this] {
        if (canSubmit(buttonInputs()))
            submit();
    });
    line->addWidget(m_create, 0, Qt::AlignBottom);
}

void CreateControls::setVideoInputsElsewhere(bool elsewhere)
{
    if (m_videoInputsElsewhere == elsewhere)
        return;
    m_videoInputsElsewhere = elsewhere;
    refresh();
}

// Puts a chip made by the caller among the options, or takes it out with null. Being made a child
// of this widget, the chip is deleted with it unless it gets another parent.
void CreateControls::setSoundChip(QWidget *chip)
{
    m_soundChip = chip;
    if (chip)
        chip->setParent(this);
    // The row is laid out again with it.
    m_optionNames.clear();
    // takeAt(0) shortens the layout by one each time and gives null once it is empty, which ends
    // the loop. Deleting a layout item does not delete its widget, so the chips themselves live on
    // and can be laid out again.
    while (QLayoutItem *item = m_flow->takeAt(0))
        delete item;
    refresh();
}

void CreateControls::setRunShownElsewhere(bool elsewhere)
{
    m_runElsewhere = elsewhere;
    scheduleRefresh();
}

void CreateControls::setFieldsElsewhere(bool elsewhere)
{
    if (m_fieldsElsewhere == elsewhere)
        return;
    m_fieldsElsewhere = elsewhere;
    refresh();
}

void CreateControls::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The spotlight over the card, made once the card is on screen so that its ring and bubble join the window the
    // page ends up in; each page its own section.
    if (m_card && !m_spotlight && m_model && !m_fieldsElsewhere) {
        if (const std::shared_ptr<Defaults> defaults = m_model->environment().defaults) {
            // Without a sleeper in the environment the system's own is used, so a environment that
            // supplies one decides how the spotlight waits.
            const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
            const bool video = m_page == CreationKind::video;
            m_spotlight = new PromptSpotlight(m_card->face(), video ? QStringLiteral("video") : QStringLiteral("image"),
                video ? text("Describe the clip here, or add a picture to start from")
                      : text("Describe the picture here. The price is on the button"),
                *defaults, sleeper ? *sleeper : systemSleeper());
            m_spotlight->setObjectName(QStringLiteral("CreateControls.spotlight"));
            m_spotlight->setCornerRadius(ComposerCard::kCornerRadius);
            m_spotlight->setBubbleBelow(false);
            // The spotlight hears of each text change in the field. refresh() blocks the field's
            // signals while it copies the draft's words in, so that is not taken for typing.
            connect(m_prompt, &QPlainTextEdit::textChanged, m_spotlight, &PromptSpotlight::noteTyping);
        }
    }
    // Asking for a quote and taking another screen's requests are both skipped while the page is
    // hidden. This call makes up for it once the page is shown, even if nothing in the model
    // changed.
    refresh();
}

void CreateControls::scheduleRefresh()
{
    m_queuedRefresh.schedule();
}

// Describes the current settings of this page as one key, worked out anew at each call. refresh()
// uses the same key to ask for a price and to look up why it failed, so the two belong together.
// Without runs the key is empty.
QString CreateControls::settingsKeyNow() const
{
    if (!m_runs)
        return {};
    return settingsKey(priceKeyInputs(*m_runs, m_page));
}

void CreateControls::fitPromptHeight()
{
    // One line to six, then it scrolls.
    const QFontMetrics metrics(m_prompt->font());
    // The layout of a plain text edit gives its document height in lines, not in pixels, and
    // wrapped lines count. With a line spacing of 20, no frame and a margin of 4, one line makes
    // 20 + 8 + 4 = 32 pixels, and nine lines are held at six: 120 + 8 + 4 = 132.
    const int lines = std::clamp(int(m_prompt->document()->size().height()), 1, 6);
    const int frame = 2 * m_prompt->frameWidth() + int(2 * m_prompt->document()->documentMargin());
    m_prompt->setFixedHeight(lines * metrics.lineSpacing() + frame + 4);
}

// Takes up what other screens asked of the Create page. Only the visible page whose kind is the
// draft's may take a request; any other page returns before touching the flags, so the request
// waits for the right page.
void CreateControls::takeRequests()
{
    if (!m_model || !m_runs || !isVisible() || m_page != m_model->draft().kind)
        return;
    // Another screen asked for the file panel (0.2 s after the page shows) or for the prompt's focus (0.12 s).
    if (m_runs->createAttachRequested) {
        // The flag is lowered before the timer starts. refresh() can run again within the 0.2 s,
        // and a flag still raised would open the file panel twice. The timer has this widget as
        // its context, so nothing happens if the page is gone by then.
        m_runs->createAttachRequested = false;
        QTimer::singleShot(200, this, [this] { chooseAttachments(); });
    }
    if (ShellRequests *shell = ShellRequests::of(*m_model); shell && shell->composerFocusRequested) {
        shell->composerFocusRequested = false;
        QTimer::singleShot(120, this, [this] { m_prompt->setFocus(Qt::OtherFocusReason); });
    }
}

void CreateControls::refresh()
{
    if (!m_model || !m_runs)
        return;
    const GenerationDraft &draft = m_model->draft();
    const QString key = settingsKeyNow();
    // A hidden page, or one whose kind is not the draft's, asks for no price. Otherwise pages
    // sharing one quote store would each send their own key.
    if (isVisible() && showsOwnDraft())
        m_quotes->request(key);

    const bool video = draft.kind == CreationKind::video;
    const bool multiShot = video && !draft.videoShots.empty();
    // The text is replaced only when it differs, because setPlainText() resets the cursor and the
    // undo history, which would disturb the person after each letter typed. The blocker keeps the
    // copied words from coming back through textChanged as an edit.
    if (m_prompt->toPlainText() != draft.prompt) {
        const QSignalBlocker blocker(m_prompt);
        m_prompt->setPlainText(draft.prompt);
    }
    m_prompt->setVisible(!multiShot && !m_fieldsElsewhere);
    refreshImprove();
    refreshAttachments();
    takeRequests();
    m_shots->setVisible(multiShot);
    const SettingControls controls = settingControls(*m_runs);
    // With several shots the shots editor stands in for the prompt field, which was hidden above.
    // An engine that names no limit is treated as allowing two shots.
    if (multiShot)
        m_shots->showShots(draft.videoShots, controls.shotLimit.value_or(2));
    refreshChips(controls);
    refreshMusic();

    // The inputs are gathered once and used for the title, the enabled state, the free and busy
    // marks and the tooltip, so that these cannot contradict each other within one refresh.
    const CreateButtonInputs inputs = buttonInputs();
    const QString language = billingview::interfaceLanguage(*m_model);
    const CreateTexts texts = [this](const QString &textKey) { return m_model ? m_model->localized(textKey) : textKey; };
    m_create->setText(createButtonTitle(inputs, texts, language));
    m_create->setEnabled(canSubmit(inputs) && showsOwnDraft());
    m_create->setFree(relaxedFree(inputs));
    // The button is busy during a run, and also while a price is being asked, but the latter only
    // for a valid draft that has a tool. A refused draft thus shows its problem and not an endless
    // wait.
    m_create->setBusy(inputs.busy || (inputs.status.which == PriceStatus::Case::asking && !inputs.invalid && inputs.hasTool));
    const std::optional<QString> problem = m_runs->validateDraft();
    // A press that confirms the price itself says so: only a question the person answers may promise that nothing
    // is spent before it.
    const std::optional<double> shownPrice = inputs.status.price();
    const bool pressSpends = shownPrice && m_runs->pressSpendsWithoutAsking(draft.kind, *shownPrice);
    // Greyed while another run is under way: it says whose, never that run's own words as if they were the page's.
    const std::optional<QString> elsewhere = createBusyElsewhereText(inputs);
    // The first reason that applies wins: another run under way, then a problem of the draft, then
    // a press that spends at once, and only then the promise that nothing is spent before
    // confirming.
    m_create->setToolTip(elsewhere ? m_model->localized(*elsewhere)
            : problem              ? m_model->localized(*problem)
            : pressSpends          ? text("Pressing starts it and spends this price without another question")
                                   : text("Nothing is spent until you confirm this price"));
    // A paste that was cut says so before the prompt's limit: the count is of what was kept, not of what was pasted.
    std::optional<PasteCut> cut = pasteCutOf(m_prompt);
    if (!cut)
        cut = pasteCutOf(m_lyrics);
    const std::optional<QString> shownProblem = problem ? afterPasteCut(m_model->localized(*problem), cut,
                                                              text(kPasteCutFormat), language)
                                                        : std::nullopt;
    // A problem is shown only once the prompt holds more than blanks, so an untouched page does
    // not open with a complaint. The notice further down tests this label's text, so it has to be
    // set first.
    m_problem->setText(shownProblem && !draft.prompt.trimmed().isEmpty() ? *shownProblem : QString());
    m_problem->setVisible(!m_problem->text().isEmpty());
    const qsizetype longest = draft.longestPromptLength();
    const std::optional<QString> count = promptCountText(longest, language);
    m_promptCount->setText(count.value_or(QString()));
    m_promptCount->setAccessibleName(count ? text("Characters") + QStringLiteral(" ") + *count : QString());
    // The count turns coral only beyond the limit; a text of exactly kMaxPromptLength characters
    // keeps the quiet colour.
    setInk(m_promptCount, longest > kMaxPromptLength ? namedColor(NamedColor::appCoral) : secondaryColor(colorSchemeOf(this)));
    m_promptCount->setVisible(count.has_value());
    // A widget counts as not visible while its page is hidden, so the chip alone cannot tell
    // whether there is a choice of engines; the list of options is looked at as well.
    const bool engineChoice = m_engine->isVisible() || !engineOptions(*m_runs).empty();
    const bool unpriced = inputs.status.which == PriceStatus::Case::failed && !relaxedFree(inputs);
    // A refusal before the price is the one thing to mend: a price that could not be asked for the refused draft, and a
    // Try again that would ask it for the same draft, are not shown beside it.
    m_notice->setVisible(m_problem->text().isEmpty() && (unpriced || (!inputs.hasTool && !inputs.invalid)));
    m_noticeText->setText(m_model->localized(priceNoticeText(inputs.hasTool, engineChoice)));
    const std::optional<QString> why = inputs.hasTool ? m_quotes->failureText(key) : std::nullopt;
    m_noticeDetail->setText(why.value_or(QString()));
    m_noticeDetail->setVisible(why.has_value());
    m_retry->setVisible(inputs.hasTool);
    refreshRunLine();
    refreshNotificationsNote();
    // A new title can need another width, so the row's layout is told to ask the button for its
    // size again.
    m_create->updateGeometry();
}

} // namespace tessary
