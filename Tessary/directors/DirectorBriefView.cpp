/*
 * Shows a director's brief as a two-page sheet, a form and a review, and hands the finished brief
 * over. The constructor restores the draft, builds both pages once and ends with refresh. From
 * then on a control copies m_draft, changes its part and passes it to setDraft or setLength, which
 * save it and call refresh to write the state back into the widgets. Those write-backs must not
 * count as edits, so signals are blocked or handlers compare first. Picking and uploading pictures
 * run as coroutines that check after each wait that the view still exists.
 */
#include "Tessary/directors/DirectorBriefView.h"

#include "Tessary/ui/SentTextField.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/AspectRatioPreview.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ReturnKey.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tessary {

namespace {

// The key is read as UTF-8 because some keys hold characters outside ASCII, such as an ellipsis or
// a dash.
QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

// Plain text is forced because a QLabel otherwise guesses the format: an idea or file name holding
// tags would be drawn as markup instead of as typed.
QLabel *label(const QString &words, qreal size, QFont::Weight weight, QWidget *parent)
{
    auto *shown = new QLabel(words, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(uiFont(size, weight));
    return shown;
}

QLabel *headline(const char *key, QWidget *parent)
{
    return label(text(key), 14, QFont::DemiBold, parent);
}

// Wraps by default; callers that need a single line, such as the prices, turn wrapping off
// afterwards. The colour is written into the style for the scheme in force at the call.
QLabel *secondaryLabel(const QString &words, qreal size, QWidget *parent)
{
    QLabel *shown = label(words, size, QFont::Normal, parent);
    shown->setWordWrap(true);
    shown->setStyleSheet(textColorRule(secondaryColor(Appearance::instance().colorScheme())));
    return shown;
}

// The two-text arg call fills %1 and %2 together and the next call fills %3, so the places need
// not stand in number order. HexArgb keeps the alpha of a translucent colour.
QString fieldStyle(const QColor &surface, const QColor &text, int radius)
{
    return QStringLiteral("background: %1; border: none; border-radius: %3px; color: %2;")
        .arg(surface.name(QColor::HexArgb), text.name(QColor::HexArgb))
        .arg(radius);
}

} // namespace

// Built on the first call and shared by reference afterwards. The codes are what a draft stores as
// its language, and the first entry is what preferredFilmLanguage falls back on.
const std::vector<FilmLanguageChoice> &builtInFilmLanguages()
{
    static const std::vector<FilmLanguageChoice> languages{
        {QStringLiteral("en"), QStringLiteral("English")}, {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")}, {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("es"), QStringLiteral("Español")}, {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("pt-BR"), QStringLiteral("Português (Brasil)")}, {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")}, {QStringLiteral("uk"), QStringLiteral("Українська")},
        {QStringLiteral("ja"), QStringLiteral("日本語")}, {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("zh"), QStringLiteral("中文")},
    };
    return languages;
}

// Each wanted language is tried in full, exact code first and then its base, before the next one.
// "pt_BR" becomes "pt-BR" and matches exactly; "de-AT" has no exact match and gives "de"; "pt-PT"
// matches neither way, because "pt" is not "pt-BR", so the next wanted language is tried. When
// nothing matches the first choice is given, and an empty list gives an empty text.
QString preferredFilmLanguage(const std::vector<FilmLanguageChoice> &choices, const QStringList &preferred)
{
    for (const QString &wanted : preferred) {
        const QString code = QString(wanted).replace(u'_', u'-');
        for (const FilmLanguageChoice &choice : choices) {
            if (choice.code.compare(code, Qt::CaseInsensitive) == 0)
                return choice.code;
        }
        const QString base = code.section(u'-', 0, 0);
        for (const FilmLanguageChoice &choice : choices) {
            if (choice.code.compare(base, Qt::CaseInsensitive) == 0)
                return choice.code;
        }
    }
    return choices.empty() ? QString() : choices.front().code;
}

