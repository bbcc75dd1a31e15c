// The tool run sheet offscreen over fake service calls: the values seeded once per run model, the shape each
// control writes, the media field's chooser and upload (only the address kept, other files and failed uploads
// named, the old value kept), the consent box in front of Run, and the text result's Copy, .txt and .srt.
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/tools/runs/ToolFormValues.h"
#include "Tessary/tools/runs/PreviewChoiceList.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"
#include "tests/tools/runs/ToolRunsTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Quotes at 12 credits; a run answers with `outcome`.
struct SheetCalls final : ToolRunCalls {
    // The parameters are stored before the answer, so quoted.back() is the set priced last and an
    // empty quoted shows that no price was asked for. The tool's kind, its id and the token are
    // ignored.
    QCoro::Task<ToolQuote> quote(CatalogEntryKind, QString, JSONValue::Object params, CancellationToken) override
    {
        quoted.push_back(params);
        co_return ToolQuote{12, QStringLiteral("op-1"), false};
    }
    // Keeps the whole request, so a test can check its params and rightsConfirmed. The outcome is
    // read when the run is asked for, so a test that wants another answer sets it before pressing
    // Run.
    QCoro::Task<ToolOutcome> run(ToolRunRequest request, CancellationToken) override
    {
        runs.push_back(request);
        co_return outcome;
    }
    // Gives the same outcome as run, so a run ends the same way whether or not it is polled.
    QCoro::Task<ToolOutcome> poll(QString, QString, CancellationToken) override { co_return outcome; }

    ToolOutcome outcome = ToolOutcome::ready(QUrl(QStringLiteral("https://cdn.example.com/out.png")), QStringLiteral("image"));
    std::vector<JSONValue::Object> quoted;
    std::vector<ToolRunRequest> runs;
};

// Builds a tool from a JSON list through catalogTools, so the tests get their fields from the same
// parsing as the app. Only the first tool is returned, as a copy because the list is local. JSON
// that yields no tool throws, which ends the test with a clear message instead of reading front()
// of an empty list.
CatalogTool toolOf(const char *json)
{
    const std::vector<CatalogTool> tools = catalogTools(JSONValue::parse(QByteArray(json)));
    if (tools.empty())
        throw std::runtime_error("no tool");
    return tools.front();
}

// Only the caption is required, and only mood and steps have defaults. A test that prefills the
// caption therefore starts with Run available, and clearing the caption is enough to hold it back.
const char kFormTool[] = R"([{"id":"form_probe","title":"Probe","summary":"Every kind of field","icon":"wand.and.stars",
  "price":{"kind":"fixed","credits":12},"schema":{"type":"object","required":["caption"],"properties":{
    "caption":{"type":"string","title":"Caption"},
    "story":{"type":"string","maxLength":2000,"title":"Story"},
    "mood":{"type":"string","enum":["calm","bright","dark"],"default":"calm","title":"Mood"},
    "steps":{"type":"integer","minimum":1,"maximum":10,"default":4,"title":"Steps"},
    "tags":{"type":"array","items":{"type":"string","enum":["a","b","c"]},"title":"Tags"},
    "loud":{"type":"boolean","description":"Louder","title":"Loud"},
    "picture":{"type":"string","format":"uri","x-media":"image","title":"Picture"}}}}])";

