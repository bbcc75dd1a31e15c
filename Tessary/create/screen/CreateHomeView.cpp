/*
 * Builds the Create screen as a stack of pages, each made the first time its mode is shown and
 * then kept. Both the constructor and setMode bring the page to the front, apply the prompt rules
 * to the model's draft and then refresh. Changes in the model or in the film list also lead to
 * refresh, which rewrites the chip and progress line of the shown page only. The accessors search
 * the shown page for its parts, so callers must expect null where a page lacks one. Pieces from
 * the gallery and the sound list share one viewer laid over the whole screen.
 */
#include "Tessary/create/screen/CreateHomeView.h"

#include "Tessary/create/screen/SelectedResultsBar.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/CreateHome.h"
#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/directors/SectionIntro.h"
#include "Tessary/directors/StyleShelf.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/library/core/CreationGalleryRules.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/AssetViewerOpening.h"
#include "Tessary/library/ui/SoundFeed.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/tools/catalogue/EffectsFeed.h"
#include "Tessary/tools/catalogue/WorkFeed.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ArrangingWidget.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/WrappedLabel.h"
#include "Tessary/ui/Symbols.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kColumnWidth = 1080;
constexpr int kMusicPageHeight = 620;
// The voice page's panel: its least and largest width; the list of sounds beside it needs at least this much room.
constexpr std::pair<int, int> kVoicePanelWidth{420, 560};
constexpr int kSoundListWidth = 320;

// Two views side by side sharing the row (each within its own width limits), the second from the top; the second under
// the first when the row is narrower than `sideBySide`.
class SideBySide final : public ArrangingWidget {
public:
    SideBySide(int sideBySide, QWidget *parent)
        : ArrangingWidget(parent)
        , m_sideBySide(sideBySide)
        , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        // The voice page counts this same gap into the width it passes as `sideBySide`; change the
        // two together.
        m_layout->setSpacing(22);
    }

    void setPair(QWidget *first, QWidget *second)
    {
        m_first = first;
        m_second = second;
        // Side by side they share the row; the first stops at its largest width and the second takes the rest.
        m_layout->addWidget(first, 1);
        m_layout->addWidget(second, 1);
        // Arranges at once for the present width, so the pair gets its direction and alignments as
        // soon as it is added.
        arrange();
    }

private:
    void arrange() override
    {
        // For the voice page the limit is 420 + 22 + 320 = 762: a row 762 wide puts the two side
        // by side, one 761 wide stacks them.
        const bool across = width() >= m_sideBySide;
        const auto direction = across ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The layout starts out LeftToRight, so a first call on a wide row would already match and
        // leave before any alignment is set. The flag lets that first call through; later calls do
        // work only when the direction flips.
        if (m_layout->direction() == direction && m_arranged)
            return;
        m_arranged = true;
        m_layout->setDirection(direction);
        // Side by side, no alignment lets the first view fill its cell, height included. Stacked,
        // it keeps to the left instead of being centred once it reaches its largest width.
        if (m_first)
            m_layout->setAlignment(m_first, across ? Qt::Alignment() : Qt::AlignLeft);
        if (m_second)
            m_layout->setAlignment(m_second, Qt::AlignTop);
    }

    int m_sideBySide;
    QBoxLayout *m_layout;
    // Guarded pointers, since the views can be destroyed before this row; arrange() skips one that
    // is gone or not set yet.
    QPointer<QWidget> m_first;
    QPointer<QWidget> m_second;
    bool m_arranged = false;
};

// Key of a mode in m_pages. Films carry no kind and get -1, so no CreationKind may ever take that
// value.
int pageKey(const HomeMode &mode)
{
    return mode.isFilm() ? -1 : int(*mode.make);
}

// Name of the mode's section, used both for the introduction and as the ending of the page's
// object name. The return after the switch is reached only by a value outside the four listed
// kinds.
QString sectionOf(const HomeMode &mode)
{
    if (mode.isFilm())
        return QStringLiteral("films");
    switch (*mode.make) {
    case CreationKind::image:
        return QStringLiteral("image");
    case CreationKind::video:
        return QStringLiteral("video");
    case CreationKind::music:
        return QStringLiteral("music");
    case CreationKind::speech:
        return QStringLiteral("speech");
    }
    return QStringLiteral("image");
}