// The order matters: the draft and length fields are restored first because the form is built from
// them, and refresh comes last because it touches widgets of the header, both pages and the
// footer.
DirectorBriefView::DirectorBriefView(AppModel &model, DirectorSelection selection, ProjectCreated onProjectCreated,
    QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_selection(std::move(selection))
    , m_onProjectCreated(std::move(onProjectCreated))
{
    setObjectName(QStringLiteral("DirectorBriefView"));
    setFixedWidth(620);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const AccountDirector &director = m_selection.agent;
    const std::optional<AgentShowcase> showcase = director.resolvedShowcase();

    // The brief as it comes back.
    BriefOpening opening;
    opening.director = director;
    opening.scope = m_selection.scope;
    opening.initialIdea = m_selection.idea;
    opening.initialSeconds = m_selection.seconds;
    const StoryChatLists *lists = StoryChatLists::of(model);
    // Without the lists the account counts as having no films, so a fresh brief starts at 15
    // seconds.
    opening.accountHasFilms = lists && !lists->storyChatFilms().empty();
    opening.interfaceLanguage = AppLanguage::current();
    // The default-made m_draft serves as the fallback for when no stored record can be read.
    const RestoredBrief restored = restoreBrief(*model.environment().defaults, m_draft, opening);
    m_draft = restored.draft;
    m_fields = restored.fields;
    // A fresh brief (or one whose language is not offered) follows the system's language.
    const auto &languages = builtInFilmLanguages();
    const bool offered = std::any_of(languages.begin(), languages.end(),
        [this](const FilmLanguageChoice &choice) { return choice.code == m_draft.language; });
    if (!offered || m_draft.idea.isEmpty())
        m_draft.language = preferredFilmLanguage(languages, QLocale::system().uiLanguages());
    // Saved at once, since setDraft writes only on a change: the record then holds the merged
    // director, account, defaults and language even if the person edits nothing.
    saveBriefDraft(*model.environment().defaults, m_selection.scope, director.id, m_draft);

    // The timer gathers the syncs: each change is written to the defaults straight away, but sync
    // runs at most about twice a second while someone types.
    m_sync.setSingleShot(true);
    m_sync.setInterval(500);
    connect(&m_sync, &QTimer::timeout, this, [this] {
        if (m_model)
            m_model->environment().defaults->sync();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(22);

    // Header: the director and its tagline, the close button.
    auto *header = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(5);
    QLabel *name = label(director.name, 28, QFont::DemiBold, this);
    name->setObjectName(QStringLiteral("directorBrief.name"));
    names->addWidget(name);
    if (showcase && !showcase->tagline.isEmpty()) {
        QLabel *tagline = secondaryLabel(showcase->tagline, 13, this);
        // Two line heights and a little slack hold a long tagline to two lines, so it cannot push
        // the pages down.
        tagline->setMaximumHeight(tagline->fontMetrics().lineSpacing() * 2 + 2);
        names->addWidget(tagline);
    }
    header->addLayout(names, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("directorBrief.close"));
    close->setAutoRaise(true);
    close->setFixedSize(32, 32);
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setAccessibleName(text("Close"));
    connect(close, &QToolButton::clicked, this, &DirectorBriefView::closeSheet);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    // Steps.
    auto *steps = new QHBoxLayout;
    steps->setSpacing(10);
    m_ideaStep = label(text("Idea"), 12, QFont::Medium, this);
    m_reviewStep = label(text("Review brief"), 12, QFont::Medium, this);
    QLabel *scenario = label(text("Scenario"), 12, QFont::Medium, this);
    scenario->setStyleSheet(textColorRule(secondaryColor(scheme)));
    // Makes a new label on each call, as one widget can stand in only one place of a layout.
    const auto chevron = [this, scheme] {
        auto *mark = new QLabel(this);
        mark->setPixmap(symbolIcon(QStringLiteral("chevron.forward"), secondaryColor(scheme)).pixmap(10, 10));
        return mark;
    };
    steps->addWidget(m_ideaStep);
    steps->addWidget(chevron());
    steps->addWidget(m_reviewStep);
    steps->addWidget(chevron());
    steps->addWidget(scenario);
    steps->addStretch(1);
    column->addLayout(steps);

    // The pages.
    auto *scroll = makeVerticalScrollArea(this);
    scroll->setMaximumHeight(600);
    auto *pages = new QWidget(scroll);
    auto *pageColumn = new QVBoxLayout(pages);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(20);
    // The director card.
    auto *card = new QVBoxLayout;
    card->setSpacing(8);
    card->addWidget(headline("Your film director", pages));
    auto *who = new QHBoxLayout;
    who->setSpacing(12);
    auto *avatar = new DirectorAvatarView(42, pages);
    // The showcase portrait comes first. Without one the hub is asked for the avatar's address,
    // and without a hub the picture stays none.
    std::optional<QUrl> picture = showcase ? showcase->portraitURL : std::nullopt;
    if (!picture) {
        if (const WorkspaceToolHub *hub = WorkspaceToolHub::of(model))
            picture = hub->directorAvatarURL(director.avatar);
    }
    // The last argument is true only for a locked director that has no task.
    avatar->setDirector(director.name, picture, !director.task && director.locked);
    who->addWidget(avatar);
    who->addWidget(label(director.name, 14, QFont::DemiBold, pages));
    who->addStretch(1);
    card->addLayout(who);
    card->addWidget(secondaryLabel(text("This director will be connected to your film automatically."), 11.5, pages));
    pageColumn->addLayout(card);
    // Form and review are both built here and live side by side in one scroll area; refresh shows
    // one of them. Going back from the review therefore finds the form's widgets as they were
    // left.
    m_form = new QWidget(pages);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(18);
    buildForm(form);
    pageColumn->addWidget(m_form);
    m_review = new QWidget(pages);
    auto *review = new QVBoxLayout(m_review);
    review->setContentsMargins(0, 0, 0, 0);
    review->setSpacing(20);
    buildReview(review);
    pageColumn->addWidget(m_review);
    pageColumn->addStretch(1);
    scroll->setWidget(pages);
    column->addWidget(scroll, 1);
    m_pages = scroll;

    // Footer.
    auto *footer = new QHBoxLayout;
    m_savedNote = secondaryLabel(text("Draft saved on this computer"), 11, this);
    m_savedNote->setWordWrap(false);
    m_back = new TessaryButton(ButtonKind::quiet, text("Back"), this);
    m_back->setObjectName(QStringLiteral("directorBrief.back"));
    connect(m_back, &QPushButton::clicked, this, &DirectorBriefView::backToForm);
    footer->addWidget(m_savedNote);
    footer->addWidget(m_back);
    footer->addStretch(1);
    // Starts without words because refresh sets "Continue" or "Open the film" according to the
    // page.
    m_primary = new TessaryButton(ButtonKind::primary, QString(), this);
    m_primary->setObjectName(QStringLiteral("directorBrief.primary"));
    m_primary->setMinimumHeight(38);
    connect(m_primary, &QPushButton::clicked, this, &DirectorBriefView::primaryAction);
    footer->addWidget(m_primary);
    column->addLayout(footer);

    // Another account (or none) closes the brief; its record stays.
    auto *scope = new AccountScopeWatch(model, this);
    // The watch is compared with the account the sheet was opened for, so a change signal that
    // ends on the same account leaves the brief open.
    connect(scope, &AccountScopeWatch::scopeChanged, this, [this, scope] {
        if (scope->scope() != m_selection.scope)
            closeSheet();
    });
    // New rates change the prices shown, not the draft, so a refresh is enough.
    if (Credits *credits = Credits::of(model))
        connect(credits, &Credits::ratesChanged, this, &DirectorBriefView::refresh);
    refresh();
}

// Covers a change made less than half a second ago, whose sync is still waiting on m_sync; the
// timer goes with the view and would not fire any more.
DirectorBriefView::~DirectorBriefView()
{
    if (m_model)
        m_model->environment().defaults->sync();
}

// Fills the form from m_draft and m_fields. A director with the task "ad" also gets the product
// pictures and the length picker. For other directors those two builders are not run, which is why
// later code tests m_photoRow, m_addPhotos and m_ownLength before using them.
void DirectorBriefView::buildForm(QVBoxLayout *form)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor surface = namedColor(NamedColor::appCard, scheme);
    const bool commercial = m_selection.agent.task == QStringLiteral("ad");
    form->addWidget(headline(commercial ? "What are you advertising?" : "What story do you want to tell?", m_form));
    // What is pasted is held to twice the idea's limit.
    m_idea = new SentTextField(DirectorBriefDraft::kIdeaLimit, m_form);
    m_idea->setObjectName(QStringLiteral("directorBrief.idea"));
    m_idea->setAccessibleName(text("Story idea"));
    m_idea->setFont(uiFont(15));
    m_idea->setFixedHeight(90);
    m_idea->setFrameShape(QFrame::NoFrame);
    m_idea->document()->setDocumentMargin(12);
    m_idea->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(fieldStyle(surface, primaryColor(scheme), 12)));
    if (commercial)
        m_idea->setPlaceholderText(text("Our new iced latte, $3, all summer"));
    // Filled before textChanged is connected, so the restored idea does not come back as an edit.
    m_idea->setPlainText(m_draft.idea);
    // Each control works this way: copy the draft, change one part, hand it to setDraft. refresh
    // never writes into this field, so the cursor stays put while typing.
    connect(m_idea, &QPlainTextEdit::textChanged, this, [this] {
        DirectorBriefDraft draft = m_draft;
        draft.idea = m_idea->toPlainText();
        setDraft(std::move(draft));
    });
    form->addWidget(m_idea);
    if (commercial)
        buildPhotos(form);

    form->addWidget(headline("Duration", m_form));
    if (commercial)
        buildLengthPicker(form);
    // The minutes and seconds (kept in step with the length picker of a commercial, which shows instead).
    auto *minutesRow = new QWidget(m_form);
    // The row is hidden for a commercial but still built, because refresh writes m_fields into
    // both line edits for every director.
    minutesRow->setVisible(!commercial);
    auto *row = new QHBoxLayout(minutesRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The English name serves twice: as the key of the shown words and, in lower case, as the end
    // of the object name, so "Minutes" gives "directorBrief.minutes" in any interface language.
    const auto numberField = [&](const char *name, const QString &value) {
        auto *box = new QVBoxLayout;
        box->setSpacing(5);
        box->addWidget(secondaryLabel(text(name), 11, minutesRow));
        auto *field = new QLineEdit(value, minutesRow);
        field->setObjectName(QStringLiteral("directorBrief.") + QString::fromLatin1(name).toLower());
        field->setPlaceholderText(QStringLiteral("0"));
        field->setAccessibleName(text(name));
        QFont digits = uiFont(20, QFont::Medium);
        field->setFont(digits);
        field->setFixedWidth(90);
        field->setTextMargins(10, 6, 10, 6);
        field->setFrame(false);
        field->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(fieldStyle(surface, primaryColor(scheme), 9)));
        box->addWidget(field);
        row->addLayout(box);
        return field;
    };
    m_minutes = numberField("Minutes", m_fields.minutes);
    QLabel *colon = label(QStringLiteral(":"), 22, QFont::Normal, minutesRow);
    colon->setStyleSheet(textColorRule(secondaryColor(scheme)));
    row->addWidget(colon, 0, Qt::AlignBottom);
    m_seconds = numberField("Seconds", m_fields.seconds);
    m_price = secondaryLabel(QString(), 13, minutesRow);
    m_price->setWordWrap(false);
    m_price->setToolTip(text("The film's price at the account's rate a second. The exact price comes from the server "
                             "before anything is charged."));
    m_price->setContentsMargins(6, 16, 0, 0);
    row->addWidget(m_price);
    row->addStretch(1);
    form->addWidget(minutesRow);
    // A changed text marks the length as chosen, then gives the duration.
    const auto edited = [this](bool minutes, const QString &typed) {
        const QString &current = minutes ? m_fields.minutes : m_fields.seconds;
        if (typed == current)
            return;
        DirectorBriefDraft draft = m_draft;
        draft.durationChosen = true;
        BriefLengthFields fields = m_fields;
        (minutes ? fields.minutes : fields.seconds) = typed;
        // Must come before setDraft: its refresh copies m_fields into the line edits and would
        // otherwise put the old text back over what was just typed. It is also kept when the
        // duration does not change, as with a second unreadable text, where setDraft returns
        // early.
        m_fields = fields;
        draft.duration = syncedDuration(fields);
        setDraft(std::move(draft));
    };
    connect(m_minutes, &QLineEdit::textChanged, this, [edited](const QString &typed) { edited(true, typed); });
    connect(m_seconds, &QLineEdit::textChanged, this, [edited](const QString &typed) { edited(false, typed); });
    m_hint = label(text("10\u20133600 seconds. Target length; scene timing can be adjusted later."), 11, QFont::Normal,
        m_form);
    m_hint->setObjectName(QStringLiteral("directorBrief.hint"));
    form->addWidget(m_hint);

    form->addWidget(headline("Format", m_form));
    auto *formats = new QHBoxLayout;
    formats->setSpacing(10);
    for (const char *ratio : {"9:16", "16:9", "1:1"}) {
        const QString value = QString::fromLatin1(ratio);
        auto *card = new QPushButton(m_form);
        // The ratio at the end of the name is how refresh and formatCard find the card. None of
        // the three ratios is the ending of another, so a match is unambiguous.
        card->setObjectName(QStringLiteral("directorBrief.format.") + value);
        card->setCheckable(true);
        card->setFlat(true);
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(100);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *content = new QVBoxLayout(card);
        content->setContentsMargins(0, 12, 0, 12);
        content->setSpacing(9);
        auto *shape = new AspectRatioPreview(card);
        shape->setObjectName(QStringLiteral("shape"));
        shape->setRatio(value);
        shape->setMaximumShapeSize({38, 38});
        shape->setLineWidth(2);
        shape->setFixedHeight(40);
        content->addWidget(shape, 0, Qt::AlignHCenter);
        QLabel *name = label(text(briefFormatLabel(value).toUtf8().constData()), 12, QFont::Medium, card);
        content->addWidget(name, 0, Qt::AlignHCenter);
        QLabel *ratioText = secondaryLabel(value, 11, card);
        ratioText->setWordWrap(false);
        content->addWidget(ratioText, 0, Qt::AlignHCenter);
        // Lets clicks on the shape and the labels fall through to the button beneath them. It has
        // to run after the last child is added, or that child would swallow clicks.
        for (QWidget *part : card->findChildren<QWidget *>())
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Named as it reads: "Portrait 9:16".
        card->setAccessibleName(name->text() + u' ' + value);
        // A screen reader's toggle emits no click: every road toggles. A card whose state already matches the
        // draft (the others, unticked as one is chosen) asks for nothing.
        connect(card, &QPushButton::toggled, this, [this, value](bool on) {
            // With 9:16 chosen, ticking 16:9 gives true against false and chooses it; refresh then
            // unticks 9:16, giving false against false, and nothing more happens. Clicking the
            // card already chosen unticks it, so false meets true and chooseFormat is called just
            // to tick it again.
            if (on != (m_draft.aspectRatio == value))
                chooseFormat(value);
        });
        formats->addWidget(card);
        m_formats.push_back(card);
    }
    form->addLayout(formats);

    auto *languageRow = new QHBoxLayout;
    languageRow->setSpacing(10);
    languageRow->addWidget(label(text("Language"), 13, QFont::Normal, m_form));
    m_language = new LanguageMenu(builtInFilmLanguages(), m_draft.language, m_form);
    m_language->setObjectName(QStringLiteral("directorBrief.language"));
    connect(m_language, &LanguageMenu::chosen, this, &DirectorBriefView::chooseLanguage);
    languageRow->addWidget(m_language);
    languageRow->addStretch(1);
    form->addLayout(languageRow);

    // A plain Return in the idea goes on to the pictures of a commercial, else to the minutes; Shift or Option with
    // Return types a line break.
    installReturnKeyHandler(m_idea, [] { return true; }, [this] {
        if (m_addPhotos)
            m_addPhotos->setFocus(Qt::TabFocusReason);
        else
            m_minutes->setFocus(Qt::TabFocusReason);
    });
}

// Builds the review page with empty labels for the idea and the summary. refresh fills them on
// every change, even while the page is hidden, so it is up to date the moment it is shown.
void DirectorBriefView::buildReview(QVBoxLayout *review)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    review->addWidget(label(text("Your story brief"), 22, QFont::DemiBold, m_review));
    m_reviewIdea = label(QString(), 15, QFont::Normal, m_review);
    m_reviewIdea->setObjectName(QStringLiteral("directorBrief.reviewIdea"));
    m_reviewIdea->setWordWrap(true);
    m_reviewIdea->setTextInteractionFlags(Qt::TextSelectableByMouse);
    review->addWidget(m_reviewIdea);
    m_reviewSummary = label(QString(), 13, QFont::Medium, m_review);
    m_reviewSummary->setObjectName(QStringLiteral("directorBrief.summary"));
    m_reviewSummary->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    review->addWidget(m_reviewSummary);
    auto *line = new QFrame(m_review);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(textColorRule(withOpacity(primaryColor(scheme), 0.12)));
    review->addWidget(line);
    review->addWidget(headline("Next: a scenario, scenes and characters", m_review));
    review->addWidget(secondaryLabel(text("Open the film takes this brief to the film's workspace; nothing is made or sent "
                                          "yet. There, \"Start the film\" creates the project and sends the brief to your "
                                          "director, after you confirm its price."),
        13, m_review));
    review->addWidget(secondaryLabel(text("Opening this brief uses no credits."), 12, m_review));
    // Always built, but refresh shows it only while the draft carries an operation id.
    m_retained = label(text("An earlier Storyboard request is retained. Check Storyboards for its result; this screen will "
                            "not resend it."),
        12, QFont::Normal, m_review);
    m_retained->setWordWrap(true);
    m_retained->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    review->addWidget(m_retained);
}

