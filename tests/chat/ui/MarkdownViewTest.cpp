// An answer drawn offscreen: heading sizes, list markers counted afresh, a prompt block between two paragraphs,
// links that open only for http, https and mailto, raw HTML as text; the prompt block's Copy, its priced title (the
// price's rounding and grouping, the 10 s limit on the test sleeper, prices that cannot be read), the menu of kinds
// for an untagged prompt, and an updated answer keeping its widgets. Pictures of an answer in both appearances go
// to TESSARY_UI_SCREENSHOTS when it names a folder.
#include "Tessary/chat/ui/MarkdownView.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// The fence cuts this source into three parts: text, an image prompt, text. The numbered list
// starts at 3 so that counting afresh shows, and the bullets follow it without a blank line, so
// the change of marker alone has to end the first list.
const QString kAnswer = QStringLiteral(
    "# A harbour at dawn\n"
    "## Shots\n"
    "### Light\n"
    "##### Notes\n"
    "The fog lifts over the pier, see [the reference](https://example.com/harbour) and <b>x</b>.\n"
    "\n"
    "3. Fog over the pier\n"
    "4. Nets hauled in\n"
    "- Gulls, *low*\n"
    "- The bottle, `close up`\n"
    "\n"
    "```image\n"
    "A fishing harbour at dawn, blue light, gulls over the nets\n"
    "```\n"
    "\n"
    "> Keep it *quiet*.\n"
    "\n"
    "---\n"
    "Shall I write the **scene list**?");

// The services of a test: a price the test settles by hand, hand-overs and opened links recorded.
struct Services {
    // Declared before the sleeper, whose initializer dereferences it; members are built in the
    // order of declaration.
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    // In manual mode the limit passes when a test calls advance, so no test really waits 10 s.
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    // Empty until the view asks for a price, so a test may settle it only after a lookup has
    // begun. It holds the latest lookup; another request replaces it.
    std::optional<Completion<std::optional<double>>> price;
    int priceRequests = 0;
    std::vector<std::pair<QString, CreationKind>> handedOver;
    std::vector<QUrl> opened;
    // Read through the service on every call, so a case can change it after the view has been
    // built.
    QString language = QStringLiteral("en");

    // A lookup still waiting ends, so that no task outlives the test.
    ~Services()
    {
        // Most tests settle the price themselves or never cause a lookup, and a completion is
        // settled once, hence both checks. The stage is declared after the services in the tests,
        // so the view is already gone when this runs.
        if (price && !price->isDone())
            price->complete(std::nullopt);
        // Gives the woken lookup its turns on the event loop while the members it may still touch
        // exist.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // The functions capture this, so the Services object must stay where it is and outlive the
    // view that receives them. That is why each test declares it before its Stage.
    PromptBlockServices make()
    {
        PromptBlockServices services;
        services.previewPrice = [this](CreationKind) -> QCoro::Task<std::optional<double>> {
            // Counted before the wait, so a test sees that a lookup began even if it never ends.
            ++priceRequests;
            price.emplace();
            // The coroutine waits on its own copy, which shares its state with the member the test
            // settles. A later request can then replace the member without pulling the completion
            // away from a lookup that is still suspended, and nothing captured is needed after the
            // wait.
            const Completion<std::optional<double>> waiting = *price;
            co_return co_await waiting.take();
        };
        services.handOver = [this](const QString &prompt, CreationKind kind) { handedOver.emplace_back(prompt, kind); };
        // Speech is offered here on purpose: when it is absent from the menu of kinds, the prompt
        // block has left it out and not the configuration.
        services.enabledKinds = [] {
            return std::vector<CreationKind>{CreationKind::image, CreationKind::speech, CreationKind::music};
        };
        // Any kind but image is called Music, so speech slipping into the menu would show up as a
        // second Music entry.
        services.kindTitle = [](CreationKind kind) { return kind == CreationKind::image ? QStringLiteral("Image")
                                                                                     : QStringLiteral("Music"); };
        services.language = [this] { return language; };
        services.openLink = [this](const QUrl &url) { opened.push_back(url); };
        services.sleeper = sleeper;
        return services;
    }
};

// Runs the event loop ten times, because handling one event can post the next, as when a settled
// price wakes a lookup that then changes a button. It does not wait for time to pass, so it suits
// work that is already due.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// The view on the window background, as a conversation shows it.
struct Stage {
    QWidget stage;
    // Owned by the stage once the layout has taken it in, so it is not deleted here and is valid
    // as long as the stage.
    MarkdownView *view;