// Gives the untranslated title, which makePage passes through text(). The speech kind is titled
// "Voice" while its section name stays "speech".
const char *titleOf(const HomeMode &mode)
{
    if (mode.isFilm())
        return "Films";
    switch (*mode.make) {
    case CreationKind::image:
        return "Image";
    case CreationKind::video:
        return "Video";
    case CreationKind::music:
        return "Music";
    case CreationKind::speech:
        return "Voice";
    }
    return "Image";
}

} // namespace

CreateHomeView::CreateHomeView(AppModel &model, HomeMode mode, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_mode(mode)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("CreateHomeView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);
    // The page is built here, so everything makePage reads (m_services, m_model, m_stack) must be
    // set before this line.
    m_stack->setCurrentWidget(page(m_mode));
    applyPageChange();
    connect(&model, &AppModel::generationChanged, this, &CreateHomeView::refresh);
    // Without film lists the screen still works; it just gets no notice of changed films.
    if (StoryChatLists *lists = StoryChatLists::of(model))
        connect(lists, &StoryChatLists::storyChatFilmsChanged, this, &CreateHomeView::refresh);
    // makePage leaves the chip and the progress line without text, so this first refresh fills or
    // hides them.
    refresh();
}

// Falls back to the untranslated text once the model is gone, because m_model is a guarded
// pointer.
QString CreateHomeView::text(const char *key) const
{
    const QString source = QString::fromUtf8(key);
    return m_model ? m_model->localized(source) : source;
}

void CreateHomeView::setMode(const HomeMode &mode)
{
    // Choosing the shown mode again does nothing at all: selection, viewer and prompt stay, and a
    // handed-over prompt is not taken up.
    if (mode == m_mode)
        return;
    m_mode = mode;
    // A page change empties the selection (and the note of the last "Use as references").
    for (auto &[key, made] : m_pages) {
        // Pages stay alive while hidden, so the galleries of all pages made so far are cleared,
        // not just the one being left.
        for (CreationGallery *each : made->findChildren<CreationGallery *>())
            each->clearSelection();
    }
    // Closed while the old page is still current, because closeViewer() looks up the gallery on
    // the current page.
    if (m_viewer)
        closeViewer();
    m_stack->setCurrentWidget(page(m_mode));
    applyPageChange();
    refresh();
}

// Carries out the prompt rules for m_mode, which must already name the new page. The steps are
// independent of each other, and without generation runs the draft stays as it is.
void CreateHomeView::applyPageChange()
{
    GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs)
        return;
    const createhome::PageChange change =
        createhome::pageChange(m_mode, runs->promptHandedOver, runs->createPrompts, m_model->draft().prompt);
    // Clearing the flag makes a hand-over count for one page opening. If a prompt is handed over
    // to the image page, it stays there; moving on to video then loads the prompt remembered for
    // video, or an empty one.
    if (change.clearHandedOver)
        runs->promptHandedOver = false;
    if (change.rememberAsSpeech)
        runs->createPrompts[CreationKind::speech] = *change.rememberAsSpeech;
    // Works on a copy of the whole draft so that only the prompt changes, and leaves the model
    // alone when the prompt is already the same.
    if (change.prompt && m_model->draft().prompt != *change.prompt) {
        GenerationDraft draft = m_model->draft();
        draft.prompt = *change.prompt;
        m_model->setDraft(std::move(draft));
    }
}

QWidget *CreateHomeView::currentPage() const
{
    return m_stack->currentWidget();
}

// Returns the mode's page, making it on first use. The stack becomes the parent of each page, so
// the plain pointers in m_pages stay valid as long as the stack keeps them.
QWidget *CreateHomeView::page(const HomeMode &mode)
{
    const int key = pageKey(mode);
    if (auto found = m_pages.find(key); found != m_pages.end())
        return found->second;
    QWidget *made = makePage(mode);
    m_pages[key] = made;
    m_stack->addWidget(made);
    return made;
}