// Holds all that a sheet needs and keeps it alive around the sheet. Tests act through the sheet's
// controls and then check the run model's values and what the fake calls, the chooser and the
// upload recorded.
struct SheetFixture {
    // The first sheet opens here, so a service flag that open() reads, such as voicePickers, is
    // still false for it. A test that needs the flag sets it and calls open() again.
    explicit SheetFixture(const CatalogTool &tool, JSONValue::Object prefill = {})
        : model(models.makeModel())
        , calls(std::make_shared<SheetCalls>())
        , sleeper(std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Automatic))
        , chooser(std::make_shared<ScriptedFileChooser>())
        , runModel(std::make_unique<ToolRunModel>(ToolRunSource::tool(tool), calls, sleeper))
    {
        open(std::move(prefill));
    }

    // Opens a new sheet over the current runModel. Values live in the run model and not in the
    // sheet, so reopening over the same one keeps them, while replacing runModel first starts
    // afresh. The services are built anew on each call.
    void open(JSONValue::Object prefill = {})
    {
        // Destroys the old sheet before the new one is built. The assignment further down would
        // otherwise construct the second sheet while the first still existed over the same run
        // model.
        sheet.reset();
        ToolRunSheet::Services services;
        if (voicePickers) {
            // Stands in for the voice library. It shows the provider's name as its text, keeps the
            // sheet's callback so that a test can choose a voice by calling pickerChoose, and
            // returns the widget with a function through which the sheet passes later changes.
            services.voicePicker = [this](QString provider, std::optional<QString>, std::function<void(QString)> chosen,
                                       QWidget *parent) -> ToolRunSheet::Services::VoicePicker {
                // The parent owns the line edit, so the raw pointer captured below is valid only
                // as long as that parent keeps it.
                auto *picker = new QLineEdit(parent);
                picker->setText(provider);
                pickerChoose = std::move(chosen);
                // The sheet calls this with the provider to show and the voice selected. The first
                // lands in the widget's text and the second in pickerSelection, where the tests
                // read them.
                return {picker, [this, picker](const QString &shownProvider, const QString &selection) {
                            picker->setText(shownProvider);
                            pickerSelection = selection;
                        }};
            };
        }
        // The chooser is shared with the fixture, so a test can script its answers after the sheet
        // is open.
        services.fileChooser = chooser;
        services.downloadsFolder = files.path();
        services.upload = [this](QString path, QString kind) -> QCoro::Task<QUrl> {
            uploads.emplace_back(path, kind);
            if (failUploads)
                throw std::runtime_error("the upload was refused");
            co_return QUrl(QStringLiteral("https://cdn.example.com/up/") + QFileInfo(path).fileName());
        };
        sheet = std::make_unique<ToolRunSheet>(*model, *runModel, services, ToolRunSheet::Options{false, std::move(prefill)});
        // A child widget reports isVisible() only while its window is shown, so the visibility
        // checks in the tests depend on this call.
        sheet->show();
        settle();
    }
    // Lets queued work reach the sheet before a test looks at it. Handling one event can post
    // another, hence several passes. The number is fixed and nothing is waited for, so tests use
    // waitUntil where a result may take longer.
    void settle()
    {
        for (int turn = 0; turn < 8; ++turn)
            QCoreApplication::processEvents();
    }
    // Finds a control inside one field's row, by object name when one is given and otherwise the
    // first child of that type. It returns null both when the field has no row, as for a field
    // hidden by a choice, and when the row has no such child.
    template <typename Widget>
    Widget *in(const char *field, const char *name = nullptr) const
    {
        QWidget *row = sheet->fieldRow(QString::fromLatin1(field));
        if (!row)
            return nullptr;
        return name ? row->findChild<Widget *>(QString::fromLatin1(name)) : row->findChild<Widget *>();
    }
    // Reads the run model and not the control, so it shows what would be sent. A missing key gives
    // nullopt, which keeps a field without a value apart from one that holds an empty or false
    // value.
    [[nodiscard]] std::optional<JSONValue> value(const char *name) const
    {
        const auto found = runModel->values().find(QString::fromLatin1(name));
        return found == runModel->values().end() ? std::nullopt : std::optional(found->second);
    }

    // The order of these members matters: they are built from top to bottom, and the constructor
    // uses models for model, clock for sleeper, and calls and sleeper for runModel.
    ModelFixture models;
    std::unique_ptr<AppModel> model;
    TestClock clock;
    std::shared_ptr<SheetCalls> calls;
    std::shared_ptr<TestSleeper> sleeper;
    std::shared_ptr<ScriptedFileChooser> chooser;
    std::unique_ptr<ToolRunModel> runModel;
    // Serves both as the place for the test's own files and as the sheet's downloads folder. It is
    // removed with the fixture.
    QTemporaryDir files;
    // Path and kind of each upload tried, in order.
    std::vector<std::pair<QString, QString>> uploads;
    // Read at each upload, so setting it affects a sheet that is already open.
    bool failUploads = false;
    // Read only in open(), so setting it has no effect on the sheet already shown.
    bool voicePickers = false;
    // Empty until a sheet has asked for a voice picker. Calling it before then throws
    // std::bad_function_call.
    std::function<void(QString)> pickerChoose;
    QString pickerSelection;
    // Declared last so that it is destroyed first, while the models, the calls and the files it
    // was given still exist.
    std::unique_ptr<ToolRunSheet> sheet;
};

} // namespace

