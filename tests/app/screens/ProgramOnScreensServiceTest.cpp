// The program as main() puts it together on a laptop's screen (1,440 × 900) and on small ones (1,024 × 700 and
// 800 × 600), the process's screen set by its platform's configuration: the main window opens within the screen, its
// rail is as wide as what it shows, and "Plans and credits" opens over it as a person opens it, lying within the
// window, every plan's button brought into view by the wheel over the sheet. On 800 × 600 the places that lay out
// wide keep every control within the window and apart.
#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WindowMetrics.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/ChatCards.h"
#include "Tessary/chat/ui/ChatThreadView.h"
#include "Tessary/chat/ui/GeneralChatComposer.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/films/FilmHandoffCard.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/journeys/ProgramInRealTime.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The part of `widget` on show through every widget around it up to its window.
QRect shownPart(const QWidget *widget)
{
    QRect shown = globalRect(widget);
    for (const QWidget *around = widget->parentWidget(); around; around = around->parentWidget()) {
        shown = shown.intersected(globalRect(around));
        if (around->isWindow())
            break;
    }
    return shown;
}

// One notch of the wheel down at `at` over `under`, as the desktop delivers it: to the widget under the pointer, then
// to each one around it until one takes it (an event made here is not passed on by the application itself).
void wheelDown(QWidget *under, const QPoint &at)
{
    for (QWidget *widget = under; widget; widget = widget->parentWidget()) {
        QWheelEvent wheel(widget->mapFromGlobal(QPointF(at)), QPointF(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &wheel);
        if (wheel.isAccepted() || widget->isWindow())
            return;
    }
}

PlansSheet *shownPlansSheet(MainWindow &window)
{
    for (SheetBinding *binding : window.root().sheets()) {
        if (auto *view = binding->sheet() ? binding->sheet()->view()->findChild<PlansSheet *>() : nullptr; view && view->isVisible())
            return view;
        if (auto *view = binding->sheet() ? qobject_cast<PlansSheet *>(binding->sheet()->view()) : nullptr; view && view->isVisible())
            return view;
    }
    return nullptr;
}

} // namespace

