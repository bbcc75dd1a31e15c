// The cast panel offscreen: the collapsed header's portraits, the narrator card, the drawing card's amber outline and
// stop button, the generate-all button, the hover buttons, cards and thumbnails kept across updates, the open flag
// read back by a new panel, and a thumbnail's rename and removal against awaited host answers. Pictures of the
// expanded panel in both appearances when TESSARY_UI_SCREENSHOTS is set.
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/workspace/CastCardHoverActions.h"
#include "Tessary/storyboard/ui/workspace/CastPanelPieces.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardReferenceThumb.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"

#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;

namespace {

// Handling one event can queue others, such as layout requests, so a single turn may leave the
// widgets half updated. This does not wait for work that finishes later; for that the tests use
// `test::waitUntil`.
void settlePanel()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// Appearance is one object for the whole process, so each test sets it again and does not inherit
// what an earlier one left. With reduced motion a toggle takes effect without an animation, which
// lets the tests check the result straight after it.
void darkCastPanel()
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    Appearance::instance().setReduceMotion(true);
}

// The one place that forms a picture address, so that the models and the pictures stocked on disk
// agree on it.
QString castPictureAddress(const QString &name)
{
    return QStringLiteral("https://cdn.example.com/cast/") + name + QStringLiteral(".png");
}

// The picture address comes from the id, not from the name, so a character can be renamed without
// changing its picture. Without `pictured` both URLs stay unset and nothing is loaded.
StoryboardCharacter castCharacter(const QString &id, const QString &name, const QString &status = {}, bool pictured = false)
{
    StoryboardCharacter made;
    made.id = id;
    made.name = name;
    made.imageStatus = status;
    if (pictured)
        made.imageURL = QUrl(castPictureAddress(id));
    return made;
}

// A reference gets a picture address in every case, so it has to be stocked before a thumbnail
// shows it. With the kind left empty the tooltip starts with ": ".
StoryboardReferenceCard castReference(const QString &id, const QString &title, const QString &kind = {})
{
    StoryboardReferenceCard card;
    card.id = id;
    card.title = title;
    card.kind = kind;
    card.imageURL = QUrl(castPictureAddress(id));
    return card;
}

// Sends the enter event straight to the widget, so the result does not depend on where the real
// pointer is. The event needs the same point in widget, window and screen coordinates. `sendEvent`
// returns after the event is handled, and no leave event follows, so the widget stays hovered
// until a test sends one.
void hoverOver(QWidget *widget)
{
    const QPointF inside = QRectF(widget->rect()).center();
    QEnterEvent event(inside, widget->mapTo(widget->window(), inside), widget->mapToGlobal(inside));
    QCoreApplication::sendEvent(widget, &event);
}

// Finds a button by its exact text and returns null when none matches. The tests use it to press
// the buttons a user would see.
QAbstractButton *questionButtonTitled(QMessageBox *question, const QString &title)
{
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Stands in for a host that answers late: the task stays suspended until the test completes the
// gate. The gate is taken by value so that the coroutine frame keeps its own copy while suspended;
// a reference could outlive the caller's object. The copies share one result, so completing the
// test's gate releases this one.
QCoro::Task<bool> answerWhenReleased(Completion<bool> gate)
{
    co_return co_await gate;
}

// Reads the colour at a point given in the child's own coordinates. The grabbed image is in device
// pixels while widget positions are logical: at a ratio of 2, the point (10, 40) is read at (20,
// 80).
QColor panelPixelAt(QWidget &window, const QWidget *child, QPoint offset)
{
    const QImage image = window.grab().toImage();
    const QPoint where = child->mapTo(&window, offset);
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(where.x() * ratio), int(where.y() * ratio)));
}

} // namespace

// Gives each test its own picture cache, pipeline and user defaults. Windows are locals of the
// test body and so are gone before these members are destroyed, which matters because a panel
// holds only a plain pointer to the pipeline.
class CastPanelViews : public ::testing::Test {
protected:
    CastPanelViews()
    {
        darkCastPanel();
        ImagePipeline::Settings settings;
        // The cache sits in this test's temporary folder, so pictures stocked by one test can't
        // turn up in another.
        settings.cache.folder = m_folder.filePath(QStringLiteral("images"));
        settings.cache.storage = ContentStorage::service();
        settings.cache.interfaceLanguage = [] { return QStringLiteral("en"); };
        m_pipeline = std::make_unique<ImagePipeline>(settings);
        m_defaults = std::make_shared<MemoryDefaults>();
    }
    // Lets running loads end before the members are destroyed, since a load may still use the
    // pipeline or its folder.
    ~CastPanelViews() override
    {
        test::waitUntil([this] { return m_pipeline->inFlightCount() == 0; });
    }