// Builds the picture section of a commercial: the button, the rights box, a row for the picture
// chips and a line for failures. The row starts empty, as refreshPhotos makes its contents anew
// each time.
void DirectorBriefView::buildPhotos(QVBoxLayout *form)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *section = new QVBoxLayout;
    section->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(headline("Add product photos or a logo", m_form));
    header->addStretch(1);
    m_addPhotos = new TessaryButton(ButtonKind::secondary, text("Add\u2026"), m_form);
    m_addPhotos->setObjectName(QStringLiteral("directorBrief.addPhotos"));
    m_addPhotos->setFont(uiFont(13, QFont::Medium));
    // The returned task is dropped on purpose of the signal: the coroutine runs on after the click
    // and checks for itself whether the view is still there.
    connect(m_addPhotos, &QPushButton::clicked, this, [this] { pickProductPhotos(); });
    header->addWidget(m_addPhotos);
    section->addLayout(header);
    section->addWidget(secondaryLabel(text("Up to 8 pictures."), 11, m_form));
    section->addWidget(secondaryLabel(text("The director uses your photos as references. AI can redraw small text and "
                                           "logos \u2014 check the result before you publish."),
        11, m_form));
    m_rights = new QCheckBox(text("I own the rights to this product, brand and logo"), m_form);
    m_rights->setObjectName(QStringLiteral("directorBrief.rights"));
    m_rights->setFont(uiFont(12));
    connect(m_rights, &QCheckBox::toggled, this, [this](bool on) {
        DirectorBriefDraft draft = m_draft;
        draft.productRightsConfirmed = on;
        setDraft(std::move(draft));
    });
    section->addWidget(m_rights);
    m_photoRow = new QWidget(m_form);
    m_photoRow->setObjectName(QStringLiteral("directorBrief.photos"));
    // The layout is not kept in a member: giving it the widget as parent installs it, and
    // refreshPhotos fetches it back through layout().
    new FlowLayout(8, m_photoRow);
    section->addWidget(m_photoRow);
    m_failureLabel = label(QString(), 11, QFont::Normal, m_form);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    section->addWidget(m_failureLabel);
    form->addLayout(section);
}