TEST(ToolRunSheet, SeedsOnceAndEachControlWritesItsShape)
{
    // The schema has no field called stray, so its value must be dropped when the prefill is taken
    // over. The caption is the one required field, so with it prefilled Run is available at once.
    SheetFixture fixture(toolOf(kFormTool), {{"caption", JSONValue("Harbour")}, {"stray", JSONValue(1)}});
    EXPECT_EQ(fixture.value("caption"), JSONValue("Harbour")) << "the prefill";
    EXPECT_EQ(fixture.value("mood"), JSONValue("calm")) << "a default";
    EXPECT_FALSE(fixture.value("stray"));
    EXPECT_EQ(fixture.sheet->runButton()->text(), QStringLiteral("Run · 12 cr"));
    EXPECT_TRUE(fixture.sheet->runButton()->isEnabled());

    // The caption typed over and cleared: a string as typed, then no value (so Run waits for it).
    auto *caption = fixture.in<QLineEdit>("caption");
    ASSERT_NE(caption, nullptr);
    caption->selectAll();
    // The typed text replaces the selected Harbour. The space at its end shows that the value is
    // stored untrimmed.
    QTest::keyClicks(caption, QStringLiteral("Quay "));
    EXPECT_EQ(fixture.value("caption"), JSONValue("Quay "));
    caption->selectAll();
    QTest::keyClick(caption, Qt::Key_Backspace);
    fixture.settle();
    EXPECT_FALSE(fixture.value("caption"));
    EXPECT_EQ(fixture.sheet->statusLabel()->text(), QStringLiteral("Caption is needed"));
    EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
    // A caption is put back so that the values compared after reopening include a typed one.
    QTest::keyClicks(caption, QStringLiteral("Quay"));

    // Three choices: a segmented row writing the option's value.
    auto *bright = fixture.in<QToolButton>("mood", "ToolRunSheet.segment.bright");
    ASSERT_NE(bright, nullptr);
    bright->click();
    EXPECT_EQ(fixture.value("mood"), JSONValue("bright"));
    // An integer slider from 1 to 10 writes whole numbers.
    auto *steps = fixture.in<QSlider>("steps");
    ASSERT_NE(steps, nullptr);
    // The slider counts steps from the field's minimum, not the value itself. For 1 to 10 its
    // positions are 0 to 9, so position 6 below stands for 1 + 6 = 7.
    EXPECT_EQ(steps->maximum(), 9);
    steps->setValue(6);
    EXPECT_EQ(fixture.value("steps"), JSONValue(7));
    // Chips keep option order; none chosen removes the value.
    fixture.in<QToolButton>("tags", "ToolRunSheet.chip.c")->click();
    // Pressed after c, yet a comes first in the stored array, so the order is that of the schema
    // and not of the clicks.
    fixture.in<QToolButton>("tags", "ToolRunSheet.chip.a")->click();
    EXPECT_EQ(fixture.value("tags"), JSONValue(JSONValue::Array{JSONValue("a"), JSONValue("c")}));
    fixture.in<QToolButton>("tags", "ToolRunSheet.chip.a")->click();
    fixture.in<QToolButton>("tags", "ToolRunSheet.chip.c")->click();
    EXPECT_FALSE(fixture.value("tags"));
    // A toggle is labelled with its help and stores a bool.
    auto *loud = fixture.in<QCheckBox>("loud");
    ASSERT_NE(loud, nullptr);
    EXPECT_EQ(loud->text(), QStringLiteral("Louder"));
    loud->click();
    EXPECT_EQ(fixture.value("loud"), JSONValue(true));

    // The sheet opened again over the same run keeps every value; a new run starts from the defaults.
    const ToolFormValues edited = fixture.runModel->values();
    // Had the values been seeded a second time, the caption would now be Ignored instead of the
    // typed Quay.
    fixture.open({{"caption", JSONValue("Ignored")}});
    EXPECT_EQ(fixture.runModel->values(), edited);
    fixture.runModel = std::make_unique<ToolRunModel>(fixture.runModel->source(), fixture.calls, fixture.sleeper);
    fixture.open();
    // The run before had bright here, so calm can only come from the new run's own seeding.
    EXPECT_EQ(fixture.value("mood"), JSONValue("calm"));
    EXPECT_FALSE(fixture.value("caption"));
}