    // A picture of `color` the pipeline finds on disk for `address` at `maxPixel`, so that it loads without a network
    // (a picture already stocked stays).
    void stock(const QString &address, double maxPixel, const QColor &color)
    {
        // The path comes from the pipeline's own key, which covers address and size together. The
        // same address at 52 and at 240 is therefore two files, and stocking one does not serve
        // the other.
        const QString path = m_pipeline->diskCopyPath(ImagePipeline::keyFor(QUrl(address), maxPixel));
        if (QFileInfo::exists(path))
            return;
        // The folder for this key may not exist yet, and saving an image does not create one.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The picture is 64 by 64 whatever `maxPixel` is; that number only selects the file.
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(color);
        // ASSERT leaves only this function when it fails. The failure is recorded, but the calling
        // test goes on.
        ASSERT_TRUE(picture.save(path, "PNG"));
    }

    // Every picture of the model on disk, so that nothing goes to the network.
    CastPanelModel stocked(CastPanelModel model)
    {
        // The model is taken by value and handed back, so a test can wrap its own model at each
        // `setModel` and go on changing the original. The sizes here have to match the ones the
        // widgets ask for, because the size is part of the key.
        for (const StoryboardCharacter &each : model.characters) {
            for (const auto &url : {each.imageURL, each.portraitURL}) {
                if (url) {
                    stock(url->toString(), 52, QColor(90, 120, 150));
                    stock(url->toString(), 240, QColor(90, 120, 150));
                }
            }
        }
        for (const StoryboardReferenceCard &card : model.references) {
            if (card.imageURL)
                stock(card.imageURL->toString(), 640, QColor(150, 120, 90));
        }
        return model;
    }

    StoryboardCastPanel *makePanel(QWidget &window)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        // Adding the panel to the layout hands it to the window, which deletes it. The defaults
        // are shared between panels of one test, so a second panel reads what the first one
        // stored.
        auto *panel = new StoryboardCastPanel(m_defaults);
        // The pipeline is set before a test passes in a model, so that the first pictures already
        // load through it.
        panel->setPipeline(m_pipeline.get());
        layout->addWidget(panel);
        // The stretch takes the spare height, so the panel stays at the top and is not pulled to
        // the window's size.
        layout->addStretch(1);
        return panel;
    }

    // The order of these members matters: they are destroyed from last to first, so the pipeline
    // goes before the folder that holds its files.
    QTemporaryDir m_folder;
    std::unique_ptr<ImagePipeline> m_pipeline;
    std::shared_ptr<MemoryDefaults> m_defaults;
};

TEST_F(CastPanelViews, CollapsedHeaderShowsFiveOfSevenAndTheCountWithoutTheNarrator)
{
    QWidget window;
    StoryboardCastPanel *panel = makePanel(window);
    CastPanelModel model;
    for (int index = 0; index < 7; ++index)
        model.characters.push_back(castCharacter(QStringLiteral("c%1").arg(index), QStringLiteral("Name %1").arg(index), {}, true));
    // A speaker "NARRATOR" in a scene: the narrator card shows and is not counted.
    model.narrator.shown = narratorShown(false, {[] {
        StoryboardScene scene;
        scene.speakers = {QStringLiteral("NARRATOR")};
        return scene;
    }()});
    // Seven characters plus a visible narrator still have to read "Characters (7)": the narrator
    // has its own card and is in neither the count nor the card list.
    panel->setModel(stocked(model));
    window.resize(1100, 700);
    window.show();
    settlePanel();

    EXPECT_TRUE(panel->isOpen());
    EXPECT_TRUE(panel->narratorCard()->isVisible());
    EXPECT_EQ(panel->headerTitle()->text(), QStringLiteral("Characters (7)"));
    EXPECT_EQ(panel->characterCards().size(), 7);
    EXPECT_TRUE(panel->headerPortraits().isEmpty()) << "no small portraits while open";

    // QTest sends the click to the header itself, here near its top right corner, so this tests
    // the header's own toggle.
    QTest::mouseClick(panel->header(), Qt::LeftButton, {}, QPoint(panel->header()->width() - 4, 4));
    settlePanel();
    EXPECT_FALSE(panel->isOpen());
    EXPECT_FALSE(panel->body()->isVisible());
    // The list is fetched after the collapse, because it is empty while the panel is open.
    const QList<CastPortrait *> small = panel->headerPortraits();
    ASSERT_EQ(small.size(), 5);
    for (int index = 0; index < 5; ++index) {
        // The address holds the index, so this checks that the first five are shown and that their
        // order is kept.
        EXPECT_EQ(small[index]->url(), QUrl(castPictureAddress(QStringLiteral("c%1").arg(index)))) << index;
        EXPECT_TRUE(small[index]->isVisible());
    }
    EXPECT_LT(small[0]->x(), small[4]->x());
    EXPECT_EQ(small[1]->x() - small[0]->x(), 20) << "26 across, overlapping by 6";

    // A click on the small pictures opens the panel again.
    QTest::mouseClick(panel->header(), Qt::LeftButton, {}, panel->header()->mapFrom(panel, small[2]->mapTo(panel, QPoint(13, 13))));
    // The click above is aimed at the middle of a small portrait, 13 being half of its 26, and
    // given in the header's coordinates. It shows that the header also opens the panel at the
    // place where the portraits lie.
    settlePanel();
    EXPECT_TRUE(panel->isOpen());
    EXPECT_TRUE(panel->headerPortraits().isEmpty());
}