TEST(ProgramOnScreens, TheWindowOpensWithinTheScreenAndThePlansSheetWithinTheWindowScrollingInside)
{
    const QRect space = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(space.size() == QSize(1440, 900) || space.size() == QSize(1024, 700) || space.size() == QSize(800, 600))
        << describe(space).toStdString();
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    MainWindow &window = started.window();
    // As the program opens it: the default size where the screen has the room, never larger than the screen.
    EXPECT_TRUE(space.contains(window.frameGeometry())) << describe(window.frameGeometry()).toStdString();
    if (space.width() >= MainWindow::kDefaultSize.width() + 8 && space.height() >= MainWindow::kDefaultSize.height() + 40)
        EXPECT_EQ(window.size(), MainWindow::kDefaultSize);

    Credits *credits = Credits::of(started.model());
    ASSERT_NE(credits, nullptr);
    ASSERT_TRUE(waitUntil([&] { return credits->supportsBuySubscription(); }, 20s));
    credits->showBuyCredits();
    PlansSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownPlansSheet(window)) != nullptr; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return sheet->purchase().offer().has_value() && !sheet->purchase().loading(); }, 20s));
    const std::size_t plans = sheet->plansTab()->planRows().size();
    ASSERT_GE(plans, 3u);
    QWidget *dialog = sheet->window();
    const QRect room = window.frameGeometry().intersected(space);
    // Laid out and placed (once the plans are drawn): the whole sheet, frame and all, within the window it is over.
    auto *sheetDialog = qobject_cast<SheetDialog *>(dialog);
    ASSERT_NE(sheetDialog, nullptr);
    // Every plan's button lies within each widget around it; within a scroll area, anywhere in its content, and the
    // scroll area within the widgets around it.
    QString outside;
    const auto laidOut = [&] {
        for (const auto &row : sheet->plansTab()->planRows()) {
            QWidget *subject = row.button;
            for (QWidget *around = subject->parentWidget(); around && around != dialog; around = around->parentWidget()) {
                if (auto *scroll = qobject_cast<QAbstractScrollArea *>(around->parentWidget()); scroll && scroll->viewport() == around) {
                    subject = scroll;
                    around = scroll;
                    continue;
                }
                const QRect inside(subject->mapTo(around, QPoint(0, 0)), subject->size());
                if (!around->rect().contains(inside)) {
                    outside = row.planID + QStringLiteral(" at ") + describe(inside) + QStringLiteral(" outside ")
                        + QString::fromLatin1(around->metaObject()->className()) + u'#' + around->objectName() + u' '
                        + describe(around->rect());
                    return false;
                }
            }
        }
        return true;
    };
    // Either period, the sheet keeps its shape: the plans start where they did, right under the period switch, and
    // each plan's button is brought into view by the wheel over the sheet; the chosen period is checked.
    std::optional<int> plansTop;
    for (const bool yearly : {false, true}) {
        SCOPED_TRACE(yearly ? "yearly" : "monthly");
        PlansTab &tab = *sheet->plansTab();
        if (yearly)
            QTest::mouseClick(tab.yearlyButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return sheet->purchase().yearly() == yearly && laidOut() && room.contains(dialog->frameGeometry());
        }, 10s)) << describe(dialog->frameGeometry()).toStdString() << " in " << describe(room).toStdString()
                 << ", laid out " << laidOut() << " " << outside.toStdString();
        QCoreApplication::processEvents();
        saveUiScreenshot(*dialog, QStringLiteral("ProgramPlansSheet-%1x%2-%3")
                                      .arg(space.width())
                                      .arg(space.height())
                                      .arg(yearly ? QStringLiteral("yearly") : QStringLiteral("monthly")));
        EXPECT_EQ(tab.monthlyButton()->isChecked(), !yearly);
        EXPECT_EQ(tab.yearlyButton()->isChecked(), yearly);
        QScrollArea *scroll = sheet->tabScroll();
        const int top = scroll->mapTo(sheet, QPoint(0, 0)).y();
        if (!plansTop)
            plansTop = top;
        EXPECT_EQ(top, *plansTop) << "the plans start where they did";
        // No room opens below the plans either: under them lies the sheet's margin alone.
        constexpr int kSheetMargin = 24;
        EXPECT_LE(sheet->height() - (top + scroll->height()), kSheetMargin) << "room below the plans";

        // From the top of the sheet the wheel over it brings each plan's button into view, one after the other.
        const QPoint middle = globalRect(dialog).center();
        for (std::size_t index = 0; index < plans; ++index) {
            const auto button = [&]() -> TessaryButton * {
                const auto &rows = sheet->plansTab()->planRows();
                return index < rows.size() ? rows[index].button : nullptr;
            };
            ASSERT_NE(button(), nullptr);
            SCOPED_TRACE(sheet->plansTab()->planRows()[index].planID.toStdString());
            for (int notch = 0; notch < 60 && shownPart(button()) != globalRect(button()); ++notch) {
                QWidget *under = QApplication::widgetAt(middle);
                ASSERT_NE(under, nullptr);
                ASSERT_EQ(under->window(), dialog) << "the sheet lies at its own middle";
                wheelDown(under, middle);
            }
            EXPECT_EQ(shownPart(button()), globalRect(button()))
                << "shown " << describe(shownPart(button())).toStdString() << " of "
                << describe(globalRect(button())).toStdString();
            EXPECT_TRUE(room.contains(globalRect(button()))) << describe(globalRect(button())).toStdString();
        }
        // Back to the top for the next period.
        if (auto *bar = scroll->verticalScrollBar())
            bar->setValue(0);
    }
    qobject_cast<QDialog *>(dialog)->reject();
}

