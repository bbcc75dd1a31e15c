// A My work keystroke as a person meets it: the program as main() composes it, signed in offline over a data folder
// holding the cached library of an account (43,000 pieces), My work open and the search field focused. Words are
// typed into the field letter by letter at a person's pace, each key press sent through the window system's
// delivery to the window; each letter is timed from its press to the end of the first frame after it that painted
// the grid (the frame painted and flushed to the display), or the first frame at all when the letter left the list
// as it was. Beside it, the longest the event loop was held up while a word was typed (a timer due every
// millisecond). Each round empties the field first, lets the full list settle and types another word, whose
// letters bring cards into view that no earlier word did.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/library/ui/LibraryGridView.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/FreedMemory.h"
#include "Tessary/ui/ShellRequests.h"
#include "bench/CachedLibrary.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

constexpr int kPieces = 43000;
constexpr char kAccount[] = "bench";
// A word a round, each found in titles of its own; "harbour" first.
const char *const kTyped[] = {"harbour", "harvest", "hazel", "mirrors", "river", "gulls", "lantern", "harbinger",
    "tide", "nets"};
constexpr int kLongestWord = 9;

// Titles on which the letters of the words narrow the list: "h" keeps every piece (the prompts hold it), "ha" about
// half, then fewer with each letter; no prompt holds "ha" nor an "r".
void varyTexts(GeneratedAsset &asset, int index)
{
    static const char *const kWords[] = {"harbour lights", "harbour at dusk", "harbor wall", "harbinger", "harvest",
        "hare", "harp", "hazel grove", "hall of mirrors", "hat", "river", "quay", "gulls", "nets", "tide", "lantern"};
    asset.title = QStringLiteral("%1 %2").arg(QString::fromLatin1(kWords[index % 16])).arg(index);
    asset.prompt = QStringLiteral("Dolly shot on the quay at dusk, soft light, take %1").arg(index);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 nowNs(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed();
}

// Runs the event loop until `done` or `limitMs` passed (forty times that under valgrind); false when the limit came
// first.
template<typename Done>
bool runUntil(Done done, int limitMs)
{
    const qint64 limit = qint64(limitMs) * (RUNNING_ON_VALGRIND ? 40 : 1);
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void runFor(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// The frames of the window: a paint of any widget in it, the grid's among them, and the end of that frame (the
// turn of the event loop after the paint, once what was painted is flushed).
class Frames final : public QObject {
public:
    Frames(QWidget *window, QWidget *grid, const QElapsedTimer &clock)
        : m_window(window)
        , m_grid(grid)
        , m_clock(clock)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            if (watched == m_grid)
                gridPainted = true;
            if (!m_endAsked) {
                m_endAsked = true;
                QTimer::singleShot(0, this, [this] {
                    m_endAsked = false;
                    const qint64 at = nowNs(m_clock);
                    if (firstFrameEnd == 0)
                        firstFrameEnd = at;
                    if (gridPainted && gridFrameEnd == 0)
                        gridFrameEnd = at;
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

    void arm()
    {
        armed = true;
        gridPainted = false;
        firstFrameEnd = 0;
        gridFrameEnd = 0;
    }

    bool armed = false;
    bool gridPainted = false;
    qint64 firstFrameEnd = 0;
    qint64 gridFrameEnd = 0;

private:
    QWidget *m_window;
    QWidget *m_grid;
    const QElapsedTimer &m_clock;
    bool m_endAsked = false;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("TESSARY_TEST_RUN", "1"); // credentials in memory only
    keepFreedMemoryForReuse(); // as main() does
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        if (QScreen *screen = QGuiApplication::primaryScreen())
            QCursor::setPos(screen, screen->geometry().bottomRight());
    constexpr int words = int(std::size(kTyped));
    const int rounds = std::clamp(qEnvironmentVariableIntValue("KEYSTROKE_BENCH_ROUNDS") ?: words, 1, words);
    // A person's pace: the next letter this long after the last one's frame.
    const int paceMs = std::max(1, qEnvironmentVariableIntValue("KEYSTROKE_BENCH_PACE_MS") ?: 150);

    QTemporaryDir root;
    AppEnvironment environment = bench::programEnvironment(
        root.path(), QStringLiteral("com.vemaris.tessary.keystroke-bench"), QString::fromLatin1(kAccount));
    bench::writeCachedLibrary(environment, QString::fromLatin1(kAccount), bench::cachedLibrary(kPieces, varyTexts));
    bench::signInOffline(environment);
    Program program(std::move(environment));
    program.start();
    AppModel &model = *program.model();
    model.setShowsFirstFilmIntro(false);
    if (!QTest::qWaitForWindowExposed(&program.window()))
        qFatal("the window was not shown");
    const LibraryState &library = model.library();
    if (!runUntil([&] { return library.remoteLibraryAssets().size() == std::size_t(kPieces) && !library.isApplyingSnapshot(); },
            60'000))
        qFatal("the cached library did not come in");
    ShellRequests::of(model)->requestTool(AppTool::library);
    LibraryScreen *screen = nullptr;
    if (!runUntil([&] { return (screen = qobject_cast<LibraryScreen *>(program.window().root().detail())) != nullptr; },
            10'000))
        qFatal("My work did not open");
    LibraryGridView *grid = screen->grid();
    auto *field = screen->findChild<QLineEdit *>(QStringLiteral("LibraryToolbar.searchField"));
    if (!grid || !field)
        qFatal("My work has no grid or no search field");
    if (!runUntil([&] { return grid->isVisible() && screen->query().visibleAssets().size() == std::size_t(kPieces); },
            10'000))
        qFatal("the grid does not show the library");
    program.window().activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    runUntil([&] { return field->hasFocus(); }, 5000);
    QWindow *window = program.window().windowHandle();

    QElapsedTimer clock;
    clock.start();
    Frames frames(&program.window(), grid->viewport(), clock);
    application.installEventFilter(&frames);
    bool listChanged = false;
    QObject::connect(&screen->query(), &LibraryQuery::visibleAssetsChanged, [&] { listChanged = true; });
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    bool typing = false;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = nowNs(clock);
        if (typing && lastTick != 0)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticks.start();
    const auto settled = [&] { return grid->facesBeingMade() == 0 && grid->cardPicturesBeingDrawn() == 0; };

    std::vector<std::vector<double>> letters(static_cast<std::size_t>(kLongestWord));
    std::vector<double> gaps;
    std::vector<std::size_t> harbourShown(static_cast<std::size_t>(kLongestWord));
    for (int round = 0; round < rounds; ++round) {
        const QString word = QString::fromLatin1(kTyped[round]);
        // An empty field and the whole list, settled.
        field->clear();
        runUntil(settled, 10'000);
        runFor(300);
        longestGap = 0;
        lastTick = 0;
        typing = true;
        for (qsizetype at = 0; at < word.size(); ++at) {
            const char letter = word.at(at).toLatin1();
            listChanged = false;
            frames.arm();
            // Under callgrind (--collect-atstart=no) only the letters are counted, each from its press to its frame,
            // in a part of its own named by the letter's place in its word.
            CALLGRIND_TOGGLE_COLLECT;
            const qint64 pressed = nowNs(clock);
            QTest::keyPress(window, Qt::Key(Qt::Key_A + (letter - 'a')), Qt::NoModifier);
            if (!runUntil([&] { return listChanged ? frames.gridFrameEnd != 0 : frames.firstFrameEnd != 0; }, 5000))
                qFatal("no frame came after a key press");
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS_AT(qPrintable(QStringLiteral("letter %1 of %2").arg(at + 1).arg(word)));
            const qint64 frameEnd = listChanged ? frames.gridFrameEnd : frames.firstFrameEnd;
            frames.armed = false;
            letters[std::size_t(at)].push_back(double(frameEnd - pressed) / 1e6);
            if (round == 0)
                harbourShown[std::size_t(at)] = screen->query().visibleAssets().size();
            QTest::keyRelease(window, Qt::Key(Qt::Key_A + (letter - 'a')), Qt::NoModifier);
            runUntil(settled, 10'000);
            runFor(paceMs);
        }
        typing = false;
        gaps.push_back(double(longestGap) / 1e6);
        if (field->text() != word)
            qFatal("the field holds %s, not the word typed", qPrintable(field->text()));
    }

    std::printf("My work, %d cached pieces, a word a round typed into the search field letter by letter, %d rounds "
                "(%s, a %d x %d window)\n",
        kPieces, rounds, qPrintable(QGuiApplication::platformName()), program.window().width(),
        program.window().height());
    std::printf("%-8s %-9s %16s %7s %12s %10s %10s\n", "letter", "harbour", "pieces shown", "words", "median (ms)",
        "min (ms)", "max (ms)");
    const QString harbour = QString::fromLatin1(kTyped[0]);
    std::vector<double> later;
    double slowest = 0;
    for (std::size_t at = 0; at < letters.size(); ++at) {
        const auto &times = letters[at];
        if (times.empty())
            continue;
        const bool inHarbour = qsizetype(at) < harbour.size();
        std::printf("%-8zu %-9s %16s %7zu %12.2f %10.2f %10.2f\n", at + 1,
            inHarbour ? qPrintable(harbour.left(qsizetype(at + 1))) : "",
            inHarbour ? qPrintable(QString::number(harbourShown[at])) : "", times.size(), median(times),
            *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
        if (at > 0)
            later.insert(later.end(), times.begin(), times.end());
        slowest = std::max(slowest, *std::max_element(times.begin(), times.end()));
    }
    std::printf("first letter %.2f ms, later letters %.2f ms (medians), the slowest letter %.2f ms; the longest "
                "event-loop gap while typing %.2f ms (median of the rounds; the largest %.2f ms)\n",
        median(letters.front()), median(later), slowest, median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    std::fflush(stdout);
    // Without the tear-down, which is no part of what is measured; the data folder is removed first (the quick exit
    // would leave it behind).
    root.remove();
    std::_Exit(0);
}