TEST_F(CastPanelViews, DrawingCardHasTheAmberOutlineAndTheStopButtonWhenStoppingIsOffered)
{
    QWidget window;
    StoryboardCastPanel *panel = makePanel(window);
    std::vector<QString> stopped;
    std::vector<QString> opened;
    CastPanelModel model;
    // The capital in "Generating" is on purpose: the card has to recognise the status without
    // regard to case. Bo has no status and serves as the card to compare with.
    model.characters = {castCharacter(QStringLiteral("ada"), QStringLiteral("Ada"), QStringLiteral("Generating")),
        castCharacter(QStringLiteral("bo"), QStringLiteral("Bo"))};
    model.stopOne = [&stopped](const StoryboardCharacter &each) { stopped.push_back(each.id); };
    model.openCharacter = [&opened](const StoryboardCharacter &each) { opened.push_back(each.id); };
    panel->setModel(stocked(model));
    window.resize(900, 700);
    window.show();
    settlePanel();

    StoryboardCastCard *drawing = panel->characterCard(QStringLiteral("ada"));
    StoryboardCastCard *still = panel->characterCard(QStringLiteral("bo"));
    ASSERT_TRUE(drawing && still);
    EXPECT_EQ(drawing->state(), CastCardState::drawing);
    EXPECT_TRUE(drawing->portrait()->veiled());
    EXPECT_EQ(drawing->outlineColor(), withOpacity(QColor(230, 162, 60), 0.6));
    EXPECT_EQ(still->outlineColor(), StoryboardPalette::hairline());
    ASSERT_TRUE(drawing->stopButton()->isVisible());
    EXPECT_EQ(drawing->stopButton()->toolTip(), QStringLiteral("Stop drawing this portrait"));
    EXPECT_FALSE(still->stopButton()->isVisible());
    // Neither generating nor uploading is offered in this model, so the card has no hover overlay.
    EXPECT_EQ(drawing->hoverActions(), nullptr);

    // The outline as drawn: amber on the drawing card's edge, a faint grey on the other's.
    const QColor amber = panelPixelAt(window, drawing, QPoint(0, drawing->height() / 2));
    const QColor faint = panelPixelAt(window, still, QPoint(0, still->height() / 2));
    // The channels are compared with each other and not with an exact colour, because the outline
    // is translucent. Over a neutral grey, 0.6 of the amber (230, 162, 60) leaves red about 102
    // and green about 61 above blue, well past the limits of 50 and 20, with room for smoothing at
    // the edge.
    EXPECT_GT(amber.red(), amber.blue() + 50) << amber.name().toStdString();
    EXPECT_GT(amber.green(), amber.blue() + 20) << amber.name().toStdString();
    EXPECT_LT(std::abs(faint.red() - faint.blue()), 12) << faint.name().toStdString();

    QTest::mouseClick(drawing->stopButton(), Qt::LeftButton, {}, QPoint(12, 12));
    // A click on the stop button must not also reach the card beneath it, or stopping would open
    // the character too.
    EXPECT_EQ(stopped, std::vector<QString>{QStringLiteral("ada")});
    EXPECT_TRUE(opened.empty()) << "the stop button does not open the card";
    // This point is on the card, clear of the stop button, so the click opens the character.
    QTest::mouseClick(still, Qt::LeftButton, {}, QPoint(90, 190));
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("bo")});

    // Without stopOne: veiled, no stop button.
    model.stopOne = nullptr;
    // The pointer `drawing` stays usable after this, because a card is kept as long as its
    // character's id is in the model.
    panel->setModel(stocked(model));
    settlePanel();
    EXPECT_TRUE(drawing->portrait()->veiled());
    EXPECT_FALSE(drawing->stopButton()->isVisible());
}