TEST(ToolRunSheet, AMediaFieldUploadsThePictureAndKeepsOnlyItsAddress)
{
    SheetFixture fixture(toolOf(kFormTool), {{"caption", JSONValue("Harbour")}});
    // A picture by its contents, and a text, once under a picture's name: the contents decide.
    const QString png = fixture.files.filePath(QStringLiteral("harbour.png"));
    // Saving through QImage writes a real PNG, which the check of the contents needs in order to
    // accept it.
    ASSERT_TRUE(QImage(8, 6, QImage::Format_RGB32).save(png));
    const QString note = fixture.files.filePath(QStringLiteral("notes.txt"));
    const QString named = fixture.files.filePath(QStringLiteral("photo.png"));
    for (const QString &path : {note, named}) {
        // The file object ends with each pass of the loop, which flushes and closes the file
        // before the sheet reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // One answer for each chooseMedia call below, in order: two files that are refused, one that
    // is uploaded, and the same picture again for the upload that fails.
    fixture.chooser->answers = {note, named, png, png};

    // A text file is no picture, whatever its name: named with why, nothing uploaded, nothing stored.
    for (const char *sentence : {"notes.txt is not a picture.", "photo.png is not a picture."}) {
        run(fixture.sheet->chooseMedia(QStringLiteral("picture")));
        // The chooser was asked for picture types and still handed back a text, so the filter
        // alone does not decide and the file is checked after it is chosen.
        EXPECT_EQ(fixture.chooser->requests.back().fileTypes, toolMediaFileTypes(QStringLiteral("image")));
        EXPECT_TRUE(fixture.uploads.empty());
        EXPECT_EQ(fixture.sheet->uploadFailure(QStringLiteral("picture")), QString::fromUtf8(sentence));
        EXPECT_FALSE(fixture.value("picture"));
    }

    run(fixture.sheet->chooseMedia(QStringLiteral("picture")));
    ASSERT_EQ(fixture.uploads.size(), 1u);
    // The second part is the field's x-media kind, passed on to the upload with the path.
    EXPECT_EQ(fixture.uploads.front(), std::pair(png, QStringLiteral("image")));
    EXPECT_EQ(fixture.value("picture"), JSONValue("https://cdn.example.com/up/harbour.png")) << "only the address";
    // The refusal of photo.png was still recorded before this upload, so a success clears the
    // field's earlier failure.
    EXPECT_FALSE(fixture.sheet->uploadFailure(QStringLiteral("picture")));
    fixture.settle();
    EXPECT_EQ(fixture.in<QLabel>("picture", "ToolRunSheet.media.files")->text(), QStringLiteral("harbour.png"));

    // A failed upload is shown on the field and the picture before stays.
    fixture.failUploads = true;
    // The same picture was accepted a moment ago, so this failure comes from the upload and not
    // from the check of the file.
    run(fixture.sheet->chooseMedia(QStringLiteral("picture")));
    EXPECT_EQ(fixture.value("picture"), JSONValue("https://cdn.example.com/up/harbour.png"));
    ASSERT_TRUE(fixture.sheet->uploadFailure(QStringLiteral("picture")));
    fixture.settle();
    EXPECT_TRUE(fixture.in<QLabel>("picture", "ToolRunSheet.media.failure")->isVisible());
    saveUiScreenshot(*fixture.sheet, QStringLiteral("toolRunSheet-pictureField"));
}

TEST(ToolRunSheet, AFileTheChoiceHidesIsSaidUnderTheChoiceAndComesBackWithIt)
{
    // The picture's row exists only while mode is studio. The prefill overrides the default of
    // fast, so the field is there to receive a file from the start.
    SheetFixture fixture(toolOf(R"([{"id":"styler","title":"Styler","price":{"kind":"fixed","credits":12},
      "schema":{"type":"object","required":["caption"],"x-order":["mode","caption"],"properties":{
        "mode":{"type":"string","enum":["fast","studio"],"default":"fast","title":"Mode"},
        "caption":{"type":"string","title":"Caption"},
        "picture":{"type":"string","format":"uri","x-media":"image","title":"Picture","x-show-when":{"mode":"studio"}}}}}])"),
        {{"caption", JSONValue("Harbour")}, {"mode", JSONValue("studio")}});
    const QString png = fixture.files.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(QImage(8, 6, QImage::Format_RGB32).save(png));
    fixture.chooser->answers = {png};
    run(fixture.sheet->chooseMedia(QStringLiteral("picture")));
    fixture.settle();
    // The notice belongs to the row of the field that makes the choice, because the picture's own
    // row is gone once the choice hides it. The label exists before it is needed and is merely
    // hidden.
    auto *unsent = fixture.in<QLabel>("mode", "ToolRunSheet.unsent");
    ASSERT_NE(unsent, nullptr);
    EXPECT_FALSE(unsent->isVisible());

    fixture.in<QToolButton>("mode", "ToolRunSheet.segment.fast")->click();
    fixture.settle();
    EXPECT_EQ(fixture.sheet->fieldRow(QStringLiteral("picture")), nullptr);
    unsent = fixture.in<QLabel>("mode", "ToolRunSheet.unsent");
    EXPECT_TRUE(unsent->isVisible());
    EXPECT_EQ(unsent->text().toStdString(), "photo.png is not sent with this choice");
    EXPECT_EQ(fixture.sheet->statusLabel()->text(), unsent->text()) << "beside the price too";
    ASSERT_FALSE(fixture.calls->quoted.empty());
    // The sheet asks for a new price after the choice, so the last quote is the one for fast. It
    // must leave the picture out, or the price would cover a file that is not sent.
    EXPECT_EQ(fixture.calls->quoted.back().count(QStringLiteral("picture")), 0u) << "priced without it";
    saveUiScreenshot(*fixture.sheet, QStringLiteral("toolRunSheet-fileHiddenByAChoice"));

    fixture.in<QToolButton>("mode", "ToolRunSheet.segment.studio")->click();
    fixture.settle();
    EXPECT_FALSE(fixture.in<QLabel>("mode", "ToolRunSheet.unsent")->isVisible());
    EXPECT_FALSE(fixture.sheet->statusLabel()->isVisible());
    EXPECT_EQ(fixture.in<QLabel>("picture", "ToolRunSheet.media.files")->text(), QStringLiteral("photo.png"));
    // The last quote is now the one for studio. It carries the address from the first upload, so
    // the sheet must keep that address while the field is hidden.
    const auto sent = fixture.calls->quoted.back().find(QStringLiteral("picture"));
    ASSERT_NE(sent, fixture.calls->quoted.back().end());
    EXPECT_EQ(sent->second, JSONValue("https://cdn.example.com/up/photo.png"));
    EXPECT_EQ(fixture.uploads.size(), 1u) << "chosen back, the file uploaded before goes; nothing is uploaded again";
}