// On a screen smaller than the window's opening size (800 × 600 as well): the window opens within the screen's free
// area, frame and all, and keeps to it as its pages are drawn.
TEST(ProgramOnScreens, TheWindowOpensWithinTheScreensFreeArea)
{
    const QRect space = QGuiApplication::primaryScreen()->availableGeometry();
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    MainWindow &window = started.window();
    QCoreApplication::processEvents();
    EXPECT_TRUE(space.contains(window.frameGeometry()))
        << describe(window.frameGeometry()).toStdString() << " on " << describe(space).toStdString();
    EXPECT_LE(window.minimumSize().height(), space.height()) << "a minimum the screen can hold";
}

TEST(ProgramOnScreens, TheRailIsAsWideAsWhatItShows)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    MainWindow &window = started.window();
    QWidget *rail = window.root().sidebar();
    ASSERT_NE(rail, nullptr);
    const auto labelled = [&] {
        const QList<SidePanelRow *> rows = rail->findChildren<SidePanelRow *>();
        return !rows.isEmpty() && rows.first()->titleLabel()->isVisible();
    };
    ASSERT_TRUE(waitUntil([&] { return rail->isVisible() && rail->width() > 0; }, 10s));
    QCoreApplication::processEvents();
    if (window.metrics().railCompact()) {
        // Its symbols alone: as wide as they are, no empty room beside them.
        EXPECT_EQ(rail->width(), kCompactRailWidth);
        EXPECT_FALSE(labelled());
    } else {
        EXPECT_GE(rail->width(), RootView::kSidebarMinimumWidth);
        EXPECT_TRUE(labelled());
    }
}

namespace {

// A widget a person reads or uses: a button, a field, a list or a slider, or a label with words.
bool isControl(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().trimmed().isEmpty();
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QAbstractScrollArea *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget);
}

QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        name += QStringLiteral(" \"") + label->text().left(40) + u'"';
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
        name += QStringLiteral(" \"") + button->text().left(40) + u'"';
    else if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" \"") + widget->accessibleName().left(40) + u'"';
    return name;
}

// What a person would find wrong with the controls on show in `window`: one that reaches past the window or is cut
// by what it lies in (a scroll area's view aside, which shows a part of what it holds), and two that lie over each
// other. A control inside another control (a button's label, a list's rows) is the other's.
QStringList layoutFaults(QWidget &window)
{
    struct Shown {
        QWidget *widget;
        QRect shown;
    };
    const QRect inside = globalRect(&window);
    std::vector<Shown> controls;
    QStringList faults;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (!isControl(widget) || !widget->isVisible() || widget->window() != &window)
            continue;
        // What lies in a button or a field is the control's own; what a scroll area holds is looked at for itself.
        bool owned = false;
        for (QWidget *up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
            owned = owned || (isControl(up) && !qobject_cast<const QLabel *>(up) && !qobject_cast<const QAbstractScrollArea *>(up));
        if (owned)
            continue;
        // The part on show through the widgets it lies in, and the part the scroll areas alone leave.
        QRect shown = globalRect(widget);
        QRect unscrolled = shown;
        for (QWidget *up = widget->parentWidget(); up && up != &window; up = up->parentWidget()) {
            shown = shown.intersected(globalRect(up));
            // A scroll area's view leaves out what it scrolls to, along the ways it scrolls (what it cannot scroll
            // to is cut): along a bar it shows or may show, and sideways in a strip without bars (one that never
            // scrolls down).
            auto *area = up->parentWidget() ? qobject_cast<QAbstractScrollArea *>(up->parentWidget()) : nullptr;
            if (area && area->viewport() == up) {
                const QRect view = globalRect(up);
                const bool strip = area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
                const bool across = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || strip;
                const bool down = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                unscrolled = QRect(QPoint(across ? std::max(unscrolled.left(), view.left()) : unscrolled.left(),
                                       down ? std::max(unscrolled.top(), view.top()) : unscrolled.top()),
                    QPoint(across ? std::min(unscrolled.right(), view.right()) : unscrolled.right(),
                        down ? std::min(unscrolled.bottom(), view.bottom()) : unscrolled.bottom()));
            }
        }
        if (shown.isEmpty())
            continue;
        if (!inside.contains(unscrolled))
            faults << nameOf(widget) + QStringLiteral(" at ") + describe(unscrolled) + QStringLiteral(" reaches past the window ")
                    + describe(inside);
        else if (shown != unscrolled)
            faults << nameOf(widget) + QStringLiteral(" at ") + describe(unscrolled) + QStringLiteral(" is cut to ") + describe(shown);
        controls.push_back({widget, shown});
    }
    for (std::size_t one = 0; one < controls.size(); ++one) {
        for (std::size_t other = one + 1; other < controls.size(); ++other) {
            const Shown &a = controls[one];
            const Shown &b = controls[other];
            if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                continue;
            const QRect both = a.shown.intersected(b.shown);
            if (both.width() > 1 && both.height() > 1)
                faults << nameOf(a.widget) + QStringLiteral(" at ") + describe(a.shown) + QStringLiteral(" lies over ")
                        + nameOf(b.widget) + QStringLiteral(" at ") + describe(b.shown);
        }
    }
    return faults;
}

