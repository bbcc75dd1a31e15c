/*
 * Opens a window that shows one film's cards side by side, built only with the test hooks. It
 * waits for the list of story chat films to hold something, takes the first film and makes its
 * views through the view catalog. The window then selects and loads that film's storyboard, and
 * adds one narration row per scene when the scenes arrive. What the views' contexts point to is
 * kept as members of the window.
 */
#include "Tessary/app/FilmCardDemo.h"

#ifdef TESSARY_TEST_HOOKS

#include "Tessary/app/AppController.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/WindowMetrics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace tessary {

namespace {

// The window of the two cards; it keeps what their context refers to.
class FilmCardDemoWindow final : public QWidget {
public:
    FilmCardDemoWindow(Program &program, StoryChatConversation film)
        : QWidget(nullptr, Qt::Window)
        , m_film(std::move(film))
    {
        // Nothing else owns the window, so closing it is what frees it.
        setAttribute(Qt::WA_DeleteOnClose);
        setAutoFillBackground(true);
        setWindowTitle(m_film.project.title);
        // A stand-in film names no finished film of its own: its seeded clip, beside its cover, stands for it.
        std::optional<QUrl> finalFilm;
        // Replaces the last part of the cover's path: a cover at /a/cover.jpg gives
        // /a/scene-4.mp4. A film without a cover gets no final film.
        if (m_film.coverURL)
            finalFilm = m_film.coverURL->resolved(QUrl(QStringLiteral("scene-4.mp4")));
        m_card = std::make_unique<FilmCardContext>(FilmCardContext{m_film, finalFilm});
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 20, 20);
        row->setSpacing(20);
        ViewContext context{program.model(), program.controller().actions(), m_metrics, m_film.id, nullptr, m_card.get()};
        // The board with the narration card under it, until the production view asks for the card.
        auto *left = new QVBoxLayout;
        left->setSpacing(20);
        // makeView may give no widget, in which case that place in the layout is left out.
        if (QWidget *board = makeView(ViewKind::filmCard, QStringLiteral("worldBoard"), context, this))
            left->addWidget(board, 1);
        if (QWidget *narration = makeView(ViewKind::filmCard, QStringLiteral("narration"), context, this))
            left->addWidget(narration, 0);
        // Under the card, a narration row per scene once the film's scenes are read.
        m_lanes = new QVBoxLayout;
        m_lanes->setSpacing(8);
        left->addLayout(m_lanes, 0);
        // Called only once m_lanes exists, since the handler connected there adds rows to it.
        openScenes(program);
        row->addLayout(left, 1);
        if (QWidget *share = makeView(ViewKind::filmCard, QStringLiteral("finalFilmShare"), context, this)) {
            share->setFixedWidth(300);
            row->addWidget(share, 0, Qt::AlignTop);
        }
        resize(1280, 820);
        m_metrics.setSize(size());
    }

private:
    void openScenes(Program &program)
    {
        StoryboardProjects *projects = program.model() ? StoryboardProjects::of(*program.model()) : nullptr;
        if (!projects)
            return;
        const QString id = m_film.project.id;
        program.model()->openStoryboard().setSelectedStoryboardID(id);
        // Connected before the load starts, so that no state change from it is missed.
        connect(projects, &StoryboardProjects::stateChanged, this, [this, &program, projects] {
            // The signal can come before the scenes are there or while another storyboard is
            // selected; such calls are passed over. The flag makes the rows once, so later changes
            // do not add them a second time.
            if (m_lanesMade || projects->selectedStoryboardID() != m_film.project.id || projects->storyboardScenes().empty())
                return;
            m_lanesMade = true;
            for (const StoryboardScene &scene : projects->storyboardScenes()) {
                // The card and context last for one pass of the loop, and the scene pointer refers
                // into the list held by the projects object.
                FilmCardContext card{m_film, std::nullopt, nullptr, &scene};
                ViewContext context{program.model(), program.controller().actions(), m_metrics, m_film.id, nullptr, &card};
                if (QWidget *lane = makeView(ViewKind::filmCard, QStringLiteral("narrationLane"), context, this))
                    m_lanes->addWidget(lane);
            }
        });
        // The id is captured as a copy and the projects object through a guarded pointer, so a
        // load that begins after that object has gone does nothing.
        m_load.start([projects = QPointer<StoryboardProjects>(projects), id](CancellationToken) -> QCoro::Task<> {
            if (projects)
                co_await projects->loadStoryboard(id, std::nullopt, false);
        });
    }

    StoryChatConversation m_film;
    QVBoxLayout *m_lanes = nullptr;
    bool m_lanesMade = false;
    TaskSlot m_load;
    std::unique_ptr<FilmCardContext> m_card;
    WindowMetrics m_metrics;
};

} // namespace

// Does nothing without a model or its chat lists. The program is captured by reference and must
// outlive the connection made here.
void showFilmCardDemo(Program &program)
{
    AppModel *model = program.model();
    StoryChatLists *lists = model ? StoryChatLists::of(*model) : nullptr;
    if (!lists)
        return;
    // Shared because the connection holds its own copy of the lambda: with a plain captured bool,
    // the direct call and the signal could each open a window.
    auto shown = std::make_shared<bool>(false);
    const auto open = [&program, lists = QPointer<StoryChatLists>(lists), shown] {
        if (*shown || !lists || lists->storyChatFilms().empty())
            return;
        *shown = true;
        auto *window = new FilmCardDemoWindow(program, lists->storyChatFilms().front());
        window->show();
    };
    QObject::connect(lists, &StoryChatLists::storyChatFilmsChanged, lists, open);
    // Covers a list that is already filled, for which the signal might not come again; with an
    // empty one the connection above opens the window later.
    open();
}

} // namespace tessary

#endif
