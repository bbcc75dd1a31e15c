// A catalogue tool's sheet in the program on the stand-in, where a choice hides a file field after a picture was
// chosen into it (the Scene styler's style picture shows only in the studio mode): the sheet says under the choice
// that the picture is not sent with it, the price asked and the confirmed call are those of what goes (the
// stand-in's log), and choosing back sends the picture uploaded before with the next run.
//
// The sheets that hide a field by another's choice: the catalogue's tool and effect sheets (ToolRunSheet, here and in
// its model's tests). Another service's tool sheet (ThirdPartyToolSheet) shows every field of the schema and sends
// every value given, and the generation router reads the choices a model shows only for its own settings.
#include "tests/app/service/HomeOnStandIn.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/runs/PreviewChoiceList.h"
#include "Tessary/tools/runs/ToolFormValues.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/UiScreenshot.h"

#include <QAbstractButton>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

ToolRunSheet *shownToolSheet(const RootView &root)
{
    for (SheetBinding *binding : root.sheets()) {
        if (auto *shown = binding->sheet() ? qobject_cast<ToolRunSheet *>(binding->sheet()->view()) : nullptr)
            return shown;
    }
    return nullptr;
}

// The arguments of the run_tool calls since `since` that were confirmed (a run, not a quote).
std::vector<QJsonObject> confirmedRunsSince(const QAService &service, qint64 since)
{
    std::vector<QJsonObject> runs;
    for (const auto &entry : service.log(since, QStringLiteral("/mcp"))) {
        const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
        const QJsonObject params = body.value(QStringLiteral("params")).toObject();
        if (body.value(QStringLiteral("method")).toString() != QLatin1String("tools/call")
            || params.value(QStringLiteral("name")).toString() != QLatin1String("run_tool"))
            continue;
        const QJsonObject arguments = params.value(QStringLiteral("arguments")).toObject();
        if (arguments.value(QStringLiteral("confirm")).toBool())
            runs.push_back(arguments);
    }
    return runs;
}

// The credits a Run button names ("Run · 4 cr"); none on a button without a price.
std::optional<double> priceOn(const QString &label)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^Run · (\\d+(?:\\.\\d+)?) cr$")).match(label);
    return match.hasMatch() ? std::optional(match.captured(1).toDouble()) : std::nullopt;
}

qint64 logMark(const QAService &service)
{
    const QList<QAServiceLogEntry> heard = service.log();
    return heard.isEmpty() ? 0 : heard.last().sequence;
}

} // namespace

