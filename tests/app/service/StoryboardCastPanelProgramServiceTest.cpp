// The cast panel over the model of the program put together as main() puts it together, signed in to the stand-in
// with a film open, its callbacks wired to the program's cast editing as a host wires them: the film's cast, narrator
// and board as the service holds them; a rename typed in a thumbnail reaches the service once (an unchanged one not
// at all) and shows in the same thumbnail once the board is read again; a removal asks first and the card leaves
// with the next read; the open flag lands in the program's user defaults.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardReferenceThumb.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

QJsonObject boardCard(const QString &id, const QString &title, const QString &imageURL)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("image_url"), imageURL},
        {QStringLiteral("asset_type"), QStringLiteral("place")}, {QStringLiteral("description"), QStringLiteral("")}};
}

// The program on the stand-in with the film "f1" open: a narrated scene, three characters (one being drawn) and a
// board of two cards.
struct CastOnStandIn : ProgramOnStandIn {
    CastOnStandIn()
    {
        const QString media = service.httpBase().toString() + QStringLiteral("/media/cast/");
        const QJsonArray characters{
            QJsonObject{{QStringLiteral("uid"), QStringLiteral("ch-ada")}, {QStringLiteral("name"), QStringLiteral("Ada")},
                {QStringLiteral("image_url"), QString(media + QStringLiteral("ada.png"))}},
            QJsonObject{{QStringLiteral("uid"), QStringLiteral("ch-bo")}, {QStringLiteral("name"), QStringLiteral("Bo")},
                {QStringLiteral("image_status"), QStringLiteral("Generating")}},
            QJsonObject{{QStringLiteral("uid"), QStringLiteral("ch-cy")}, {QStringLiteral("name"), QStringLiteral("Cy")},
                {QStringLiteral("image_status"), QStringLiteral("failed")}}};
        const QJsonArray scenes{QJsonObject{{QStringLiteral("uid"), QStringLiteral("a")},
            {QStringLiteral("speakers"), QJsonArray{QStringLiteral("NARRATOR")}}}};
        const QJsonObject board{{QStringLiteral("cards"),
            QJsonArray{boardCard(QStringLiteral("ref-logo"), QStringLiteral("Logo"), QString(media + QStringLiteral("logo.png"))),
                boardCard(QStringLiteral("ref-quay"), QString(), QString(media + QStringLiteral("quay.png")))}}};
        steer("/__storyboard", {{QStringLiteral("films"),
                                   QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("f1")},
                                       {QStringLiteral("title"), QStringLiteral("Harbour")}, {QStringLiteral("scenes"), scenes},
                                       {QStringLiteral("characters"), characters}, {QStringLiteral("board"), board}}}}});
        projects = StoryboardProjects::of(*program->model());
        editing = StoryboardCastEditing::of(*program->model());
        run(projects->loadStoryboardProjects());
        for (const StoryboardProject &project : projects->storyboardProjects()) {
            if (project.id == u"f1")
                run(projects->selectStoryboard(project));
        }
    }

    // The panel's model from the open storyboard, as the web-style layout builds it.
    [[nodiscard]] CastPanelModel castModel() const
    {
        CastPanelModel model;
        model.characters = projects->storyboardCharacters();
        model.narrator.shown = narratorShown(false, projects->storyboardScenes());
        model.references = projects->storyboardReferenceBoard().cards;
        model.analyzing = projects->storyboardReferenceBoard().analyzing;
        model.missingPortraits = castMissingPortraits(model.characters);
        StoryboardCastEditing *cast = editing;
        model.removeReference = [cast](StoryboardReferenceCard card) { return cast->removeBoardReference(card); };
        model.renameReference = [cast](StoryboardReferenceCard card, QString title) {
            return cast->updateBoardReference(card, title, card.description, card.kind, card.purpose);
        };
        return model;
    }

    [[nodiscard]] std::optional<QString> boardTitle(const QString &id) const
    {
        for (const StoryboardReferenceCard &card : projects->storyboardReferenceBoard().cards) {
            if (card.id == id)
                return card.title;
        }
        return std::nullopt;
    }

    StoryboardProjects *projects = nullptr;
    StoryboardCastEditing *editing = nullptr;
};

void renameTo(StoryboardReferenceThumb *thumb, const QString &text)
{
    QTest::mouseClick(thumb->titleLabel(), Qt::LeftButton);
    ASSERT_TRUE(thumb->editing());
    thumb->titleField()->setText(text);
    QTest::keyClick(thumb->titleField(), Qt::Key_Return);
}

} // namespace