// Offers the fixed lengths as chips and a field for any other number. Both end in setLength, which
// also keeps the hidden minutes and seconds in step.
void DirectorBriefView::buildLengthPicker(QVBoxLayout *form)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (const qint64 seconds : kCommercialLengths) {
        auto *chip = new QPushButton(m_form);
        chip->setObjectName(QStringLiteral("directorBrief.length.%1").arg(seconds));
        chip->setCheckable(true);
        chip->setFlat(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumWidth(76);
        chip->setFont(uiFont(13, QFont::DemiBold));
        // Listens to clicked and not toggled, so the setChecked calls in refresh do not start this
        // handler.
        connect(chip, &QPushButton::clicked, this, [this, seconds] {
            // Pressing the chip of the length already in force does not mark it as chosen;
            // setLength then only saves and refreshes, which ticks the chip again after the click
            // unticked it.
            if (m_draft.seconds() != seconds) {
                DirectorBriefDraft draft = m_draft;
                draft.durationChosen = true;
                // Set directly, without saving or refreshing, because the setLength call that
                // follows does both whether or not the duration changes.
                m_draft = draft;
            }
            setLength(seconds);
        });
        row->addWidget(chip);
        m_chips.emplace_back(seconds, chip);
    }
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *own = new QWidget(m_form);
    own->setObjectName(QStringLiteral("directorBrief.ownLengthCard"));
    // The dot in the object name is escaped because an unescaped dot in a style sheet selector
    // would begin a class name.
    own->setStyleSheet(QStringLiteral("#directorBrief\\.ownLengthCard { background: %1; border-radius: 10px; }")
                           .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb)));
    // A plain QWidget paints a style sheet background only with this attribute set.
    own->setAttribute(Qt::WA_StyledBackground);
    auto *ownColumn = new QVBoxLayout(own);
    ownColumn->setContentsMargins(10, 8, 10, 8);
    ownColumn->setSpacing(2);
    auto *ownRow = new QHBoxLayout;
    ownRow->setSpacing(4);
    m_ownLength = new QLineEdit(own);
    m_ownLength->setObjectName(QStringLiteral("directorBrief.ownLength"));
    m_ownLength->setPlaceholderText(text("Other"));
    m_ownLength->setAccessibleName(text("Length of your own, in seconds"));
    m_ownLength->setFixedWidth(44);
    m_ownLength->setFrame(false);
    m_ownLength->setFont(uiFont(13, QFont::DemiBold));
    m_ownLength->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    connect(m_ownLength, &QLineEdit::textChanged, this, [this](const QString &typed) {
        // An emptied field is an edit under way: the length stays until digits come (nothing is written back).
        if (typed.isEmpty())
            return;
        // Digits are picked out of whatever was typed or pasted: "about 45 s" gives "45", and
        // refresh writes the bare number back into the field. Text without any number is replaced
        // by the length still in force.
        const std::optional<QString> digits = ownLengthDigits(typed);
        if (!digits) {
            refresh();
            return;
        }
        // The same length typed again is no choice, so durationChosen is left as it was.
        if (*digits == m_draft.duration)
            return;
        bool ok = false;
        const qint64 value = digits->toLongLong(&ok);
        DirectorBriefDraft draft = m_draft;
        draft.durationChosen = true;
        m_draft = draft;
        // A number too big for 64 bits counts as 0. That gives the duration "0", below the
        // shortest length, so the hint is coloured and the brief cannot go on.
        setLength(ok ? value : 0);
    });
    ownRow->addWidget(m_ownLength);
    ownRow->addWidget(secondaryLabel(text("s"), 13, own));
    ownColumn->addLayout(ownRow);
    m_ownPrice = secondaryLabel(QString(), 10.5, own);
    m_ownPrice->setWordWrap(false);
    ownColumn->addWidget(m_ownPrice);
    row->addWidget(own);
    row->addStretch(1);
    form->addLayout(row);
}