// Lets the page settle: its layouts laid out, its queued work done.
void settle()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

// On an 800 × 600 screen every place below keeps what it shows within the window, no control over another: a film's
// Frames, Video and Assembly steps with their side panel, a chat's film script card, a new chat empty and with its
// first exchange, and the Music page with its tracks and its first-run bubble.
TEST(ProgramOnScreens, OnASmallScreenEveryPlacesControlsLieWithinTheWindowAndApart)
{
    const QRect space = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(space.size(), QSize(800, 600)) << describe(space).toStdString();
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &qa) {
        qa.steer("/__generalchat", QJsonObject{{"proposalChat", true}});
        qa.steer("/__generalchat", QJsonObject{{"filmHandoff", QJsonObject{{"chat_id", "chat-1"}, {"message_id", "c1-m6"},
            {"handoff", QJsonObject{{"title", "The Map in the Nets"}, {"idea", "A fisherman's daughter finds a map in the nets."},
                {"duration_seconds", 45}, {"aspect_ratio", "16:9"}}}}}});
    }));
    MainWindow &window = started.window();
    RootView &root = window.root();
    const auto check = [&](const QString &place) {
        settle();
        saveUiScreenshot(window, QStringLiteral("ProgramOnSmallScreen-") + place);
        EXPECT_EQ(layoutFaults(window).join(u'\n').toStdString(), "") << place.toStdString();
    };

    // The Music page, fresh: its tracks and the first-run bubble.
    ShellRequests::of(started.model())->requestTool(AppTool::music);
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("music"); }, 10s));
    check(QStringLiteral("music"));

    // A film's steps, each with the side panel as it opens.
    root.openFilm(QStringLiteral("th-seed-lighthouse"));
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = root.findChild<StoryChatWorkspaceView *>();
        return workspace && workspace->isVisible() && !workspace->state().messages().empty() && !workspace->state().busy();
    }, 30s));
    for (const StoryChatStage stage : {StoryChatStage::frames, StoryChatStage::video, StoryChatStage::assembly}) {
        const QString name = storyChatStageRawValue(stage);
        SCOPED_TRACE(name.toStdString());
        StoryChatStageRow *row = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (StoryChatStageRow *each : workspace->stageRail()->rows()) {
                if (each->stage() == stage && each->isEnabled())
                    row = each;
            }
            return row != nullptr;
        }, 30s));
        QTest::mouseClick(row, Qt::LeftButton);
        StoryboardProductionView *production = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            production = workspace->stagePane()->productionView();
            return production && production->isVisible();
        }, 30s));
        check(QStringLiteral("film-") + name);
        if (stage != StoryChatStage::frames)
            continue;
        // Asked for in such a window, the side panel lies over the page with its close button, which closes it.
        ShellRequests *requests = ShellRequests::of(started.model());
        requests->setInspectorVisible(true);
        // Once it has slid in: its close button in view.
        QAbstractButton *close = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QAbstractButton *button : production->floatingInspector()->findChildren<QAbstractButton *>()) {
                if (button->isVisible() && button->accessibleName() == QStringLiteral("Close")
                    && globalRect(&window).contains(globalRect(button)))
                    close = button;
            }
            return close != nullptr;
        }, 10s)) << "a close button in view on the panel";
        saveUiScreenshot(window, QStringLiteral("ProgramOnSmallScreen-film-frames-panel"));
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !requests->inspectorVisible() && !production->floatingInspector()->isVisible(); }, 10s));
    }


    // A chat's answer with a film script.
    ShellRequests::of(started.model())->requestTool(AppTool::chat);
    GeneralChat::GeneralChatController *chat = GeneralChat::GeneralChatController::of(started.model());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(waitUntil([&] { return chat->loadedChats() && !chat->loadingThread(); }, 30s));
    const auto listed = std::find_if(chat->chats().begin(), chat->chats().end(),
        [](const GeneralChat::Summary &each) { return each.id == u"chat-proposal"; });
    ASSERT_NE(listed, chat->chats().end());
    chat->requestOpen(*listed);
    ASSERT_TRUE(waitUntil([&] { return !chat->loadingThread() && window.findChild<GeneralChat::ScriptCard *>(); }, 30s));
    check(QStringLiteral("chat-script"));

    // A chat's answer that offers a film: its card within its column.
    const auto offering = std::find_if(chat->chats().begin(), chat->chats().end(),
        [](const GeneralChat::Summary &each) { return each.id == u"chat-1"; });
    ASSERT_NE(offering, chat->chats().end());
    chat->requestOpen(*offering);
    ASSERT_TRUE(waitUntil([&] {
        auto *card = window.findChild<FilmHandoffCard *>();
        return !chat->loadingThread() && card && card->isVisible();
    }, 30s));
    check(QStringLiteral("chat-film"));

    // A new chat's first exchange, as a person has it: Chat › New chat, one ordinary sentence, Return. The message,
    // the answer and its film card wrap to the column.
    auto *view = root.detail() ? root.detail()->findChild<GeneralChat::GeneralChatView *>() : nullptr;
    ASSERT_NE(view, nullptr);
    auto *newChat = view->findChild<QAbstractButton *>(QStringLiteral("generalChat.newChat"));
    ASSERT_NE(newChat, nullptr);
    QTest::mouseClick(newChat, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return chat->isDraft() && !chat->selected(); }, 10s));
    // Empty, before anything is typed: its title, its paragraph and its starter cards within the column.
    check(QStringLiteral("chat-empty"));
    // The free model: nothing is asked before the message goes.
    ASSERT_NO_FATAL_FAILURE(journeys::chooseFromChipMenu(*view->composer()->modelMenu(), QStringLiteral("Open ")));
    ASSERT_TRUE(waitUntil([&] { return chat->modelID() == QStringLiteral("open"); }, 5s));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPlainTextEdit *field = view->composer()->field();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("Make a film of a lighthouse keeper who waits in the fog for the last boat."));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        if (chat->messages().empty() || chat->messages().back().role != u"assistant" || !chat->messages().back().filmHandoff)
            return false;
        QWidget *answer = view->threadView()->row(chat->messages().back().id);
        auto *card = answer ? answer->findChild<FilmHandoffCard *>() : nullptr;
        return !chat->loadingThread() && card && card->isVisible();
    }, 30s));
    check(QStringLiteral("chat-new"));
}