    Stage(PromptBlockServices services, const QString &source, qreal fontSize = 15)
    {
        installApplicationUi(false);
        stage.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&stage);
        layout->setContentsMargins(16, 16, 16, 16);
        view = new MarkdownView(std::move(services));
        // Set before the source, so that the first write already has this size. The heading sizes
        // expected below belong to the default of 15.
        view->setFontSize(fontSize);
        view->setSource(source);
        layout->addWidget(view);
        // Takes up the height left over, so the parts keep their own heights and are not spread
        // over the 760 px.
        layout->addStretch(1);
        stage.resize(560, 760);
        // Geometry means something only once the layout has run, and a tagged prompt has asked for
        // its price by the time this returns. Tests rely on both right after building a Stage.
        stage.show();
        settle();
    }
};

// Compares the whole plain text of a block, so the caller writes the text without its markup: the
// quote is found as "Keep it quiet." with no asterisks. The first match wins; without one the
// returned block is invalid, which callers check before using it.
QTextBlock findBlock(const QTextDocument &document, const QString &text)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text() == text)
            return block;
    }
    return {};
}

// Speaks for the first run of equal format in the block, which is enough for a heading without
// inline markup. The block must be valid and hold text.
QTextCharFormat formatAt(const QTextBlock &block)
{
    return block.begin().fragment().charFormat();
}

} // namespace

TEST(MarkdownView, HeadingsListsAndAPromptBlockBetweenParagraphs)
{
    Services services;
    Stage stage(services.make(), kAnswer);
    const std::vector<QWidget *> &parts = stage.view->parts();
    // An assertion and not an expectation, since the lines below index the three parts.
    ASSERT_EQ(parts.size(), 3u);
    // The casts give null for a widget of another class, so together they check that the parts
    // come in the order text, prompt, text.
    auto *before = qobject_cast<MarkdownDocument *>(parts[0]);
    auto *prompt = qobject_cast<PromptBlock *>(parts[1]);
    auto *after = qobject_cast<MarkdownDocument *>(parts[2]);
    ASSERT_TRUE(before && prompt && after);
    EXPECT_EQ(prompt->prompt(), QStringLiteral("A fishing harbour at dawn, blue light, gulls over the nets"));
    EXPECT_EQ(prompt->kind(), CreationKind::image);
    // The bottom of a QRect is its last row inside: a widget at 0 that is 100 high ends at 99, and
    // a neighbour starting at 100 passes. An overlap of a single row fails.
    EXPECT_LT(before->geometry().bottom(), prompt->geometry().top());
    EXPECT_LT(prompt->geometry().bottom(), after->geometry().top());

    // At 15 px: levels 1, 2, 3 and 5 at 21, 19, 17 and 15, semibold.
    const QTextDocument &document = *before->document();
    const std::vector<std::pair<QString, qreal>> headings{{QStringLiteral("A harbour at dawn"), 21},
        {QStringLiteral("Shots"), 19}, {QStringLiteral("Light"), 17}, {QStringLiteral("Notes"), 15}};
    for (const auto &[text, size] : headings) {
        const QTextBlock block = findBlock(document, text);
        ASSERT_TRUE(block.isValid()) << text.toStdString();
        const QFont font = formatAt(block).font();
        // The expected size goes through uiFont as well, so the test does not depend on how that
        // function turns 21 into a point size.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), uiFont(size).pointSizeF()) << text.toStdString();
        EXPECT_EQ(font.weight(), QFont::DemiBold) << text.toStdString();
    }

    // "3." and "4." in the source are the first and second items.
    const QTextBlock first = findBlock(document, QStringLiteral("Fog over the pier"));
    const QTextBlock second = findBlock(document, QStringLiteral("Nets hauled in"));
    ASSERT_TRUE(first.textList() && second.textList());
    // Two separate lists would each begin at 1, so both lines must belong to the same list object
    // before their markers say anything about the counting.
    EXPECT_EQ(first.textList(), second.textList());
    EXPECT_EQ(first.textList()->itemText(first), QStringLiteral("1."));
    EXPECT_EQ(first.textList()->itemText(second), QStringLiteral("2."));

    // Raw HTML is text; the link carries its target as the tool tip.
    const QTextBlock paragraph = findBlock(document,
        QStringLiteral("The fog lifts over the pier, see the reference and <b>x</b>."));
    ASSERT_TRUE(paragraph.isValid());
    // Set only if the run with the link's text turns up. Without this flag a paragraph that lost
    // its link would pass, since the loop would then see nothing but plain runs.
    bool linked = false;
    for (auto fragment = paragraph.begin(); !fragment.atEnd(); ++fragment) {
        const QTextCharFormat format = fragment.fragment().charFormat();
        if (fragment.fragment().text() == QLatin1String("the reference")) {
            linked = format.isAnchor() && format.anchorHref() == QLatin1String("https://example.com/harbour")
                && format.toolTip() == QLatin1String("https://example.com/harbour");
        } else {
            // The format of the link must end with its text and not run on into the words around
            // it.
            EXPECT_FALSE(format.isAnchor()) << fragment.fragment().text().toStdString();
        }
    }
    EXPECT_TRUE(linked);

    const QTextDocument &rest = *after->document();
    const QTextBlock quote = findBlock(rest, QStringLiteral("Keep it quiet."));
    ASSERT_TRUE(quote.isValid());
    EXPECT_EQ(quote.blockFormat().leftMargin(), 10);
    EXPECT_TRUE(findBlock(rest, QStringLiteral("Shall I write the scene list?")).isValid());

    // The pictures show the priced button.
    services.price->complete(12.6);
    // Settling the price only makes the lookup ready to go on; the title is read after the event
    // loop has had its turns.
    settle();
    EXPECT_EQ(prompt->createButton()->text(), QStringLiteral("Create in Vemaris · 12.6 cr"));
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        settle();
        saveUiScreenshot(stage.stage,
            QStringLiteral("MarkdownView-answer-") + (scheme == ColorScheme::dark ? "dark" : "light"));
    }
    // The appearance is shared by the whole process, so the tests that follow need it set back. No
    // assertion comes after the first change, so this line is reached.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}