QPushButton *DirectorBriefView::lengthChip(qint64 seconds) const
{
    for (const auto &[length, chip] : m_chips) {
        if (length == seconds)
            return chip;
    }
    return nullptr;
}

// Sets the length from a number of seconds: 75 gives the fields "1" and "15" and the duration
// "75". Callers may have changed m_draft just before, so both ways out save the draft and refresh.
void DirectorBriefView::setLength(qint64 seconds)
{
    const BriefLength length = briefLength(seconds);
    // The fields change before the draft because either way out ends in refresh, which copies them
    // into the line edits.
    m_fields = length.fields;
    DirectorBriefDraft draft = m_draft;
    draft.duration = length.duration;
    if (draft == m_draft) {
        // The chosen mark may have changed alone: it is kept with the draft all the same.
        if (m_model)
            saveBriefDraft(*m_model->environment().defaults, m_selection.scope, m_selection.agent.id, m_draft);
        refresh();
        return;
    }
    setDraft(std::move(draft));
}

// Asks for pictures, checks them and starts their uploads. The person can close the sheet during
// either wait, so the guarded pointer is tested after each one before any member is touched.
QCoro::Task<> DirectorBriefView::pickProductPhotos()
{
    QPointer<DirectorBriefView> self(this);
    if (!m_model || !m_model->environment().fileChooser)
        co_return;
    FileChooserRequest request;
    request.fileTypes = chosenFileTypes(ChosenFileKind::picture);
    // The shared pointer is held by the coroutine itself, so the chooser lives until it has
    // answered, even if the view goes first.
    const std::shared_ptr<FileChooser> chooser = m_model->environment().fileChooser;
    const std::optional<QStringList> picked = co_await chooser->openFiles(request);
    if (!self || !picked)
        co_return;
    // Judged by their contents before any of them goes: the refused ones are named with why, the rest go up.
    const std::vector<ChosenFileJudgement> judgements = co_await checkChosenFiles(*picked, ChosenFileKind::picture);
    if (!self)
        co_return;
    const QString refusals = chosenFileRefusals(judgements);
    // A new pick replaces the earlier message, and one without refusals clears it.
    m_photoFailure = refusals.isEmpty() ? std::nullopt : std::optional<QString>(refusals);
    QStringList pictures;
    for (const ChosenFileJudgement &judged : judgements) {
        if (judged.file)
            pictures.append(judged.file->path);
    }
    // Counted after the waits, since pictures may have been added, removed or finished uploading
    // meanwhile. With 5 attached, 1 uploading and 4 picked the room is 2, so the first two go up
    // and the others are left out.
    const int room = productPhotoRoom(m_draft, m_uploading);
    const QStringList taken = pictures.mid(0, room);
    // Counted before the first upload starts, so that another pick already finds those places
    // taken; each upload gives its own place back when it ends.
    m_uploading += int(taken.size());
    refreshPhotos();
    // Not awaited, so the uploads run side by side and may finish in any order.
    for (const QString &path : taken)
        uploadProductPhoto(path);
}