TEST_F(CastPanelViews, GenerateAllShowsOnlyWhenOfferedAndSomethingIsMissing)
{
    QWidget window;
    StoryboardCastPanel *panel = makePanel(window);
    int generated = 0;
    CastPanelModel model;
    model.characters = {castCharacter(QStringLiteral("a"), QStringLiteral("A"))};
    // The number is set by hand and does not match the single character. The panel has to show
    // what the model says and not count for itself.
    model.missingPortraits = 3;
    panel->setModel(stocked(model));
    window.resize(900, 700);
    window.show();
    settlePanel();
    EXPECT_FALSE(panel->generateAllButton()->isVisible()) << "not offered";
    // This button does not depend on the generate-all action, so it shows although the model
    // offers nothing.
    EXPECT_TRUE(panel->takeFromFilmButton()->isVisible());

    model.generateAll = [&generated] { ++generated; };
    model.missingPortraits = 0;
    // Changing the local model has no effect on screen by itself; each change has to be passed in
    // again.
    panel->setModel(stocked(model));
    settlePanel();
    EXPECT_FALSE(panel->generateAllButton()->isVisible()) << "nothing missing";

    model.missingPortraits = 3;
    panel->setModel(stocked(model));
    settlePanel();
    ASSERT_TRUE(panel->generateAllButton()->isVisible());
    EXPECT_EQ(panel->generateAllButton()->text(), QStringLiteral("Generate Characters (3)"));
    QTest::mouseClick(panel->generateAllButton(), Qt::LeftButton);
    EXPECT_EQ(generated, 1);
}

TEST_F(CastPanelViews, HoverButtonsFollowTheOfferedActions)
{
    // Only edit: one pencil, shown on entering, hidden on leaving.
    int edits = 0;
    // The third action is edit. The two empty ones before it must give no button, not a disabled
    // one, so exactly one is left.
    CastCardHoverActions editOnly({{}, {}, [&edits] { ++edits; }});
    editOnly.show();
    ASSERT_EQ(editOnly.buttons().size(), 1);
    EXPECT_EQ(editOnly.buttons().front()->objectName(), QStringLiteral("pencil"));
    EXPECT_EQ(editOnly.buttons().front()->toolTip(), QStringLiteral("Edit"));
    // The overlay starts hidden even though the widget is shown; only an enter event brings it up.
    EXPECT_FALSE(editOnly.overlay()->isVisible());
    hoverOver(&editOnly);
    EXPECT_TRUE(editOnly.hovered());
    EXPECT_TRUE(editOnly.overlay()->isVisible());
    QTest::mouseClick(editOnly.buttons().front(), Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(edits, 1);
    // The leave event is sent by hand for the same reason as the enter event: no real pointer is
    // moved.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&editOnly, &leave);
    EXPECT_FALSE(editOnly.overlay()->isVisible());

    // None: nothing to show, clicks pass through.
    CastCardHoverActions none({});
    EXPECT_FALSE(none.hasActions());
    // An overlay without buttons would otherwise swallow clicks meant for the card beneath.
    EXPECT_TRUE(none.testAttribute(Qt::WA_TransparentForMouseEvents));

    // On the panel's cards: upload and edit without an image source; no overlay without drawing or uploading.
    QWidget window;
    StoryboardCastPanel *panel = makePanel(window);
    std::vector<QString> uploads;
    CastPanelModel model;
    model.characters = {castCharacter(QStringLiteral("a"), QStringLiteral("A"))};
    // With `openCharacter` set, the overlay gets the pencil beside the upload button.
    model.openCharacter = [](const StoryboardCharacter &) {};
    model.uploadOne = [&uploads](const StoryboardCharacter &each) { uploads.push_back(each.id); };
    panel->setModel(stocked(model));
    window.show();
    settlePanel();
    CastCardHoverActions *hover = panel->characterCard(QStringLiteral("a"))->hoverActions();
    ASSERT_NE(hover, nullptr);
    QStringList symbols;
    // The object names are the symbol names, so this checks both which buttons exist and their
    // order.
    for (const QAbstractButton *button : hover->buttons())
        symbols.append(button->objectName());
    EXPECT_EQ(symbols, (QStringList{QStringLiteral("camera.fill"), QStringLiteral("pencil")}));
    hoverOver(hover);
    QTest::mouseClick(hover->buttons().front(), Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(uploads, std::vector<QString>{QStringLiteral("a")});

    model.generateOne = [](const StoryboardCharacter &) {};
    panel->setModel(stocked(model));
    // The overlay is fetched again after each model, since a change in the offered actions can
    // replace or remove it. The earlier pointer is not used past this point.
    hover = panel->characterCard(QStringLiteral("a"))->hoverActions();
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->buttons().size(), 3);
    EXPECT_EQ(hover->buttons().front()->objectName(), QStringLiteral("sparkles"));

    model.generateOne = nullptr;
    model.uploadOne = nullptr;
    panel->setModel(stocked(model));
    // `openCharacter` is still set here, so editing alone does not give a card an overlay.
    // Generating or uploading has to be offered too.
    EXPECT_EQ(panel->characterCard(QStringLiteral("a"))->hoverActions(), nullptr);
}

TEST_F(CastPanelViews, CardsAndThumbnailsKeepTheirIdentityAcrossUpdates)
{
    QWidget window;
    StoryboardCastPanel *panel = makePanel(window);
    CastPanelModel model;
    model.characters = {castCharacter(QStringLiteral("a"), QStringLiteral("Ada")), castCharacter(QStringLiteral("b"), QStringLiteral("Bo")),
        castCharacter(QStringLiteral("c"), QStringLiteral("Cy"))};
    model.references = {castReference(QStringLiteral("r1"), QStringLiteral("Logo")), castReference(QStringLiteral("r2"), {})};
    // A rename has to be offered or the title could not be edited. Its gate is not completed,
    // which does no harm because this test does not commit the edit.
    model.renameReference = [](StoryboardReferenceCard, QString) { return answerWhenReleased(Completion<bool>()); };
    panel->setModel(stocked(model));
    window.resize(1100, 700);
    window.show();
    settlePanel();
    // The widget pointers are kept so that the later comparisons test for the same objects, not
    // just for equal contents.
    const QList<StoryboardCastCard *> before = panel->characterCards();
    StoryboardReferenceThumb *logo = panel->thumb(QStringLiteral("r1"));
    ASSERT_EQ(before.size(), 3);
    // An edit under way in a thumbnail survives the update.
    logo->beginRename();
    // This text is typed but not committed, so it exists only in the field and would be lost if
    // the thumbnail were built anew.
    logo->titleField()->setText(QStringLiteral("Brand"));

    // Only contents change here. The ids stay as they were, and widgets are matched to the model
    // by id.
    model.characters[1].name = QStringLiteral("Bo the Bold");
    model.characters[1].imageStatus = QStringLiteral("queued");
    model.references[0].description = QStringLiteral("The brand mark");
    panel->setModel(stocked(model));
    settlePanel();
    EXPECT_EQ(panel->characterCards(), before);
    EXPECT_EQ(before[1]->nameLabel()->text(), QStringLiteral("Bo the Bold"));
    EXPECT_EQ(before[1]->state(), CastCardState::drawing);
    EXPECT_EQ(panel->thumb(QStringLiteral("r1")), logo);
    EXPECT_TRUE(logo->editing());
    EXPECT_EQ(logo->titleField()->text(), QStringLiteral("Brand"));
    // The update has to do two things at once: the card takes its new description while the field
    // keeps the typed "Brand".
    EXPECT_EQ(logo->card().description, QStringLiteral("The brand mark"));

    // One gone, one new, order changed: the kept ones stay the same widgets.
    model.characters = {castCharacter(QStringLiteral("c"), QStringLiteral("Cy")), castCharacter(QStringLiteral("d"), QStringLiteral("Di")),
        model.characters[0]};
    // The order goes from a, b, c to c, d, a. The card of c moves from place 2 to 0, that of a
    // from 0 to 2, b's is dropped and d's is new.
    panel->setModel(stocked(model));
    settlePanel();
    const QList<StoryboardCastCard *> after = panel->characterCards();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0], before[2]);
    EXPECT_EQ(after[2], before[0]);
    EXPECT_EQ(panel->characterCard(QStringLiteral("b")), nullptr);
    EXPECT_EQ(panel->headerTitle()->text(), QStringLiteral("Characters (3)"));
    // Escape drops the open edit, so the test ends without a rename being sent.
    QTest::keyClick(logo->titleField(), Qt::Key_Escape);
    EXPECT_FALSE(logo->editing());
}