TEST(ToolRunSheet, ADroppedFileIsTakenOnlyWhenItIsOfTheFieldsKind)
{
    SheetFixture fixture(toolOf(kFormTool), {{"caption", JSONValue("Harbour")}});
    // A picture by its contents, and a text, once under a picture's name: the contents decide.
    const QString png = fixture.files.filePath(QStringLiteral("harbour.png"));
    ASSERT_TRUE(QImage(8, 6, QImage::Format_RGB32).save(png));
    const QString note = fixture.files.filePath(QStringLiteral("notes.txt"));
    const QString named = fixture.files.filePath(QStringLiteral("photo.png"));
    for (const QString &path : {note, named}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    auto *target = fixture.in<QWidget>("picture", "ToolRunSheet.media");
    ASSERT_NE(target, nullptr);
    // The drops below call dropMedia directly and send no drag events, so this is the check that
    // the widget itself takes drops.
    ASSERT_TRUE(target->acceptDrops());
    // Hands the addresses to the field and lets the sheet catch up, so the checks after each drop
    // see its result.
    const auto drop = [&](const QList<QUrl> &urls) {
        run(fixture.sheet->dropMedia(QStringLiteral("picture"), urls));
        fixture.settle();
    };

    drop({QUrl::fromLocalFile(note)});
    EXPECT_TRUE(fixture.uploads.empty());
    ASSERT_TRUE(fixture.sheet->uploadFailure(QStringLiteral("picture")));
    EXPECT_TRUE(fixture.sheet->uploadFailure(QStringLiteral("picture"))->contains(QStringLiteral("notes.txt")));

    // Only the first of several files; only its address is kept.
    drop({QUrl::fromLocalFile(png), QUrl::fromLocalFile(note)});
    ASSERT_TRUE(waitUntil([&] { return fixture.value("picture").has_value(); }, std::chrono::seconds(5)));
    ASSERT_EQ(fixture.uploads.size(), 1u);
    EXPECT_EQ(fixture.uploads.front().first, png);
    EXPECT_EQ(fixture.value("picture"), JSONValue("https://cdn.example.com/up/harbour.png"));
    // This also shows that the second file was passed over: notes.txt was refused when dropped
    // alone and would have left a failure here. The failure from that first drop is cleared too.
    EXPECT_FALSE(fixture.sheet->uploadFailure(QStringLiteral("picture")));

    // An address of the web is not a file of this computer.
    drop({QUrl(QStringLiteral("https://example.com/cat.png"))});
    // The count is still that of the picture before, so the web address was refused without an
    // upload.
    EXPECT_EQ(fixture.uploads.size(), 1u);
    EXPECT_TRUE(fixture.sheet->uploadFailure(QStringLiteral("picture")));
}

TEST(ToolRunSheet, AVoiceFieldPicksFromTheLibraryOfTheChosenProvider)
{
    // The voice is shown for both providers, so the changes to it below come from the provider
    // chosen and not from the field being hidden.
    const CatalogTool tool = toolOf(R"([{"id":"speak","title":"Speak","summary":"","icon":"waveform","price":{"kind":"free"},
      "schema":{"type":"object","properties":{
        "provider":{"type":"string","enum":["elevenlabs","minimax"],"default":"minimax","title":"Provider"},
        "voice":{"type":"string","x-options-from":"list_voices","x-show-when":{"provider":["elevenlabs","minimax"]},"title":"Voice"}}}}])");
    SheetFixture fixture(tool);
    // The fixture's constructor has already opened a sheet without a voice picker. It is closed
    // and the run model replaced, so that the flag takes effect in a sheet over a run that has not
    // been seeded yet.
    fixture.sheet.reset();
    fixture.voicePickers = true;
    fixture.runModel = std::make_unique<ToolRunModel>(ToolRunSource::tool(tool), fixture.calls, fixture.sleeper);
    fixture.open();
    // The fixture gives its line edit no object name, so finding it by this one shows that the
    // sheet named the widget it was handed.
    auto *picker = fixture.in<QLineEdit>("voice", "ToolRunSheet.voice");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), QStringLiteral("minimax")) << "the provider's default chooses the library";
    fixture.pickerChoose(QStringLiteral("voice-7"));
    EXPECT_EQ(fixture.value("voice"), JSONValue("voice-7"));
    // The choice comes back to the picker through the update function, so the sheet and the picker
    // agree on what is selected.
    EXPECT_EQ(fixture.pickerSelection, QStringLiteral("voice-7"));

    // Another provider: its library, and the voice of the other one goes.
    auto *elevenlabs = fixture.in<QWidget>("provider", "ToolRunSheet.segment.elevenlabs");
    ASSERT_NE(elevenlabs, nullptr);
    // The segment was looked up as a plain widget, so this cast relies on it being a button, as
    // the segments found as QToolButton in the other tests are.
    static_cast<QAbstractButton *>(elevenlabs)->click();
    fixture.settle();
    EXPECT_EQ(fixture.value("provider"), JSONValue("elevenlabs"));
    EXPECT_FALSE(fixture.value("voice"));
    // This is the pointer found before the change of provider, so the picker is updated in place
    // and not built again.
    EXPECT_EQ(picker->text(), QStringLiteral("elevenlabs"));
    EXPECT_EQ(fixture.pickerSelection, QString());
    fixture.pickerChoose(QString());
    EXPECT_FALSE(fixture.value("voice")) << "no voice chosen, no value";
}