// Sends one picture and adds it to the draft, or shows why it failed. The path is taken by value
// because the coroutine outlives the caller's list. While the view lives, each call lowers
// m_uploading exactly once, matching the count its caller added.
QCoro::Task<> DirectorBriefView::uploadProductPhoto(QString path)
{
    QPointer<DirectorBriefView> self(this);
    StoryboardEditing *editing = m_model ? StoryboardEditing::of(*m_model) : nullptr;
    std::optional<QString> failure;
    std::optional<StoryboardEditing::UploadedPicture> uploaded;
    if (!editing) {
        failure = text("Connect your Vemaris account to choose a director.");
    } else {
        try {
            uploaded = co_await editing->uploadReferencePicture(path);
        } catch (const std::exception &error) {
            failure = MCPClientError::messageOf(error);
        }
    }
    if (!self)
        co_return;
    if (uploaded) {
        // The draft is copied after the upload, not before it, so edits made and other pictures
        // added during the wait are kept.
        DirectorBriefDraft draft = m_draft;
        std::vector<DirectorBriefDraft::ProductImage> images = draft.productImages.value_or(
            std::vector<DirectorBriefDraft::ProductImage>{});
        images.push_back({uploaded->imageID, QFileInfo(path).fileName(), uploaded->imageURL});
        draft.productImages = std::move(images);
        // Lowered before setDraft, whose refresh counts attached and uploading pictures together:
        // 5 and 2 become 6 and 1, still 7 of 8.
        m_uploading -= 1;
        setDraft(std::move(draft));
    } else {
        // Named, since several pictures go up at once: the person learns which one was left out.
        m_photoFailure = QFileInfo(path).fileName() + QStringLiteral(": ") + failure.value_or(QString());
        m_uploading -= 1;
        // The draft has not changed here, so setDraft would return without showing the message;
        // refresh is called directly.
        refresh();
    }
}

// Removes every picture with this id. An unknown id leaves the draft equal to m_draft, and
// setDraft then does nothing.
void DirectorBriefView::removeProductPhoto(const QString &id)
{
    DirectorBriefDraft draft = m_draft;
    if (!draft.productImages)
        return;
    std::erase_if(*draft.productImages, [&](const DirectorBriefDraft::ProductImage &image) { return image.id == id; });
    setDraft(std::move(draft));
}