TEST_F(CastPanelViews, OpenFlagIsReadBackByANewPanel)
{
    {
        // The inner scope destroys the first window with its panel. Only the shared defaults carry
        // the state over to the next one.
        QWidget window;
        StoryboardCastPanel *panel = makePanel(window);
        window.show();
        settlePanel();
        EXPECT_TRUE(panel->isOpen()) << "absent: open";
        panel->toggle();
        EXPECT_FALSE(panel->isOpen());
        // The flag is stored by the toggle itself, so nothing has to be closed or flushed before
        // another panel can read it.
        EXPECT_EQ(m_defaults->value(QString::fromUtf8(kCastPanelOpenKey)), QVariant(false));
    }
    QWidget window;
    StoryboardCastPanel *panel = makePanel(window);
    window.show();
    settlePanel();
    EXPECT_FALSE(panel->isOpen());
    EXPECT_FALSE(panel->body()->isVisible());

    // With motion: the expansion runs 0.2 s, then the body takes its full height.
    Appearance::instance().setReduceMotion(false);
    // From here the toggle has to create an animation, because reduced motion was just turned off.
    panel->toggle();
    ASSERT_NE(panel->animation(), nullptr);
    EXPECT_EQ(panel->animation()->duration(), 200);
    // The body is shown as soon as the opening starts; otherwise there would be nothing to see
    // growing.
    EXPECT_TRUE(panel->body()->isVisible());
    // Jumping to the end of the 200 ms finishes the animation at once, so the test does not wait
    // in real time.
    panel->animation()->setCurrentTime(200);
    settlePanel();
    // The animation limits the body's height while it runs. If that limit stayed, the panel could
    // not grow when more cards arrive.
    EXPECT_EQ(panel->body()->maximumHeight(), QWIDGETSIZE_MAX);
    panel->toggle();
    ASSERT_NE(panel->animation(), nullptr);
    panel->animation()->setCurrentTime(200);
    settlePanel();
    // When closing, the body is hidden by the time the animation has ended.
    EXPECT_FALSE(panel->body()->isVisible());
    // Put back because Appearance is shared by the whole process.
    Appearance::instance().setReduceMotion(true);
    // The stored flag went from false to true with the first animated toggle and back to false
    // with the second, so the animated path stores it as well.
    EXPECT_EQ(m_defaults->value(QString::fromUtf8(kCastPanelOpenKey)), QVariant(false));
}