TEST(StoryboardCastPanelProgramService, ShowsTheFilmsCastAndRenamesAndRemovesBoardReferencesThroughTheProgram)
{
    CastOnStandIn stand;
    ASSERT_EQ(stand.projects->selectedStoryboardID(), QStringLiteral("f1"));
    ASSERT_EQ(stand.projects->storyboardCharacters().size(), 3u);
    ASSERT_EQ(stand.projects->storyboardReferenceBoard().cards.size(), 2u);
    const AppEnvironment &environment = stand.program->model()->environment();

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new StoryboardCastPanel(castPanelDefaults(environment));
    layout->addWidget(panel);
    panel->setModel(stand.castModel());
    window.resize(1100, 700);
    window.show();

    EXPECT_TRUE(panel->narratorCard()->isVisible());
    EXPECT_EQ(panel->headerTitle()->text(), QStringLiteral("Characters (3)"));
    ASSERT_EQ(panel->characterCards().size(), 3);
    EXPECT_EQ(panel->characterCard(QStringLiteral("ch-ada"))->state(), CastCardState::picture);
    EXPECT_EQ(panel->characterCard(QStringLiteral("ch-bo"))->state(), CastCardState::drawing);
    EXPECT_EQ(panel->characterCard(QStringLiteral("ch-cy"))->state(), CastCardState::noPicture);
    EXPECT_EQ(panel->referencesTitle()->text(), QStringLiteral("REFERENCES (2)"));

    // An unchanged title sends nothing; a new one is sent once and shows in the same thumbnail after the reload.
    StoryboardReferenceThumb *logo = panel->thumb(QStringLiteral("ref-logo"));
    ASSERT_NE(logo, nullptr);
    renameTo(logo, QStringLiteral(" Logo "));
    renameTo(logo, QStringLiteral("Brand "));
    ASSERT_TRUE(waitUntil([&] { return !logo->working(); }, std::chrono::seconds(20)));
    EXPECT_EQ(stand.service.toolCalls(QLatin1String("update_board_reference")), 1);
    const auto updates = stand.service.toolArguments(QLatin1String("update_board_reference"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.front()[QStringLiteral("label")], QStringLiteral("Brand"));
    EXPECT_EQ(updates.front()[QStringLiteral("asset_type")], QStringLiteral("place"));
    ASSERT_TRUE(waitUntil([&] { return stand.boardTitle(QStringLiteral("ref-logo")) == QStringLiteral("Brand"); },
        std::chrono::seconds(20)));
    panel->setModel(stand.castModel());
    EXPECT_EQ(panel->thumb(QStringLiteral("ref-logo")), logo);
    EXPECT_EQ(logo->titleLabel()->text(), QStringLiteral("Brand"));

    // The untitled card: the question names "this reference"; Cancel sends nothing, Remove sends one removal.
    StoryboardReferenceThumb *quay = panel->thumb(QStringLiteral("ref-quay"));
    ASSERT_NE(quay, nullptr);
    quay->setHovered(true);
    ASSERT_TRUE(quay->removeButton()->isVisible());
    quay->removeButton()->click();
    ASSERT_NE(quay->removeQuestion(), nullptr);
    EXPECT_EQ(quay->removeQuestion()->text(), QStringLiteral("Remove this reference from the board?"));
    quay->removeQuestion()->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(stand.service.toolCalls(QLatin1String("remove_board_reference")), 0);
    quay->removeButton()->click();
    ASSERT_NE(quay->removeQuestion(), nullptr);
    for (QAbstractButton *button : quay->removeQuestion()->buttons()) {
        if (button->text() == QStringLiteral("Remove")) {
            button->click();
            break;
        }
    }
    ASSERT_TRUE(waitUntil([&] { return !stand.boardTitle(QStringLiteral("ref-quay")); }, std::chrono::seconds(20)));
    EXPECT_EQ(stand.service.toolCalls(QLatin1String("remove_board_reference")), 1);
    panel->setModel(stand.castModel());
    EXPECT_EQ(panel->thumb(QStringLiteral("ref-quay")), nullptr);
    EXPECT_EQ(panel->thumbs().size(), 1);

    // The open flag lives in the program's user defaults.
    panel->toggle();
    EXPECT_FALSE(castPanelOpen(castPanelDefaults(environment).get()));
    StoryboardCastPanel second(castPanelDefaults(environment));
    EXPECT_FALSE(second.isOpen());
}