TEST(ToolRunSheet, OptionsWithSamplesArePickedFromAListThatPlaysThem)
{
    // The two samples differ in scheme: warm has an https address and crisp an http one. That
    // gives one option that can play and one that cannot.
    const CatalogTool tool = toolOf(R"([{"id":"narrate","title":"Narrate","summary":"","icon":"waveform","price":{"kind":"free"},
      "schema":{"type":"object","properties":{"tone":{"type":"string","enum":["warm","crisp"],"title":"Tone",
        "x-enum-previews":{"warm":"https://cdn.example.com/warm.mp3","crisp":"http://cdn.example.com/crisp.mp3"}}}}}])");
    SheetFixture fixture(tool);
    auto *list = fixture.in<PreviewChoiceList>("tone");
    ASSERT_NE(list, nullptr) << "one option with a sample is enough";
    // An option without a playable sample can still be chosen; the sample only decides whether it
    // can be heard.
    list->chooseButton(QStringLiteral("crisp"))->click();
    EXPECT_EQ(fixture.value("tone"), JSONValue("crisp"));
    EXPECT_EQ(list->selection(), QStringLiteral("crisp"));

    // Only the https sample is kept, so only that option plays; a second press stops it, its end resets it.
    PreviewChoiceList direct(fixture.runModel->fields().front().options, [](QObject *owner) -> PlayerEngine * {
        // The owner becomes the engine's parent. That ties its life to the owner and lets
        // findChild below reach it through the list.
        return new FakePlayerEngine(owner);
    });
    direct.togglePreview(QStringLiteral("crisp"));
    EXPECT_FALSE(direct.playing());
    direct.togglePreview(QStringLiteral("warm"));
    EXPECT_EQ(direct.playing(), QStringLiteral("warm"));
    auto *engine = direct.findChild<FakePlayerEngine *>();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->calls.back(), QStringLiteral("play"));
    direct.togglePreview(QStringLiteral("warm"));
    EXPECT_FALSE(direct.playing());
    direct.togglePreview(QStringLiteral("warm"));
    // The fake plays no sound, so the end of the sample is signalled by hand. The press before it
    // started warm again, so there is a playing state to reset.
    emit engine->ended();
    EXPECT_FALSE(direct.playing());
}