// Builds a page as a scroll area with an optional fixed part below it. The head (chip, title,
// introduction) is the same for each mode; the branches then add the mode's own body. Since a page
// is built once, anything that changes later must come from refresh() or from the connections made
// here.
QWidget *CreateHomeView::makePage(const HomeMode &mode)
{
    AppModel &model = *m_model;
    auto *pageWidget = new QWidget(m_stack);
    pageWidget->setObjectName(QStringLiteral("CreateHomeView.page.") + sectionOf(mode));
    auto *outer = new QVBoxLayout(pageWidget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = makeVerticalScrollArea(pageWidget);
    auto *content = new QWidget(scroll);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(34, 18, 34, 18);
    // The page is never shorter than what it holds: a part that grows after the page was laid out (the directors
    // home once its directors are read) pushes what lies below it down instead of being drawn over by it.
    centring->setSizeConstraint(QLayout::SetMinimumSize);
    auto *columnHost = new QWidget(content);
    // In wider content the column stops growing and sits in the middle: content 1400 wide leaves
    // 1332 between the margins, so 126 stay free on each side.
    columnHost->setMaximumWidth(kColumnWidth);
    centring->addWidget(columnHost);
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The chip of the film in progress.
    auto *chip = new QToolButton(columnHost);
    chip->setObjectName(QStringLiteral("CreateHomeView.filmChip"));
    chip->setAutoRaise(true);
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setFixedHeight(22);
    chip->setFont(uiFont(11.5));
    // Picks the film again at the click by the rule refresh() uses for the label, rather than
    // holding on to a copy made earlier.
    connect(chip, &QToolButton::clicked, this, [this] {
        StoryChatLists *lists = m_model ? StoryChatLists::of(*m_model) : nullptr;
        if (!lists || !m_services.openFilm)
            return;
        if (auto film = createhome::chipFilm(lists->storyChatFilms(), lists->lastStoryChatThreadID()))
            m_services.openFilm(*film);
    });
    column->addWidget(chip, 0, Qt::AlignLeft);
    QLabel *title = plainWrappedLabel(text(titleOf(mode)), 26, columnHost, QFont::DemiBold);
    title->setObjectName(QStringLiteral("CreateHomeView.title"));
    column->addWidget(title);

    const QString section = sectionOf(mode);
    std::optional<SectionIntro::Alternative> alternative;
    if (mode.isFilm()) {
        alternative = SectionIntro::Alternative{text("Rather write every scene yourself? Storyboard"), [this] {
                                                    if (ShellRequests *shell = m_model ? ShellRequests::of(*m_model) : nullptr)
                                                        shell->requestTool(AppTool::storyboards);
                                                }};
    }
    const bool speech = !mode.isFilm() && *mode.make == CreationKind::speech;
    // The callback copies `mode`. The parameter refers to m_mode, which changes with each page
    // switch, while this page must keep acting for the mode it was made for.
    auto *intro = new SectionIntro(model, section, speech, alternative, true,
        [this, mode](const ShowcaseItem &item) {
            GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
            if (!runs)
                return;
            if (mode.isFilm()) {
                // The directors home starts with the example's idea and director (none: the default one).
                if (DirectorsHome *home = DirectorsHome::of(*m_model))
                    home->requestDirector(item.director.value_or(QStringLiteral("default")), item.prompt, std::nullopt, std::nullopt);
                return;
            }
            runs->applyShowcaseItem(item, *mode.make == CreationKind::video ? CreationKind::video : *mode.make);
        },
        columnHost);
    column->addWidget(intro);

    // The part fixed below the scroll area; it stays null on the films and voice pages, where
    // everything lies inside the scrolling column.
    QWidget *bottom = nullptr;
    // The music page's body and the voice page's row take the page's whole height.
    bool fillsPage = false;
    if (mode.isFilm()) {
        column->addWidget(new StyleShelf(model, 12, columnHost));
        column->addWidget(new DirectorsHomeView(model, true, m_services.onProjectCreated, columnHost));
        if (QWidget *films = m_services.filmsGrid ? m_services.filmsGrid(columnHost) : nullptr) {
            films->setObjectName(QStringLiteral("CreateHomeView.filmsGrid"));
            column->addSpacing(10);
            column->addWidget(films);
        }
    } else if (*mode.make == CreationKind::music) {
        if (m_services.musicPage) {
            if (QWidget *music = m_services.musicPage(columnHost)) {
                // The form and the tracks scroll in panes of their own: the page gives them a usable height and all
                // the room below the introduction.
                music->setMinimumHeight(kMusicPageHeight);
                column->addWidget(music, 1);
                fillsPage = true;
            }
        } else {
            bottom = new CreateControls(model, CreationKind::music, pageWidget);
        }
    } else if (speech) {
        // The voice panel beside the person's sounds (under it when the column is narrow).
        auto *side = new SideBySide(kVoicePanelWidth.first + 22 + kSoundListWidth, columnHost);
        side->setObjectName(QStringLiteral("CreateHomeView.voiceRow"));
        QWidget *tool = m_services.voiceOver ? m_services.voiceOver(side) : nullptr;
        if (tool) {
            tool->setObjectName(QStringLiteral("CreateHomeView.voiceOver"));
        } else {
            QLabel *missing = plainWrappedLabel(text("The voice tool is not offered by this service yet."), 12, side, QFont::Normal, true);
            missing->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            tool = missing;
        }
        // The limits also apply to the line that stands in for a missing tool, so the row keeps
        // its shape either way.
        tool->setMinimumWidth(kVoicePanelWidth.first);
        tool->setMaximumWidth(kVoicePanelWidth.second);
        SoundFeed::Services sounds = m_services.soundFeed ? *m_services.soundFeed : SoundFeed::Services::program(model);
        // An opener supplied with the services is kept; only a missing one is replaced by this
        // screen's viewer.
        if (!sounds.openAsset) {
            sounds.openAsset = [this](const GeneratedAsset &asset) {
                std::vector<GeneratedAsset> list;
                // The feed is looked up at the click, since it does not exist yet when this
                // callback is written: it is built from these very services. The viewer thus steps
                // through the sounds the feed holds at that moment.
                if (SoundFeed *feed = soundFeed()) {
                    for (const workfeed::Item &item : feed->items())
                        list.push_back(item.asset);
                }
                openPiece(asset, list);
            };
        }
        auto *feed = new SoundFeed(model, std::move(sounds), side);
        side->setPair(tool, feed);
        // The panel scrolls in a pane of its own: the row takes all the room below the introduction.
        column->addWidget(side, 1);
        fillsPage = true;
    } else {
        // Made without a parent because the connections to the gallery need it now, while the make
        // column that takes it in is created further down.
        auto *bar = new SelectedResultsBar(model, *mode.make,
            m_services.selectedResults ? *m_services.selectedResults : SelectedResultsBar::Services::program());
        auto *gallery = new CreationGallery(model, *mode.make, galleryServices(), columnHost);
        connect(gallery, &CreationGallery::selectionChanged, bar, [bar, gallery] {
            bar->setSelection(gallery->selectedPieces(), int(gallery->selection().size()));
        });
        connect(bar, &SelectedResultsBar::clearRequested, gallery, &CreationGallery::clearSelection);
        connect(bar, &SelectedResultsBar::promptFocusRequested, this, &CreateHomeView::focusPrompt);
        column->addWidget(gallery);
        column->addWidget(new EffectsFeed(model, columnHost));
        // The make column: the progress line over the Create controls, fixed under the scrolling page.
        bottom = new QWidget(pageWidget);
        bottom->setObjectName(QStringLiteral("CreateHomeView.make"));
        auto *make = new QVBoxLayout(bottom);
        make->setContentsMargins(34, 0, 34, 12);
        make->setSpacing(8);
        bar->setParent(bottom);
        make->addWidget(bar);
        QLabel *progress = plainWrappedLabel(QString(), 12, bottom, QFont::Normal, true);
        progress->setObjectName(QStringLiteral("CreateHomeView.progress"));
        make->addWidget(progress);
        auto *controls = new CreateControls(model, *mode.make, bottom);
        if (*mode.make == CreationKind::video && m_services.videoInputs) {
            // The controls are told that the inputs are shown elsewhere only when a panel was
            // really made; with a null panel they keep their own way of adding inputs.
            if (QWidget *inputs = m_services.videoInputs(bottom)) {
                make->addWidget(inputs);
                controls->setVideoInputsElsewhere(true);
            }
        }
        if (*mode.make == CreationKind::video && m_services.soundChip)
            controls->setSoundChip(m_services.soundChip(controls));
        make->addWidget(controls);
        // New work being made: the page goes back to its top, where the running tiles are.
        const auto standalone = [](const AppModel &held) {
            // Work aimed at a storyboard is left out, so scenes being made for a film never scroll
            // this page.
            const std::vector<PendingGeneration> &pending = held.savedWork().pendingGenerations();
            return std::count_if(pending.begin(), pending.end(), [](const PendingGeneration &each) { return !each.storyboardTarget; });
        };
        // Shared, because the count must outlive this function and be updated from within the
        // connected callback. It starts at the present number, so work already pending when the
        // page is made does not count as new.
        auto counted = std::make_shared<qsizetype>(standalone(model));
        const QPointer<QScrollArea> held(scroll);
        connect(&model.savedWork(), &SavedWork::changed, scroll, [held, counted, standalone, owner = QPointer<AppModel>(&model)] {
            if (!held || !owner)
                return;
            const qsizetype now = standalone(*owner);
            // Going from 2 to 3 counts as new work, going from 3 to 2 does not. The count is
            // stored after each change, falls included, so a later rise from 2 to 3 is noticed
            // again.
            const bool grew = now > *counted;
            *counted = now;
            if (!grew || held->verticalScrollBar()->value() == 0)
                return;
            // Without a start value the animation begins wherever the bar stands. It deletes
            // itself when it stops, and the scroll area as its parent removes it if the page goes
            // first.
            auto *slide = new QPropertyAnimation(held->verticalScrollBar(), "value", held);
            slide->setDuration(300);
            slide->setEasingCurve(QEasingCurve::OutCubic);
            slide->setEndValue(0);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
    // Takes up the spare height so that the parts stay together at the top. It is left out where a
    // body added with stretch should have that height to itself.
    if (!fillsPage)
        column->addStretch(1);
    // QScrollArea needs the widget's layout to be in place before the widget is set, so this comes
    // after the content is built.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    if (bottom)
        outer->addWidget(bottom);
    return pageWidget;
}

// Searches the shown page only. Hidden pages keep controls of their own, and a search through the
// whole view could return one of those. The accessors below follow the same rule.
CreateControls *CreateHomeView::controls() const
{
    return currentPage() ? currentPage()->findChild<CreateControls *>() : nullptr;
}

QToolButton *CreateHomeView::filmChip() const
{
    // Found by object name, as a page may hold other tool buttons.
    return currentPage() ? currentPage()->findChild<QToolButton *>(QStringLiteral("CreateHomeView.filmChip")) : nullptr;
}

QLabel *CreateHomeView::progressLine() const
{
    return currentPage() ? currentPage()->findChild<QLabel *>(QStringLiteral("CreateHomeView.progress")) : nullptr;
}

SelectedResultsBar *CreateHomeView::selectedResultsBar() const
{
    return currentPage() ? currentPage()->findChild<SelectedResultsBar *>() : nullptr;
}

SoundFeed *CreateHomeView::soundFeed() const
{
    return currentPage() ? currentPage()->findChild<SoundFeed *>() : nullptr;
}

CreationGallery *CreateHomeView::gallery() const
{
    return currentPage() ? currentPage()->findChild<CreationGallery *>() : nullptr;
}

// Connects the gallery to this screen. The callbacks check the model when they run, since it may
// be gone by then.
CreationGallery::Services CreateHomeView::galleryServices()
{
    CreationGallery::Services services;
    services.open = [this](const GeneratedAsset &asset, const std::vector<GeneratedAsset> &list) { openPiece(asset, list); };
    services.openFilm = [this](const QString &title) {
        StoryChatLists *lists = m_model ? StoryChatLists::of(*m_model) : nullptr;
        if (!lists || !m_services.openFilm)
            return false;
        // Films are matched by title, so the first of several with the same title opens. The
        // result tells the caller whether a film was opened.
        for (const StoryChatConversation &film : lists->storyChatFilms()) {
            if (film.project.title == title) {
                m_services.openFilm(film);
                return true;
            }
        }
        return false;
    };
    services.usePrompt = [this](const QString &prompt) {
        if (!m_model)
            return;
        // Replaces the prompt alone; the draft's other settings carry over.
        GenerationDraft draft = m_model->draft();
        draft.prompt = prompt;
        m_model->setDraft(std::move(draft));
        focusPrompt();
    };
    services.useAsReferences = [this](const std::vector<GeneratedAsset> &pieces) {
        if (!m_model)
            return;
        useAssetsAsReferences(*m_model, pieces);
        focusPrompt();
    };
    services.pipeline = m_services.pipeline;
    return services;
}

// Moves the keyboard to the shown page's prompt field, and does nothing on a page without one. A
// waiting focus request is cleared only once the field is found, because setting the focus here
// answers it.
void CreateHomeView::focusPrompt()
{
    CreateControls *shown = controls();
    if (!shown || !shown->promptField())
        return;
    if (ShellRequests *shell = m_model ? ShellRequests::of(*m_model) : nullptr)
        shell->composerFocusRequested = false;
    shown->promptField()->setFocus(Qt::OtherFocusReason);
}

void CreateHomeView::openPiece(const GeneratedAsset &asset, const std::vector<GeneratedAsset> &list)
{
    AssetViewer *viewer
        = viewerForPiece(m_viewer, this, m_services.makeViewer, m_services.openAsset, asset, [this] { closeViewer(); });
    // No viewer means there is nothing to present on this screen, for instance when the piece goes
    // to `openAsset` instead.
    if (viewer)
        viewer->present(list, asset);
}

AssetViewer *CreateHomeView::viewer() const
{
    return m_viewer;
}

void CreateHomeView::closeViewer()
{
    if (!m_viewer)
        return;
    m_viewer->hide();
    // The call can come from the viewer's own close callback, handed over in openPiece(), so
    // deletion waits for the event loop instead of destroying an object still in use.
    m_viewer->deleteLater();
    // The guarded pointer would turn null only at the actual deletion; clearing it now makes
    // viewer() report none straight away.
    m_viewer = nullptr;
    if (CreationGallery *shown = gallery())
        shown->setFocus(Qt::OtherFocusReason);
}

void CreateHomeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The viewer lies over the screen outside its layout, so its size has to follow by hand.
    if (m_viewer)
        m_viewer->setGeometry(rect());
}

// Brings the shown page up to date from the model. Hidden pages may lag behind; setMode() calls
// this after each switch, so a page catches up when it is shown again.
void CreateHomeView::refresh()
{
    if (!m_model)
        return;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    if (QLabel *progress = progressLine()) {
        // Another run's words (a scene of a film, another page's) are never said as this page's: the line says why
        // the page waits instead.
        const QString shown = createProgressLineText(m_model->generationState(),
            m_model->generationStateIsOfPage(m_model->draft().kind), m_model->generationStateIsStoryboardWork(),
            [this](const QString &key) { return text(key.toUtf8().constData()); });
        progress->setText(shown);
        // An empty line is hidden so that it takes no room above the controls.
        progress->setVisible(!shown.isEmpty());
    }
    if (QToolButton *chip = filmChip()) {
        StoryChatLists *lists = StoryChatLists::of(*m_model);
        const std::optional<StoryChatConversation> film =
            lists ? createhome::chipFilm(lists->storyChatFilms(), lists->lastStoryChatThreadID()) : std::nullopt;
        // Without any film the chip disappears, and its old text and icon may stay since nobody
        // sees them.
        chip->setVisible(film.has_value());
        if (film) {
            const StoryboardProject &project = film->project;
            const createhome::ChipProgress progress = createhome::chipProgress(project);
            // A film with 2 clips for 5 scenes reads "Continue:", its title and "2/5". A finished
            // one reads "Open:" and its title, and one without scenes reads "Continue:" with no
            // count.
            QString shown = (progress == createhome::ChipProgress::finished ? text("Open:") : text("Continue:"))
                + QLatin1Char(' ') + project.title;
            if (progress != createhome::ChipProgress::finished && project.sceneCount > 0)
                shown += QStringLiteral("  %1/%2").arg(project.videoCount).arg(project.sceneCount);
            chip->setText(shown);
            chip->setToolTip(project.title);
            // The dot repeats the progress in colour: green for finished, the accent colour for
            // partly shot, a faded secondary colour for not started.
            const QColor dot = progress == createhome::ChipProgress::finished ? namedColor(NamedColor::systemGreen, scheme)
                : progress == createhome::ChipProgress::partly                 ? namedColor(NamedColor::appAccent, scheme)
                                                                               : withOpacity(secondaryColor(scheme), 0.7);
            chip->setIcon(symbolIcon(QStringLiteral("circle"), dot));
            chip->setIconSize(QSize(6, 6));
        }
    }
}

} // namespace tessary