TEST(HiddenToolFileProgramService, AFileAChoiceHidesIsNamedBeforeThePriceAndGoesOnlyWhileItsFieldShows)
{
    auto chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTimeChoosingFrom(chooser));
    (void)standIn.service.controlRequest("POST", QStringLiteral("/__catalogue"), R"({"runningPolls":0})");
    Program &program = *standIn.program;
    ASSERT_NE(startOnHome(program), nullptr);
    RootView &root = program.window().root();

    root.navigator().open(AppTool::tools);
    auto *view = qobject_cast<AllToolsView *>(root.detail());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !view->catalogueTiles().empty(); }, 20s));
    for (AllToolsTile *tile : view->catalogueTiles()) {
        if (tile->title() == u"Scene styler")
            tile->click();
    }
    ToolRunSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownToolSheet(root)) != nullptr; }));
    const auto inRow = [&](const char *field, const char *name) -> QWidget * {
        QWidget *row = sheet->fieldRow(QString::fromLatin1(field));
        return row ? row->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
    };
    const auto choose = [&](const char *mode) {
        auto *modes = sheet->fieldRow(QStringLiteral("mode"))->findChild<PreviewChoiceList *>();
        ASSERT_NE(modes, nullptr);
        modes->chooseButton(QString::fromLatin1(mode))->click();
    };
    const auto priced = [&] {
        return waitUntil([&] { return sheet->runButton()->isEnabled(); }, 20s);
    };
    const auto ran = [&] {
        return waitUntil([&] { return !sheet->runModel().running() && (sheet->runModel().result() || sheet->runModel().failure()); }, 40s)
            && !sheet->runModel().failure();
    };

    QWidget *promptRow = sheet->fieldRow(QStringLiteral("prompt"));
    ASSERT_NE(promptRow, nullptr);
    if (auto *lines = promptRow->findChild<QPlainTextEdit *>())
        lines->setPlainText(QStringLiteral("A storm over the harbour"));
    else if (auto *line = promptRow->findChild<QLineEdit *>())
        line->setText(QStringLiteral("A storm over the harbour"));
    else
        FAIL() << "no prompt field";
    choose("studio");

    QTemporaryDir files;
    const QString photo = files.filePath(QStringLiteral("photo.png"));
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(photo));
    chooser->answers = {photo};
    ASSERT_TRUE(waitUntil([&] { return inRow("style_image_url", "ToolRunSheet.media.choose") != nullptr; }));
    qobject_cast<QAbstractButton *>(inRow("style_image_url", "ToolRunSheet.media.choose"))->click();
    const auto stored = [&]() -> QString {
        const auto found = sheet->runModel().values().find(QStringLiteral("style_image_url"));
        return found == sheet->runModel().values().end() ? QString() : found->second.asString().value_or(QString());
    };
    ASSERT_TRUE(waitUntil([&] { return !stored().isEmpty(); }, 20s));
    const QString address = stored();
    const QString shownName = toolMediaName(address);
    EXPECT_EQ(shownName, QStringLiteral("photo.png")) << "the name the person gave";
    ASSERT_TRUE(priced()) << sheet->runButton()->text().toStdString();
    const std::optional<double> studioPrice = priceOn(sheet->runButton()->text());
    ASSERT_TRUE(studioPrice) << sheet->runButton()->text().toStdString();
    auto *unsent = qobject_cast<QLabel *>(inRow("mode", "ToolRunSheet.unsent"));
    ASSERT_NE(unsent, nullptr);
    EXPECT_FALSE(unsent->isVisibleTo(sheet));
    ASSERT_EQ(standIn.shown("/__uploads")["received"].toArray().size(), 1);

    // The fast mode hides the picture's field: said under the choice before the price, and not sent.
    choose("fast");
    ASSERT_TRUE(waitUntil([&] { return sheet->fieldRow(QStringLiteral("style_image_url")) == nullptr; }));
    unsent = qobject_cast<QLabel *>(inRow("mode", "ToolRunSheet.unsent"));
    ASSERT_NE(unsent, nullptr);
    // The rebuilt row shows on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return unsent->isVisibleTo(sheet); }));
    EXPECT_EQ(unsent->text(), shownName + QStringLiteral(" is not sent with this choice"));
    EXPECT_EQ(sheet->statusLabel()->text(), unsent->text()) << "beside the price too";
    EXPECT_TRUE(waitUntil([&] { return sheet->statusLabel()->isVisibleTo(sheet); }));
    saveUiScreenshot(*sheet->window(), QStringLiteral("toolRunSheet-fileHiddenByAChoice-program"));
    ASSERT_TRUE(priced()) << sheet->runButton()->text().toStdString();
    const std::optional<double> fastPrice = priceOn(sheet->runButton()->text());
    ASSERT_TRUE(fastPrice) << sheet->runButton()->text().toStdString();

    const double balance = standIn.shown("/__catalogue")["balance"].toDouble();
    qint64 mark = logMark(standIn.service);
    sheet->runButton()->click();
    ASSERT_TRUE(ran());
    std::vector<QJsonObject> runs = confirmedRunsSince(standIn.service, mark);
    ASSERT_EQ(runs.size(), 1u);
    QJsonObject params = runs[0].value(QStringLiteral("params")).toObject();
    EXPECT_FALSE(params.contains(QStringLiteral("style_image_url")));
    EXPECT_EQ(params.value(QStringLiteral("mode")).toString(), QStringLiteral("fast"));
    EXPECT_EQ(runs[0].value(QStringLiteral("expected_cost")).toDouble(), *fastPrice) << "the price asked is the price shown";
    QJsonObject charges = standIn.shown("/__catalogue")["charges"].toObject();
    EXPECT_EQ(charges.size(), 1);
    EXPECT_EQ(standIn.shown("/__catalogue")["balance"].toDouble(), balance - *fastPrice);

    // Chosen back, the picture uploaded before shows again and goes with the next run; nothing is uploaded again.
    choose("studio");
    ASSERT_TRUE(waitUntil([&] { return inRow("style_image_url", "ToolRunSheet.media.files") != nullptr; }));
    EXPECT_EQ(qobject_cast<QLabel *>(inRow("style_image_url", "ToolRunSheet.media.files"))->text(), shownName);
    EXPECT_FALSE(qobject_cast<QLabel *>(inRow("mode", "ToolRunSheet.unsent"))->isVisibleTo(sheet));
    ASSERT_TRUE(priced()) << sheet->runButton()->text().toStdString();
    EXPECT_EQ(priceOn(sheet->runButton()->text()), studioPrice);
    mark = logMark(standIn.service);
    sheet->runButton()->click();
    ASSERT_TRUE(ran());
    runs = confirmedRunsSince(standIn.service, mark);
    ASSERT_EQ(runs.size(), 1u);
    params = runs[0].value(QStringLiteral("params")).toObject();
    EXPECT_EQ(params.value(QStringLiteral("style_image_url")).toString(), address);
    EXPECT_EQ(params.value(QStringLiteral("mode")).toString(), QStringLiteral("studio"));
    EXPECT_EQ(runs[0].value(QStringLiteral("expected_cost")).toDouble(), *studioPrice);
    charges = standIn.shown("/__catalogue")["charges"].toObject();
    EXPECT_EQ(charges.size(), 2);
    EXPECT_EQ(standIn.shown("/__catalogue")["balance"].toDouble(), balance - *fastPrice - *studioPrice);
    EXPECT_EQ(standIn.shown("/__uploads")["received"].toArray().size(), 1);
}