// A service tool's text is checked with the whole arguments as the person types it: a value its schema does not take
// (a pattern, the text's limit) is said under the field and on the status line, Run stays grey, and nothing is priced
// or run; a paste is held to twice the limit and says so. A value that fits is priced and run as typed.
TEST(ToolRunSheet, AValueTheSchemaDoesNotTakeIsSaidAndNeitherPricedNorRun)
{
    // The prompt has no maxLength, so the limit of 10,000 characters met further down is the app's
    // own and not the schema's.
    SheetFixture fixture(toolOf(R"([{"id":"caption_probe","title":"Caption probe","price":{"kind":"fixed","credits":12},
        "schema":{"type":"object","required":["caption"],"properties":{
            "caption":{"type":"string","pattern":"^[a-z]+$","title":"Caption"},
            "prompt":{"type":"string","title":"Prompt"}}}}])"));
    auto *caption = fixture.in<QLineEdit>("caption");
    ASSERT_NE(caption, nullptr);
    QLabel *note = fixture.in<QLabel>("caption", "ToolRunSheet.note");
    ASSERT_NE(note, nullptr);
    caption->setFocus();
    QTest::keyClicks(caption, QStringLiteral("ABC"));
    fixture.settle();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Must match the pattern ^[a-z]+$."));
    // The same reason appears in two forms: a sentence of its own under the field, and here after
    // the field's title with a small first letter.
    EXPECT_EQ(fixture.sheet->statusLabel()->text(), QStringLiteral("Caption: must match the pattern ^[a-z]+$."));
    // The button names a price only once there is a quote, so its bare text fits the empty quoted
    // checked below.
    EXPECT_EQ(fixture.sheet->runButton()->text(), QStringLiteral("Run"));
    EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
    QTest::mouseClick(fixture.sheet->runButton(), Qt::LeftButton);
    fixture.settle();
    // Nothing has been priced since the sheet opened: the required caption was missing at first
    // and does not match the pattern now.
    EXPECT_TRUE(fixture.calls->quoted.empty());
    EXPECT_TRUE(fixture.calls->runs.empty());

    // A megabyte pasted into the prompt: 20,000 characters kept, the cut said before the limit, nothing priced.
    caption->selectAll();
    // This caption matches the pattern, so from here on only the prompt can hold back the price
    // and the run.
    QTest::keyClicks(caption, QStringLiteral("harbour"));
    auto *prompt = fixture.in<QLineEdit>("prompt");
    ASSERT_NE(prompt, nullptr);
    QApplication::clipboard()->setText(QString(1'048'576, u'x'));
    prompt->setFocus();
    QTest::keySequence(prompt, QKeySequence::Paste);
    fixture.settle();
    // Twice the limit of 10,000. The text kept is still too long, so the field goes on refusing it
    // after the cut.
    EXPECT_EQ(prompt->text().size(), 20'000);
    EXPECT_EQ(fixture.in<QLabel>("prompt", "ToolRunSheet.note")->text(),
        QStringLiteral("Only the first 20,000 of 1,048,576 characters were pasted. Must be at most 10,000 characters long, the longest text Tessary sends."));
    EXPECT_EQ(fixture.in<QLabel>("prompt", "ToolRunSheet.count")->text(), QStringLiteral("20,000 / 10,000"));
    EXPECT_EQ(fixture.sheet->statusLabel()->text(), QStringLiteral("Prompt: must be at most 10,000 characters long, the longest text Tessary sends."));
    EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
    saveUiScreenshot(*fixture.sheet, QStringLiteral("toolRunSheet-pasteCut"));
    EXPECT_TRUE(fixture.calls->quoted.empty());

    // Cut to the limit: priced and run as typed.
    prompt->setSelection(8, 20'000);
    // The selection starts after the first 8 characters and ends with the text, so it covers the
    // other 19,992. Deleting it leaves eight x, the prompt expected in the request below.
    QTest::keyClick(prompt, Qt::Key_Delete);
    fixture.settle();
    EXPECT_FALSE(fixture.in<QLabel>("prompt", "ToolRunSheet.note")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return fixture.sheet->runButton()->isEnabled(); }, std::chrono::seconds(5)));
    // The first and only quote of the test, so neither the typing nor the paste before it was
    // priced.
    ASSERT_EQ(fixture.calls->quoted.size(), 1u);
    EXPECT_EQ(fixture.sheet->runButton()->text(), QStringLiteral("Run · 12 cr"));
    QTest::mouseClick(fixture.sheet->runButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !fixture.calls->runs.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(fixture.calls->runs.front().params,
        (JSONValue::Object{{QStringLiteral("caption"), JSONValue("harbour")}, {QStringLiteral("prompt"), JSONValue("xxxxxxxx")}}));
}