// Rebuilds the picture row from the draft and the upload count on each refresh. Without a picture
// section, as for a director that makes no commercials, it returns at once.
void DirectorBriefView::refreshPhotos()
{
    if (!m_photoRow)
        return;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const std::vector<DirectorBriefDraft::ProductImage> images =
        m_draft.productImages.value_or(std::vector<DirectorBriefDraft::ProductImage>{});
    // Uploads under way take up places too: 6 attached and 2 uploading reach the limit of 8 and
    // disable the button.
    m_addPhotos->setEnabled(int(images.size()) + m_uploading < kProductPhotoLimit);
    m_rights->setVisible(!images.empty());
    {
        // Without the blocker, showing the stored flag could come back through toggled as an edit
        // by the person and start another setDraft and refresh.
        const QSignalBlocker quiet(m_rights);
        m_rights->setChecked(m_draft.productRightsConfirmed == true);
    }
    m_rights->setStyleSheet(textColorRule(m_draft.productRightsConfirmed == true ? primaryColor(scheme)
                                                                             : namedColor(NamedColor::appCoral, scheme)));
    QLayout *flow = m_photoRow->layout();
    // takeAt hands over the layout item, which is deleted by hand. Its widget is deleted later,
    // because this code may be running inside the click of that chip's own remove button, and
    // destroying the button during its signal would crash.
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const DirectorBriefDraft::ProductImage &image : images) {
        auto *chip = new QWidget(m_photoRow);
        chip->setObjectName(QStringLiteral("directorBrief.photo"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setFixedHeight(28);
        chip->setStyleSheet(QStringLiteral("#directorBrief\\.photo { background: %1; border-radius: 14px; }")
                                .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 0, 10, 0);
        row->setSpacing(6);
        auto *icon = new QLabel(chip);
        icon->setPixmap(symbolIcon(QStringLiteral("photo"), primaryColor(scheme)).pixmap(11, 11));
        row->addWidget(icon);
        QLabel *name = label(image.name, 11.5, QFont::Normal, chip);
        name->setMaximumWidth(160);
        row->addWidget(name);
        auto *remove = new QToolButton(chip);
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("xmark")));
        remove->setIconSize(QSize(9, 9));
        remove->setAccessibleName(text("Remove"));
        // Copied for the handler, as the image belongs to a local list that is gone when the
        // button is clicked.
        const QString id = image.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { removeProductPhoto(id); });
        row->addWidget(remove);
        flow->addWidget(chip);
    }
    // One mark stands for all uploads under way, however many there are.
    if (m_uploading > 0) {
        auto *busy = secondaryLabel(QStringLiteral("\u2026"), 13, m_photoRow);
        busy->setObjectName(QStringLiteral("directorBrief.uploading"));
        flow->addWidget(busy);
    }
    m_photoRow->setVisible(!images.empty() || m_uploading > 0);
    m_failureLabel->setText(m_photoFailure.value_or(QString()));
    m_failureLabel->setVisible(m_photoFailure.has_value());
}

QPushButton *DirectorBriefView::formatCard(const QString &ratio) const
{
    for (QPushButton *card : m_formats) {
        if (card->objectName().endsWith(ratio))
            return card;
    }
    return nullptr;
}

// Asks for the account anew on each call. Without a hub there is no account scope, and the brief
// cannot be opened.
bool DirectorBriefView::canOpen() const
{
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    return canOpenBrief(m_draft, m_selection.agent, hub ? hub->accountScope() : std::nullopt, m_selection.scope);
}

// Serves both pages: on the form it goes on to the review, and on the review it opens the brief.
// The test is repeated here because the button's state dates from the last refresh and the account
// may have changed since.
void DirectorBriefView::primaryAction()
{
    if (!canOpen())
        return;
    if (!m_reviewing) {
        m_reviewing = true;
        refresh();
        return;
    }
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    if (!m_model)
        return;
    const std::optional<StoryChatBrief> brief = openBrief(*m_model->environment().defaults, m_draft, m_selection.agent,
        hub ? hub->accountScope() : std::nullopt, m_selection.scope, m_selection.style);
    // openBrief also requires that the draft is meant for this director, which canOpen does not
    // test, so it can still refuse. The sheet then stays open.
    if (!brief)
        return;
    // Synced before the hand-over, so both records openBrief wrote are passed on to storage before
    // the receiver starts.
    m_model->environment().defaults->sync();
    // Closing may lead to the view being destroyed, so the callback is copied first. After
    // closeSheet only this copy and the local brief are used.
    const ProjectCreated handOver = m_onProjectCreated;
    closeSheet();
    if (handOver)
        handOver(*brief);
}

void DirectorBriefView::backToForm()
{
    m_reviewing = false;
    refresh();
}

// The common way in for a changed draft: it stores, saves and shows it. An equal draft is dropped
// at once, which also stops a signal set off by a write-back from going round again. Anything
// shown but not part of the draft, such as m_fields or m_uploading, must be set before the call.
void DirectorBriefView::setDraft(DirectorBriefDraft draft)
{
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    if (m_model) {
        saveBriefDraft(*m_model->environment().defaults, m_selection.scope, m_selection.agent.id, m_draft);
        // A running timer is not restarted. Restarting it on each key would put off the sync for
        // as long as someone keeps typing.
        if (!m_sync.isActive())
            m_sync.start();
    }
    refresh();
}

// Choosing the format already in force does not mark it as chosen; the refresh just ticks its card
// again after the click unticked it.
void DirectorBriefView::chooseFormat(const QString &ratio)
{
    if (ratio == m_draft.aspectRatio) {
        refresh();
        return;
    }
    DirectorBriefDraft draft = m_draft;
    draft.aspectChosen = true;
    draft.aspectRatio = ratio;
    setDraft(std::move(draft));
}

void DirectorBriefView::chooseLanguage(const QString &code)
{
    m_languageChosen = true;
    DirectorBriefDraft draft = m_draft;
    draft.language = code;
    setDraft(std::move(draft));
}