TEST_F(CastPanelViews, RenameSendsOnlyAChangedTitleAndKeepsTheCardItWasGiven)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    std::vector<QString> sent;
    // One gate serves both renames of this test. It holds the first one back; after it is
    // completed the second gets the same refusal without waiting.
    Completion<bool> gate;
    StoryboardReferenceThumb::Actions actions;
    // The gate is captured by copy, and completing the test's own one still releases the waiting
    // answer. The log entry joins id and title, so one comparison checks both.
    actions.rename = [&sent, gate](StoryboardReferenceCard card, QString title) {
        sent.push_back(card.id + QLatin1Char('=') + title);
        return answerWhenReleased(gate);
    };
    stock(castPictureAddress(QStringLiteral("r1")), 640, QColor(Qt::darkCyan));
    auto *thumb = new StoryboardReferenceThumb(castReference(QStringLiteral("r1"), QStringLiteral("Hero")), actions);
    thumb->setPipeline(m_pipeline.get());
    layout->addWidget(thumb);
    window.show();
    settlePanel();
    EXPECT_EQ(thumb->titleLabel()->toolTip(), QStringLiteral("Click to rename"));

    // Each edit begins with a click on the title and expects the field to start at "Hero". That
    // also proves that the attempts before it left the title alone.
    const auto edit = [&](const QString &text) {
        QTest::mouseClick(thumb->titleLabel(), Qt::LeftButton);
        EXPECT_TRUE(thumb->editing());
        EXPECT_TRUE(thumb->titleField()->isVisible());
        EXPECT_EQ(thumb->titleField()->text(), QStringLiteral("Hero")) << "the field starts at the title";
        thumb->titleField()->setText(text);
    };
    // The same title with spaces, an empty one, and Escape: nothing is sent, the field closes.
    edit(QStringLiteral("  Hero "));
    QTest::keyClick(thumb->titleField(), Qt::Key_Return);
    EXPECT_FALSE(thumb->editing());
    // An empty title closes the field like any other Return but is not a request to clear the
    // title.
    edit(QString());
    QTest::keyClick(thumb->titleField(), Qt::Key_Return);
    edit(QStringLiteral("Villain"));
    QTest::keyClick(thumb->titleField(), Qt::Key_Escape);
    EXPECT_FALSE(thumb->editing());
    EXPECT_FALSE(thumb->titleField()->isVisible());
    // The events are handled before the check, so that a rename queued for a later turn would show
    // up in `sent`.
    settlePanel();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(thumb->working());

    // "Villain" on Return: sent once, the spinner while the host answers, the old title back after a refusal.
    edit(QStringLiteral("Villain"));
    QTest::keyClick(thumb->titleField(), Qt::Key_Return);
    settlePanel();
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral("r1=Villain")});
    // The gate is still closed, so the thumbnail has to stay in its working state until the host
    // answers.
    EXPECT_TRUE(thumb->working());
    EXPECT_TRUE(thumb->showsSpinner());
    // false is the host's refusal.
    gate.complete(false);
    // The suspended task may need further turns of the event loop before it clears the working
    // state, so the test waits for the state itself.
    ASSERT_TRUE(test::waitUntil([&] { return !thumb->working(); }));
    EXPECT_EQ(thumb->titleLabel()->text(), QStringLiteral("Hero"));
    EXPECT_TRUE(thumb->titleLabel()->isVisible());
    EXPECT_FALSE(thumb->titleField()->isVisible());
    // A refused title must not stay behind in the card's data, where it would become the starting
    // text of the next edit.
    EXPECT_EQ(thumb->card().title, QStringLiteral("Hero"));

    // Leaving the field commits what was typed (once).
    edit(QStringLiteral(" Captain "));
    // Losing the focus is sent as an event, so the test does not depend on the window being
    // active.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(thumb->titleField(), &out);
    settlePanel();
    // Exactly one new entry, trimmed from " Captain " to "Captain". Closing the field must not
    // send the same title a second time.
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("r1=Villain"), QStringLiteral("r1=Captain")}));
    EXPECT_FALSE(thumb->editing());
    ASSERT_TRUE(test::waitUntil([&] { return !thumb->working(); }));

    // Without a rename the title is not editable and has no tooltip.
    thumb->setActions({});
    QTest::mouseClick(thumb->titleLabel(), Qt::LeftButton);
    EXPECT_FALSE(thumb->editing());
    EXPECT_TRUE(thumb->titleLabel()->toolTip().isEmpty());
}