TEST(MarkdownView, LinksOpenOnlyForWebAndMailAddresses)
{
    Services services;
    Stage stage(services.make(),
        QStringLiteral("[web](https://example.com) [run](javascript:alert(1)) [disk](file:///etc/passwd) "
                       "[mail](mailto:crew@example.com)"));
    MarkdownDocument *document = stage.view->documents().front();
    QStringList anchors;
    const QTextBlock block = document->document()->begin();
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        // Refused targets leave their label in the text without an anchor, so the loop collects
        // two addresses out of four links.
        if (fragment.fragment().charFormat().isAnchor())
            anchors << fragment.fragment().charFormat().anchorHref();
    }
    EXPECT_EQ(anchors, (QStringList{QStringLiteral("https://example.com"), QStringLiteral("mailto:crew@example.com")}));
    // The script link has a bracket pair inside its target. Ending the target at the first closing
    // bracket would leave a stray one after "run", which this comparison would catch.
    EXPECT_EQ(block.text(), QStringLiteral("web run disk mail"));
    // Whatever reaches the handler, only those schemes are opened.
    emit document->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    emit document->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    emit document->anchorClicked(QUrl(QStringLiteral("https://example.com")));
    EXPECT_EQ(services.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://example.com"))});
}

TEST(MarkdownView, CopyFillsTheClipboardAndStaysCopied)
{
    Services services;
    Stage stage(services.make(), QStringLiteral("```video\nA slow dolly over the nets\n```"));
    PromptBlock *prompt = stage.view->promptBlocks().front();
    // The clipboard outlives a single test, so a known text is put there first; what is read after
    // the click must then come from the click.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(prompt->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A slow dolly over the nets"));
    EXPECT_TRUE(prompt->copied());
    EXPECT_EQ(prompt->copyButton()->text(), QStringLiteral("Copied"));

    // The answer grows: the same block, still copied.
    stage.view->setSource(QStringLiteral("```video\nA slow dolly over the nets, then fog\n```\nMore text."));
    settle();
    ASSERT_EQ(stage.view->parts().size(), 2u);
    // Compares the pointer: a new block with the same contents would have lost the copied state
    // and asked for a price again.
    EXPECT_EQ(stage.view->promptBlocks().front(), prompt);
    EXPECT_TRUE(prompt->copied());
    EXPECT_EQ(prompt->prompt(), QStringLiteral("A slow dolly over the nets, then fog"));
    // The tag is still video, and the lookup takes nothing but the kind, so the longer prompt
    // causes no second request.
    EXPECT_EQ(services.priceRequests, 1);
}