// Can be reached from the close button, an account change and the main button, so m_closed makes
// sure closeRequested is emitted only once. The sync comes first because the receiver may destroy
// the view.
void DirectorBriefView::closeSheet()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_model)
        m_model->environment().defaults->sync();
    emit closeRequested();
}

// Writes the whole state into the widgets and never changes the draft, so it can be called at any
// time after construction. It runs for each change, including every typed character, so fields
// being edited are written only when their text differs.
void DirectorBriefView::refresh()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor primary = primaryColor(scheme);
    const QColor secondary = secondaryColor(scheme);
    m_ideaStep->setStyleSheet(textColorRule(m_reviewing ? secondary : primary));
    m_reviewStep->setStyleSheet(textColorRule(m_reviewing ? primary : secondary));
    m_form->setVisible(!m_reviewing);
    m_review->setVisible(m_reviewing);
    m_savedNote->setVisible(!m_reviewing);
    m_back->setVisible(m_reviewing);
    m_primary->setText(m_reviewing ? text("Open the film") : text("Continue"));
    m_primary->setEnabled(canOpen());

    // The length fields follow the brief's length set elsewhere; the hint and the price follow the duration.
    // Quietly: a write-back is no edit (it would mark the length as chosen).
    for (const auto &[field, shown] : {std::pair{m_minutes, m_fields.minutes}, std::pair{m_seconds, m_fields.seconds}}) {
        // Compared first because setText moves the cursor to the end, which would disturb someone
        // typing in the middle of a number.
        if (field->text() != shown) {
            const QSignalBlocker quiet(field);
            field->setText(shown);
        }
    }
    // None for an unreadable duration and for one outside 10 to 3600; the hint turns coral and the
    // price disappears.
    const std::optional<qint64> seconds = m_draft.seconds();
    m_hint->setStyleSheet(textColorRule(seconds ? secondary : namedColor(NamedColor::appCoral, scheme)));
    const Credits *credits = m_model ? Credits::of(*m_model) : nullptr;
    const std::optional<double> rate = credits ? credits->filmCreditsPerSecond() : std::nullopt;
    m_price->setVisible(seconds && rate);
    // The estimate is length times rate: 60 seconds at 2 credits a second shows 120. The %@ mark
    // in the translated text is replaced by hand, since QString's arg only knows numbered places.
    if (seconds && rate)
        m_price->setText(text("\u2248 %@ cr").replace(QStringLiteral("%@"),
            formatCredits(double(*seconds) * *rate, AppLanguage::current())));

    const QColor accent = namedColor(NamedColor::appAccent, scheme);
    const QColor surface = namedColor(NamedColor::appCard, scheme);
    const auto priceOf = [&](qint64 length) {
        return text("\u2248 %@ cr").replace(QStringLiteral("%@"),
            formatCredits(double(std::max<qint64>(length, 0)) * rate.value_or(0), AppLanguage::current()));
    };
    for (const auto &[length, chip] : m_chips) {
        // An unreadable length equals no chip's number, so none is ticked then.
        const bool selected = seconds == length;
        chip->setChecked(selected);
        QString words = text("%lld s").replace(QStringLiteral("%lld"), QString::number(length));
        if (rate)
            words += u'\n' + priceOf(length);
        chip->setText(words);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1.5px solid %2; border-radius: 10px; "
                                           "padding: 8px 6px; }")
                                .arg((selected ? withOpacity(accent, 0.14) : surface).name(QColor::HexArgb),
                                    (selected ? accent : QColor(Qt::transparent)).name(QColor::HexArgb)));
    }
    if (m_ownLength) {
        // Exactly one place shows the length: 15 ticks its chip and leaves the own field blank,
        // while 45 ticks no chip and appears in the field with its price below.
        const bool fixed = seconds && std::find(std::begin(kCommercialLengths), std::end(kCommercialLengths), *seconds)
            != std::end(kCommercialLengths);
        const QString shown = fixed ? QString() : m_draft.duration;
        if (m_ownLength->text() != shown) {
            // Blocked so that the write-back does not run the field's own handler as if the person
            // had typed it.
            const QSignalBlocker quiet(m_ownLength);
            m_ownLength->setText(shown);
        }
        m_ownPrice->setVisible(seconds && !fixed && rate);
        if (seconds && rate)
            m_ownPrice->setText(priceOf(*seconds));
    }
    refreshPhotos();
    for (QPushButton *card : m_formats) {
        const bool selected = card->objectName().endsWith(m_draft.aspectRatio);
        // This does emit toggled, but the draft already holds the ratio shown, so the card's
        // handler finds nothing to do.
        card->setChecked(selected);
        card->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; }")
                                .arg((selected ? withOpacity(accent, 0.12) : surface).name(QColor::HexArgb)));
        if (auto *shape = card->findChild<AspectRatioPreview *>(QStringLiteral("shape")))
            shape->setColor(selected ? namedColor(NamedColor::appCoral, scheme) : secondary);
    }
    m_language->setSelection(m_draft.language);

    m_reviewIdea->setText(m_draft.idea);
    m_reviewSummary->setText(briefSummary(m_draft, text("seconds")));
    m_retained->setVisible(m_draft.operationID.has_value());
    // The page area is as high as its page, up to 600 px; longer pages scroll.
    if (QWidget *content = m_pages->widget()) {
        // Measured last, after the pages are switched and the texts set, because both change the
        // height. A page 420 px high gives a minimum of 420, and one of 900 stops at 600, the
        // maximum set in the constructor.
        content->adjustSize();
        m_pages->setMinimumHeight(std::min(600, content->sizeHint().height()));
    }
}

} // namespace tessary