TEST_F(CastPanelViews, RemoveAsksFirstAndAwaitsTheHost)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    std::vector<QString> removed;
    // Keeps the removal unanswered until the test has looked at the working state.
    Completion<bool> gate;
    StoryboardReferenceThumb::Actions actions;
    actions.remove = [&removed, gate](StoryboardReferenceCard card) {
        removed.push_back(card.id);
        return answerWhenReleased(gate);
    };
    // With no title but a description, the label falls back to "Describe…" while the tooltip uses
    // the description.
    StoryboardReferenceCard untitled = castReference(QStringLiteral("r9"), {});
    untitled.description = QStringLiteral("A red mug");
    stock(castPictureAddress(QStringLiteral("r9")), 640, QColor(Qt::darkCyan));
    auto *thumb = new StoryboardReferenceThumb(untitled, actions);
    thumb->setPipeline(m_pipeline.get());
    layout->addWidget(thumb);
    window.show();
    settlePanel();
    EXPECT_EQ(thumb->titleLabel()->text(), QStringLiteral("Describe…"));
    EXPECT_EQ(thumb->pictureButton()->toolTip(), QStringLiteral(": A red mug"));
    EXPECT_FALSE(thumb->removeButton()->isVisible()) << "only while hovered";
    hoverOver(thumb);
    ASSERT_TRUE(thumb->removeButton()->isVisible());

    // Cancel sends nothing.
    QTest::mouseClick(thumb->removeButton(), Qt::LeftButton, {}, QPoint(9, 9));
    // The question is there as soon as the click returns, so it is opened without blocking. A
    // nested event loop would keep the test from getting to this line.
    QMessageBox *question = thumb->removeQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Remove this reference from the board?"));
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    QAbstractButton *remove = questionButtonTitled(question, QStringLiteral("Remove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(question->buttonRole(remove), QMessageBox::DestructiveRole);
    questionButtonTitled(question, QStringLiteral("Cancel"))->click();
    settlePanel();
    // The answered question has to be let go, so that the next click can ask again.
    EXPECT_EQ(thumb->removeQuestion(), nullptr);
    EXPECT_TRUE(removed.empty());

    // Remove: sent once; no remove button while it runs; a refusal keeps the thumbnail and asks nothing more.
    QTest::mouseClick(thumb->removeButton(), Qt::LeftButton, {}, QPoint(9, 9));
    // Fetched again: the first question has been answered, and the old pointer must not be used.
    question = thumb->removeQuestion();
    ASSERT_NE(question, nullptr);
    questionButtonTitled(question, QStringLiteral("Remove"))->click();
    settlePanel();
    EXPECT_EQ(removed, std::vector<QString>{QStringLiteral("r9")});
    EXPECT_TRUE(thumb->working());
    // The pointer is still over the thumbnail, so it is the running removal that hides the button
    // and prevents a second request.
    EXPECT_FALSE(thumb->removeButton()->isVisible());
    gate.complete(false);
    ASSERT_TRUE(test::waitUntil([&] { return !thumb->working(); }));
    EXPECT_TRUE(thumb->isVisible());
    EXPECT_EQ(thumb->removeQuestion(), nullptr);
    // No leave event was sent, so the thumbnail still counts as hovered and the button comes back
    // once the work ends.
    EXPECT_TRUE(thumb->removeButton()->isVisible());
    // No message box is left in the window, neither an old question nor a new one about the
    // refusal.
    EXPECT_TRUE(window.findChildren<QMessageBox *>().isEmpty());

    // Without a remove: no button, even on hover.
    thumb->setActions({});
    // The thumbnail is still hovered here, so the button is hidden because no removal is offered.
    EXPECT_FALSE(thumb->removeButton()->isVisible());
}

TEST_F(CastPanelViews, Pictures)
{
    if (qEnvironmentVariableIsEmpty("TESSARY_UI_SCREENSHOTS"))
        GTEST_SKIP() << "pictures only when TESSARY_UI_SCREENSHOTS names a folder";
    const std::pair<const char *, QColor> pictures[] = {{"ada", QColor(70, 110, 160)}, {"bo", QColor(150, 90, 70)},
        {"r1", QColor(200, 160, 60)}, {"r2", QColor(60, 140, 110)}, {"r3", QColor(120, 80, 170)},
        {"r4", QColor(180, 70, 110)}};
    // These colours are stocked before `stocked` runs. It leaves existing files alone, so each
    // picture keeps its own colour in the screenshots.
    for (const auto &[name, color] : pictures) {
        for (const double size : {52.0, 240.0, 640.0})
            stock(castPictureAddress(QString::fromUtf8(name)), size, color);
    }
    CastPanelModel model;
    model.narrator = {true, QStringLiteral("A calm voice that tells the story between the scenes."), QStringLiteral("Aria")};
    StoryboardCharacter ada = castCharacter(QStringLiteral("ada"), QStringLiteral("Ada"), {}, true);
    ada.description = QStringLiteral("The lighthouse keeper, sixty, weathered and calm.");
    ada.voiceName = QStringLiteral("Mira");
    // Bo is being drawn and has a picture, so the screenshot shows a veiled portrait. Cy failed
    // without one and is the single missing portrait counted below.
    StoryboardCharacter bo = castCharacter(QStringLiteral("bo"), QStringLiteral("Bo"), QStringLiteral("generating"), true);
    bo.description = QStringLiteral("A fisherman caught out by the storm.");
    StoryboardCharacter cy = castCharacter(QStringLiteral("cy"), QStringLiteral("Cy"), QStringLiteral("failed"));
    cy.description = QStringLiteral("The harbour master's daughter, who rows out to meet the last boat.");
    model.characters = {ada, bo, cy};
    model.references = {castReference(QStringLiteral("r1"), QStringLiteral("Lighthouse"), QStringLiteral("place")),
        castReference(QStringLiteral("r2"), QStringLiteral("Harbour"), QStringLiteral("place")),
        castReference(QStringLiteral("r3"), {}, QStringLiteral("prop")), castReference(QStringLiteral("r4"), QStringLiteral("Logo"))};
    // Marks the third reference, which has no title, as being analysed, so one thumbnail appears
    // busy.
    model.references[2].analysisStatus = QStringLiteral("analyzing");
    model.analyzing = true;
    model.generateAll = [] {};
    model.missingPortraits = 1;
    model.generateOne = [](const StoryboardCharacter &) {};
    model.uploadOne = [](const StoryboardCharacter &) {};
    model.stopOne = [](const StoryboardCharacter &) {};
    model.openCharacter = [](const StoryboardCharacter &) {};
    model.removeReference = [](StoryboardReferenceCard) { return answerWhenReleased(Completion<bool>()); };
    model.renameReference = [](StoryboardReferenceCard, QString) { return answerWhenReleased(Completion<bool>()); };

    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // Set before the window is built, so the widgets are created under the scheme they are
        // pictured in.
        Appearance::instance().setColorScheme(scheme);
        const QString suffix = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        QWidget window;
        window.setAutoFillBackground(true);
        StoryboardCastPanel *panel = makePanel(window);
        panel->setModel(stocked(model));
        window.resize(1100, window.sizeHint().height());
        window.show();
        settlePanel();
        // Portraits load in the background, so the picture is taken only after both have arrived.
        // Cy is left out because it has no address and waiting for it would not end.
        ASSERT_TRUE(test::waitUntil([&] {
            return panel->characterCard(QStringLiteral("ada"))->portrait()->hasPicture()
                && panel->characterCard(QStringLiteral("bo"))->portrait()->hasPicture();
        }));
        settlePanel();
        // A hovered card shows its buttons. (Named "-dark"/"-light": `make screens` replaces its own "*.dark.png".)
        hoverOver(panel->characterCard(QStringLiteral("cy"))->hoverActions());
        hoverOver(panel->thumb(QStringLiteral("r2")));
        settlePanel();
        EXPECT_FALSE(test::saveUiScreenshot(window, QStringLiteral("StoryboardCastPanel-open-") + suffix).isEmpty());

        // Reduced motion is on, so the panel is collapsed without an animation to wait for.
        panel->toggle();
        settlePanel();
        // The layout has to be worked out again before `sizeHint` is read, or the window would
        // keep the height of the open panel.
        window.layout()->activate();
        window.resize(1100, window.sizeHint().height());
        settlePanel();
        EXPECT_FALSE(test::saveUiScreenshot(window, QStringLiteral("StoryboardCastPanel-collapsed-") + suffix).isEmpty());
        // Opens the panel again so that the stored flag is true. The next scheme's panel reads the
        // same defaults and would otherwise start collapsed.
        panel->toggle();
    }
    // The loop ends on light, so the shared appearance is put back to the dark scheme.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}