TEST(MarkdownView, ThePricedTitleItsLimitAndPricesThatCannotBeRead)
{
    const QString plain = QStringLiteral("Create in Vemaris");
    struct Case {
        const char *name;
        // Runs after the title without a price has been checked, and ends the wait in one way:
        // with a value, with none, with an error, or by letting the limit pass.
        std::function<void(Services &)> settleThePrice;
        QString title;
    };
    const std::vector<Case> cases{
        {"a price", [](Services &s) { s.price->complete(12.6); }, QStringLiteral("Create in Vemaris · 12.6 cr")},
        {"grouped as the language writes", [](Services &s) {
             // Changed after the view was built and before the price arrives, so the case passes
             // only if the language is asked for when the title is made. 1200 then reads 1.200
             // instead of 1,200.
             s.language = QStringLiteral("de");
             s.price->complete(1200);
         }, QStringLiteral("Create in Vemaris · 1.200 cr")},
        {"no price", [](Services &s) { s.price->complete(std::nullopt); }, plain},
        {"not a number", [](Services &s) { s.price->complete(std::nan("")); }, plain},
        {"a failed lookup", [](Services &s) { s.price->fail(std::make_exception_ptr(std::runtime_error("offline"))); }, plain},
        {"the 10 s limit", [](Services &s) { EXPECT_EQ(s.sleeper->advance(10s), 1); }, plain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the counts of requests and hand-overs start at zero.
        Services services;
        // The tag is short and in capitals, yet the hand-over below must report the image kind.
        Stage stage(services.make(), QStringLiteral("```IMG\nA red kite\n```"));
        PromptBlock *prompt = stage.view->promptBlocks().front();
        // Stops the case if no lookup began, because the function that settles the price
        // dereferences the completion.
        ASSERT_EQ(services.priceRequests, 1);
        EXPECT_EQ(prompt->createButton()->text(), plain);
        // One entry of 10 s: the limit is requested once for the lookup, together with it and not
        // after it.
        EXPECT_EQ(services.sleeper->requested(), std::vector<std::chrono::milliseconds>{10s});
        c.settleThePrice(services);
        settle();
        EXPECT_EQ(prompt->createButton()->text(), c.title);
        // A price arriving after the limit changes nothing.
        if (services.price && !services.price->isDone()) {
            // Reached in the limit case alone, as the others have settled their lookup. Were the
            // late answer accepted, the title would end in "50 cr".
            services.price->complete(50);
            settle();
            EXPECT_EQ(prompt->createButton()->text(), plain);
        }
        // The button must work however the lookup ended, so a price that could not be read does
        // not block the hand-over.
        QTest::mouseClick(prompt->createButton(), Qt::LeftButton);
        ASSERT_EQ(services.handedOver.size(), 1u);
        EXPECT_EQ(services.handedOver.front(), std::make_pair(QStringLiteral("A red kite"), CreationKind::image));
    }

    // Halves keep their decimal and are not rounded to whole credits.
    EXPECT_EQ(pricedTitle(12.5, QStringLiteral("%@ cr"), QStringLiteral("en")), QStringLiteral("12.5 cr"));
    EXPECT_EQ(pricedTitle(13.5, QStringLiteral("%@ cr"), QStringLiteral("en")), QStringLiteral("13.5 cr"));
    EXPECT_EQ(pricedTitle(1200, QStringLiteral("%@ cr"), QStringLiteral("en")), QStringLiteral("1,200 cr"));
    // Zero is a price and gets a title; the values refused below, a negative and an infinite one,
    // give no title at all.
    EXPECT_EQ(pricedTitle(0, QStringLiteral("%@ cr"), QStringLiteral("en")), QStringLiteral("0 cr"));
    EXPECT_EQ(pricedTitle(-1, QStringLiteral("%@ cr"), QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(pricedTitle(INFINITY, QStringLiteral("%@ cr"), QStringLiteral("en")), std::nullopt);
}

TEST(MarkdownView, AnUntaggedPromptOffersTheConfiguredKindsWithoutSpeech)
{
    // Four ways to a prompt without a usable kind: a foreign tag, no tag, the speech tag, and a
    // quote that is bold throughout. The quote in the long answer above has only one emphasized
    // word and stays text.
    for (const char *source : {"```bash\necho hi\n```", "```\nA storm\n```", "```speech\nHello\n```",
             "> **Write a poem about rain**"}) {
        SCOPED_TRACE(source);
        Services services;
        Stage stage(services.make(), QString::fromUtf8(source));
        ASSERT_EQ(stage.view->promptBlocks().size(), 1u);
        PromptBlock *prompt = stage.view->promptBlocks().front();
        EXPECT_EQ(prompt->kind(), std::nullopt);
        // Without a kind there is nothing to ask a price for, so the title stays plain until one
        // is chosen.
        EXPECT_EQ(services.priceRequests, 0);
        EXPECT_EQ(prompt->createButton()->text(), QStringLiteral("Create in Vemaris"));
        QStringList titles;
        for (QAction *action : prompt->kindMenu()->actions())
            titles << action->text();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Image"), QStringLiteral("Music")}));
        // Triggers the entry directly, so no popup has to open offscreen. The last entry is Music,
        // and its choice hands the prompt over at once.
        prompt->kindMenu()->actions().back()->trigger();
        ASSERT_EQ(services.handedOver.size(), 1u);
        EXPECT_EQ(services.handedOver.front().second, CreationKind::music);
    }
}

TEST(MarkdownView, AnUpdatedAnswerKeepsTheWidgetsOfUnchangedParts)
{
    Services services;
    Stage stage(services.make(), QStringLiteral("Intro\n```music\nA sea shanty\n```\nOutro"));
    // A copy and not a reference, because the view's own list changes with the next source and the
    // comparison needs the earlier pointers.
    const std::vector<QWidget *> parts = stage.view->parts();
    ASSERT_EQ(parts.size(), 3u);
    services.price->complete(4);
    settle();
    stage.view->setSource(QStringLiteral("Intro\n```music\nA sea shanty\n```\nOutro, longer"));
    settle();
    // The last part is kept as well although its text grew: it is a text part at the same place,
    // so its widget is written again and not replaced.
    EXPECT_EQ(stage.view->parts(), parts);
    EXPECT_EQ(stage.view->promptBlocks().front()->price(), 4);
    EXPECT_EQ(services.priceRequests, 1);
    EXPECT_EQ(stage.view->documents().back()->document()->toPlainText(), QStringLiteral("Outro, longer"));

    // A prompt that becomes text at its place is a new part there.
    stage.view->setSource(QStringLiteral("Intro\nno prompt after all"));
    settle();
    ASSERT_EQ(stage.view->parts().size(), 1u);
    // Only the first of the copied pointers is used here; the prompt and the closing text have
    // left the view, so the other two must not be followed any more.
    EXPECT_EQ(stage.view->parts().front(), parts.front());
}

// An answer streamed into the view piece by piece is written into its documents as a whole write of the same text
// would write it (the same text, blocks, lists and formats), though only the blocks from the last one kept on are
// written again.
TEST(MarkdownView, AStreamedAnswerWritesWhatAWholeWriteWrites)
{
    const QString answer = QStringLiteral(
        "## Scene 1: the harbour\n\nThe fog lifts over the **pier**; see [the board](https://example.com/a) and "
        "keep the `blue light`.\n\n1. Fog over the pier\n2. Nets hauled in, *wet*\n\n- Wide shot\n- Close up\n"
        "  still wet\n\n> Keep it quiet.\n\n---\n\n```image\nA harbour at dawn\n```\n\nAfter the prompt.\n"
        "- a list right after\n\n### Last\nThe end.");
    MarkdownView view(PromptBlockServices{});
    view.resize(600, 400);
    // Steps of five from one cut the text inside its markup: the first pieces are "#" and "##
    // Sce". Half a link, an open fence or a lone marker must each come out as a fresh view would
    // write them.
    for (qsizetype length = 1; length <= answer.size(); length += 5) {
        const QString text = answer.left(length);
        view.setSource(text);
        // A new view for every length, written once and given the same size, serves as the measure
        // for the view that has been through all the shorter texts.
        MarkdownView whole(PromptBlockServices{});
        whole.resize(600, 400);
        whole.setSource(text);
        const std::vector<MarkdownDocument *> streamed = view.documents();
        const std::vector<MarkdownDocument *> written = whole.documents();
        // Checked before the loop indexes both lists; a prompt that appears in one view and not in
        // the other ends the test here.
        ASSERT_EQ(streamed.size(), written.size()) << "at length " << length;
        for (std::size_t index = 0; index < streamed.size(); ++index) {
            ASSERT_EQ(streamed[index]->blocks(), written[index]->blocks());
            // The HTML carries lists and formats as well as text, so a format left over from an
            // earlier piece shows as a difference. Standard strings make the two readable in a
            // failure.
            ASSERT_EQ(streamed[index]->document()->toHtml().toStdString(),
                written[index]->document()->toHtml().toStdString())
                << "document " << index << " at length " << length;
            ASSERT_EQ(streamed[index]->document()->blockCount(), written[index]->document()->blockCount());
        }
    }
}