TEST(ToolRunSheet, AFaceToolRunsOnlyWithConsent)
{
    // Both media addresses are prefilled, so the consent box is all that keeps Run from being
    // pressed.
    SheetFixture fixture(catalogueTool("lip_sync"),
        {{"video_url", JSONValue("https://cdn.example.com/a.mp4")}, {"audio_url", JSONValue("https://cdn.example.com/a.mp3")}});
    EXPECT_EQ(fixture.value("provider"), JSONValue("sync")) << "the lip sync preset";
    ASSERT_NE(fixture.sheet->consentBox(), nullptr);
    // The price is already shown while Run is grey, so consent holds back the run and not the
    // quote.
    EXPECT_EQ(fixture.sheet->runButton()->text(), QStringLiteral("Run · 12 cr"));
    EXPECT_FALSE(fixture.sheet->runButton()->isEnabled());
    fixture.sheet->consentBox()->click();
    EXPECT_TRUE(fixture.sheet->runButton()->isEnabled());
    // Ticking the box only enables Run; it must not start a run by itself.
    EXPECT_TRUE(fixture.calls->runs.empty());
    fixture.sheet->runButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !fixture.calls->runs.empty(); }, std::chrono::seconds(5)));
    // The consent travels with the request and is not just a state of the button.
    EXPECT_TRUE(fixture.calls->runs.front().rightsConfirmed);
}

TEST(ToolRunSheet, ATextResultIsCopiedAndSavedAndAFailedSaveSaysWhy)
{
    SheetFixture fixture(catalogueTool("transcribe"), {{"media_url", JSONValue("https://cdn.example.com/talk.mp3")}});
    // Set before Run is pressed, because the fake hands out whatever outcome it holds when asked.
    // The empty second argument leaves the text without timed words.
    fixture.calls->outcome = ToolOutcome::textResult(QStringLiteral("Every evening the harbour waits."), {});
    fixture.sheet->runButton()->click();
    // The sheet has no copy button until a text result is shown, so its appearance marks the end
    // of the run.
    ASSERT_TRUE(waitUntil([&] { return fixture.sheet->copyButton() != nullptr; }, std::chrono::seconds(5)));
    EXPECT_FALSE(fixture.sheet->subtitleSaveButton()->isEnabled()) << "no timed words, no subtitles";
    EXPECT_TRUE(fixture.sheet->textSaveButton()->isEnabled());

    fixture.sheet->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Every evening the harbour waits."));
    fixture.settle();
    EXPECT_EQ(fixture.sheet->copyButton()->text(), QStringLiteral("Copied"));

    const QString saved = fixture.files.filePath(QStringLiteral("talk.txt"));
    fixture.chooser->answers = {saved};
    run(fixture.sheet->saveResult(QStringLiteral("txt")));
    // The suggested name and the name the chooser returned differ, and the file is read back from
    // the returned path, so the person's choice wins.
    EXPECT_EQ(fixture.chooser->requests.back().suggestedName, QStringLiteral("transcript.txt"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared exactly, so no line end or byte order mark may be added to the text.
    EXPECT_EQ(file.readAll(), QByteArray("Every evening the harbour waits."));

    // Into a place that cannot be written (below a file): the reason shows, the text stays.
    fixture.chooser->answers = {saved + QStringLiteral("/talk.txt")};
    // talk.txt was just saved as an ordinary file, so no file can be created beneath it and the
    // write has to fail.
    run(fixture.sheet->saveResult(QStringLiteral("txt")));
    fixture.settle();
    ASSERT_NE(fixture.sheet->failureLabel(), nullptr);
    EXPECT_TRUE(fixture.sheet->failureLabel()->text().startsWith(QStringLiteral("The file could not be saved")))
        << fixture.sheet->failureLabel()->text().toStdString();
    EXPECT_NE(fixture.sheet->copyButton(), nullptr);
}
