// The Create screen's rules: the price key, the Create button and a press, the engine list across providers, the
// setting controls, the music rows and the shot rules, over a fixture of tools.
#include "Tessary/create/screen/CreateRules.h"

#include "tests/generation/runs/RunsTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Hands settings, tool schemas and run states to the functions of CreateRules and compares the
// values they return. Most tests fill a plain inputs struct; those for engineOptions,
// effectiveModel and settingControls need a RunsFixture with connected tools, since these
// functions read the runs object. Tables of cases name the row that failed. kSame returns each
// text key unchanged, so the expected texts are the keys themselves with their numbers filled in.
const CreateTexts kSame = [](const QString &key) { return key; };

// A picture tool that can be asked for a price, one that cannot, and a video tool with a photo-only model.
constexpr char kQuotedImage[] = R"({"type":"object","properties":{"prompt":{"type":"string"},"confirm":{"type":"boolean"},
  "model":{"type":"string","enum":["flux-pro","imagen-4"],"default":"imagen-4","x-enum-labels":{"flux-pro":"Flux Pro"},
    "x-enum-hints":{"imagen-4":"Sharp"}}}})";
// There is no "confirm" property here. The engine test names that property as the confirm field of
// its configuration, so its absence is what makes this tool's model not quotable.
constexpr char kUnquotedImage[] = R"({"type":"object","properties":{"prompt":{"type":"string"},
  "model":{"type":"string","enum":["seedream-4"]}}})";

// Sets part of what the expected price key spells out; the rest, such as 1080p, 2K, silent and
// private, comes from defaultDraft(), so a changed default changes the expected key as well. The
// length of 1080 is large enough for digit grouping to show.
GenerationDraft keyDraft()
{
    GenerationDraft draft = GenerationDraft::defaultDraft();
    draft.kind = CreationKind::video;
    draft.toolName = QStringLiteral("make_video");
    draft.aspectRatio = QStringLiteral("16:9");
    draft.durationSeconds = 1080;
    draft.imageCount = 2;
    draft.imageQuality = QStringLiteral("high");
    return draft;
}

// Provider and tool are the same for each option, so two options differ in their model and the
// photo-only mark alone.
ModelOption option(const char *model, bool photoOnly = false)
{
    ModelOption made;
    made.providerID = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    made.toolName = QStringLiteral("make_video");
    made.model = QString::fromLatin1(model);
    made.photoOnly = photoOnly;
    return made;
}

QStringList modelsOf(const std::vector<ModelGrouping::Section> &sections, std::size_t index)
{
    QStringList models;
    // An id reads provider/tool/model, and section() from index 2 keeps everything after the
    // second slash, so a model name that itself holds a slash would come through whole. at()
    // throws for a missing section, which fails the test instead of reading past the end.
    for (const QString &id : sections.at(index).ids)
        models.append(id.section(u'/', 2));
    return models;
}

} // namespace

TEST(CreatePriceKey, PartsInOrderWithPlainNumbersAndSortedOptions)
{
    PriceKeyInputs inputs;
    inputs.pageKind = CreationKind::video;
    inputs.connected = true;
    inputs.toolCount = 12345;
    inputs.effectiveModel = QStringLiteral("veo-3");
    inputs.providerID = QUuid(QStringLiteral("{abcdef00-1111-2222-3333-444444444444}"));
    inputs.draft = keyDraft();
    // The options are given as b, a and expected as "a=1,b=2". Without a fixed order, equal
    // settings could give two keys and the price be asked twice.
    inputs.draft.modelOptions = {{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}};
    // The shot ids are new on each run, yet the expected key is a fixed text: of the shots only
    // the seconds enter, as "5+5". An id in the key would keep it from ever matching an earlier
    // one.
    inputs.draft.videoShots = {VideoShot{QUuid::createUuid(), QStringLiteral("one"), 5},
        VideoShot{QUuid::createUuid(), QStringLiteral("two"), 5}};
    const QString expected = QStringLiteral("Video|on|12345|veo-3|make_video|ABCDEF00-1111-2222-3333-444444444444|song|"
                                            "1080p|2K|high|16:9|1080|2|silent|private|5+5|a=1,b=2");

    // A locale that groups digits changes nothing: the key is an identity, not a text for a person.
    const QLocale before;
    // The default locale belongs to the whole process, so it is put back below. The check between
    // is an EXPECT, which goes on after a mismatch and so reaches the restoring line. German
    // grouping would turn 12345 into "12.345".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(settingsKey(inputs), expected);
    QLocale::setDefault(before);

    // With no page kind the key is the one word "film", although the draft still carries all its
    // settings.
    PriceKeyInputs film = inputs;
    film.pageKind.reset();
    EXPECT_EQ(settingsKey(film), QStringLiteral("film"));

    // Every part is written for every kind, whether it applies or not.
    for (const CreationKind kind : kAllCreationKinds) {
        PriceKeyInputs each = inputs;
        each.pageKind = kind;
        each.connected = false;
        each.draft.videoShots.clear();
        each.draft.modelOptions.clear();
        each.draft.musicMode = MusicMode::sounds;
        const QStringList parts = settingsKey(each).split(u'|');
        // split() keeps empty parts, so the cleared shots and options still hold places 15 and 16
        // and the count stays 17. Fixed places keep a value from being read as a neighbouring
        // setting. The check is an ASSERT because the at() calls below need those indexes to
        // exist.
        ASSERT_EQ(parts.size(), 17) << rawValue(kind).toStdString();
        EXPECT_EQ(parts.at(0), rawValue(kind));
        EXPECT_EQ(parts.at(1), QStringLiteral("off"));
        EXPECT_EQ(parts.at(6), QStringLiteral("sound"));
        EXPECT_EQ(parts.at(15), QString());
        EXPECT_EQ(parts.at(16), QString());
    }

    // The prompt, the relaxed queue and the music texts are not part of the price.
    PriceKeyInputs unpriced = inputs;
    // These fields may change without a new key, so a price already found still applies. With the
    // prompt in the key, each edit of the text would call for a new quote.
    unpriced.draft.prompt = QStringLiteral("another prompt");
    unpriced.draft.videoRelaxed = true;
    unpriced.draft.lyrics = QStringLiteral("la la");
    EXPECT_EQ(settingsKey(unpriced), settingsKey(inputs));
}

TEST(CreateButton, TitleAndPressForEveryState)
{
    struct Case {
        const char *name;
        // Changes the few inputs the row is about; the others keep their defaults. The row
        // "asking" changes nothing, which shows that a fresh status counts as a price still being
        // asked.
        std::function<void(CreateButtonInputs &)> set;
        const char *title;
        bool enabled;
        SubmitDecision press;
    };
    const auto priced = [](double credits) { return PriceStatus::priced(credits); };
    const Case cases[] = {
        {"priced picture", [&](CreateButtonInputs &in) { in.status = priced(12); }, "Create · 12 cr", true,
            {SubmitDecision::Case::start, 12}},
        {"priced video", [&](CreateButtonInputs &in) {
             in.kind = CreationKind::video;
             in.durationSeconds = 8;
             in.status = priced(40.5);
         }, "Create · 8 s · 40.5 cr", true, {SubmitDecision::Case::start, 40.5}},
        {"priced video with shots shows their sum", [&](CreateButtonInputs &in) {
             in.kind = CreationKind::video;
             in.durationSeconds = 8;
             // The shots' 5 + 4 = 9 s replace the 8 s of the draft in the title, so the button
             // names the length that will really be made.
             in.shotSeconds = {5, 4};
             in.status = priced(30);
         }, "Create · 9 s · 30 cr", true, {SubmitDecision::Case::start, 30}},
        {"free relaxed video, not yet priced", [&](CreateButtonInputs &in) {
             in.kind = CreationKind::video;
             // The status is still asking, which greys the button in the row "asking"; a relaxed
             // video is free, so it can start without a price and the press carries none.
             in.videoRelaxed = true;
         }, "Create · free, relaxed", true, {SubmitDecision::Case::start, std::nullopt}},
        {"free relaxed video passes its cached price", [&](CreateButtonInputs &in) {
             in.kind = CreationKind::video;
             in.videoRelaxed = true;
             in.status = priced(30);
             // A balance of 10 against a price of 30, with a pricing page, would otherwise lead to
             // buying credits. The relaxed queue goes before that check, yet the known 30 is still
             // passed along with the press.
             in.balance = 10;
             in.hasPricingPage = true;
         }, "Create · free, relaxed", true, {SubmitDecision::Case::start, 30}},
        {"shortfall with a pricing page", [&](CreateButtonInputs &in) {
             in.status = priced(120);
             in.balance = 100;
             // The shortfall is 120 - 100 = 20. The button turns into a way to buy only with a
             // pricing page to open; the next row has the same shortfall without one and starts as
             // usual.
             in.hasPricingPage = true;
         }, "Buy credits · 20 cr short", true, {SubmitDecision::Case::buyCredits, 120}},
        {"shortfall without a pricing page", [&](CreateButtonInputs &in) {
             in.status = priced(120);
             in.balance = 100;
         }, "Create · 120 cr", true, {SubmitDecision::Case::start, 120}},
        {"unknown price", [&](CreateButtonInputs &in) { in.status = PriceStatus::failed(); }, "Create", false,
            {SubmitDecision::Case::start, std::nullopt}},
        {"asking", [&](CreateButtonInputs &) {}, "Create", false, {SubmitDecision::Case::start, std::nullopt}},
        {"invalid draft", [&](CreateButtonInputs &in) {
             in.status = priced(12);
             in.invalid = true;
         }, "Create · 12 cr", false, {SubmitDecision::Case::start, 12}},
        {"no tool", [&](CreateButtonInputs &in) {
             in.status = priced(12);
             in.hasTool = false;
         }, "Create · 12 cr", false, {SubmitDecision::Case::start, 12}},
        {"running", [&](CreateButtonInputs &in) {
             in.status = priced(12);
             in.busy = true;
         }, "Creating", false, {SubmitDecision::Case::start, 12}},
        {"films page", [&](CreateButtonInputs &in) { in.status = PriceStatus::notApplicable(); }, "Create", true,
            {SubmitDecision::Case::start, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CreateButtonInputs inputs;
        // Set before the row's own changes, so that the row "no tool" can take it back.
        inputs.hasTool = true;
        c.set(inputs);
        EXPECT_EQ(createButtonTitle(inputs, kSame, QStringLiteral("en")), QString::fromUtf8(c.title));
        EXPECT_EQ(canSubmit(inputs), c.enabled);
        // submitDecision does not repeat the checks of canSubmit: for an invalid draft, a missing
        // tool or a running creation it still says start, with the price it knows. A caller has to
        // ask canSubmit first and use the decision only when that allows the press.
        EXPECT_EQ(submitDecision(inputs), c.press);
    }

    CreateButtonInputs inputs;
    inputs.status = PriceStatus::priced(12);
    EXPECT_EQ(anotherVariantTitle(inputs, kSame, QStringLiteral("en")), QStringLiteral("Another variant · 12 cr"));
    inputs.kind = CreationKind::video;
    // The status still holds the price of 12 from above, so this shows the free wording winning
    // over a known price in this title as well.
    inputs.videoRelaxed = true;
    EXPECT_EQ(anotherVariantTitle(inputs, kSame, QStringLiteral("en")), QStringLiteral("Another variant · free, relaxed"));
}

// While another run is under way the page's Create is greyed and says why, never that run's words as its own: a
// scene of a film being made (its render is still "Checking cost and availability" of its own price) or another
// page's work. The page's own run keeps its words.
TEST(CreateButton, WhileAnotherRunIsUnderWayThePageSaysWhyItWaits)
{
    struct Case {
        const char *name;
        GenerationState state;
        // Whether the run belongs to the page decides first; storyboardWork only chooses between
        // the two texts for a run elsewhere.
        bool ofThisPage;
        bool storyboardWork;
        const char *line;
    };
    // Three rows share this state, so the same words have to appear for the page's own run and be
    // replaced for the scene render and the other page's run.
    const GenerationState quoting = GenerationState::quoting(QStringLiteral("Checking cost and availability"));
    const char *film = "A scene of a film is being made: Create can start once it is done.";
    const char *otherPage = "Another page’s work is being made: Create can start once it is done.";
    const Case cases[] = {
        {"the page's own run", quoting, true, false, "Checking cost and availability"},
        {"a scene render", quoting, false, true, film},
        {"a scene render running", GenerationState::running(QStringLiteral("Rendering scene 2"), 0.4), false, true, film},
        {"another page's run", quoting, false, false, otherPage},
        {"nothing runs", GenerationState::idle(), false, true, ""},
        {"a failure elsewhere", GenerationState::failed(QStringLiteral("It failed")), false, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(createProgressLineText(c.state, c.ofThisPage, c.storyboardWork, kSame), QString::fromUtf8(c.line));
        CreateButtonInputs inputs;
        inputs.hasTool = true;
        inputs.status = PriceStatus::priced(12);
        // The three flags follow from the row so that they cannot contradict each other: busy and
        // busyElsewhere are never both true, and busyWithFilm needs busyElsewhere. The scene
        // render gives false, true, true; a failed or idle state gives false for all three.
        inputs.busy = c.state.isBusy() && c.ofThisPage;
        inputs.busyElsewhere = c.state.isBusy() && !c.ofThisPage;
        inputs.busyWithFilm = inputs.busyElsewhere && c.storyboardWork;
        // Here "nothing to say" is no value, while createProgressLineText gives an empty text for
        // it. The page's own run also gives no value, although its progress line is not empty.
        EXPECT_EQ(createBusyElsewhereText(inputs), inputs.busyElsewhere ? std::optional<QString>(QString::fromUtf8(c.line))
                                                                        : std::nullopt);
        // Tool and price are in place for each row, so a run under way, here or elsewhere, is the
        // one thing left that can stop the press.
        EXPECT_EQ(canSubmit(inputs), !c.state.isBusy());
    }
}

TEST(CreateEngineOptions, EveryProviderRankedToolAndModelWithQuotableFlag)
{
    RunsFixture fixture;
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) {
        // Names the schema property through which a price is asked. kQuotedImage has a property of
        // that name and kUnquotedImage does not, which is the whole difference behind the quotable
        // flags below.
        document.routing.confirmation.confirmField = QStringLiteral("confirm");
    });
    fixture.connectTools({runsTool("make_image", kQuotedImage)});
    // A second service, not selected, whose picture tool cannot be asked for a price.
    const MCPProvider other{QUuid::createUuid(), QStringLiteral("Other"), QUrl(QStringLiteral("https://other.example/mcp")),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
    auto providers = fixture.model->providers();
    providers.push_back(other);
    fixture.model->setProviders(providers);
    // Keeps the first service selected after the list of providers was replaced, so the second one
    // is present without being the one in use.
    fixture.model->setSelectedProviderID(fixture.provider.id);
    // Gives the second service its tools directly, with no connection made to it.
    fixture.connections->setServerInfo(other.id,
        MCPServerInfo{QStringLiteral("other"), std::nullopt, std::nullopt, {runsTool("image_unquoted", kUnquotedImage)}});

    std::vector<ModelOption> options = engineOptions(*fixture.runs);
    // Two models of the selected service and one of the other make three. The selected service's
    // options come first, in the order of its enum.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].model, QStringLiteral("flux-pro"));
    EXPECT_EQ(options[0].label, QStringLiteral("Flux Pro"));
    EXPECT_FALSE(options[0].selected);
    EXPECT_EQ(options[1].label, QStringLiteral("imagen-4")) << "no label: the value itself";
    EXPECT_EQ(options[1].hint, QStringLiteral("Sharp"));
    EXPECT_TRUE(options[1].recommended);
    EXPECT_TRUE(options[1].selected) << "the tool's default is the effective model of an empty draft model";
    EXPECT_TRUE(options[0].quotable && options[0].enabled());
    EXPECT_EQ(options[2].providerID, other.id);
    EXPECT_FALSE(options[2].quotable);
    EXPECT_FALSE(options[2].enabled()) << "no price can be asked: not offered";
    // The id joins provider, tool and model with slashes, so the same model name offered by two
    // services or tools still gives different ids.
    EXPECT_EQ(options[2].id(), uuidText(other.id) + QStringLiteral("/image_unquoted/seedream-4"));
    EXPECT_EQ(engineTitle(options), QStringLiteral("imagen-4"));

    // Chosen anyway (through selectSource), it is the one in use and stays enabled.
    fixture.runs->selectSource(other.id, QStringLiteral("image_unquoted"), QStringLiteral("seedream-4"));
    // The earlier vector is a snapshot taken before the choice, so the options have to be built
    // again to show the new selection.
    options = engineOptions(*fixture.runs);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_TRUE(options[2].selected);
    EXPECT_TRUE(options[2].enabled());
    EXPECT_FALSE(options[1].selected);

    // A model the tool does not list counts as its default for marking and keying.
    fixture.runs->selectSource(fixture.provider.id, QStringLiteral("make_image"), QStringLiteral("flux-pro"));
    // flux-pro was selected just before, so an answer of imagen-4 can come only from the tool's
    // default and not from the previous choice.
    fixture.editDraft([](GenerationDraft &draft) { draft.model = QStringLiteral("retired-model"); });
    EXPECT_EQ(effectiveModel(*fixture.runs), QStringLiteral("imagen-4"));
}

TEST(CreateEngineOptions, LongVideoListsGroupByFamilyWithPhotoOnlyLast)
{
    std::vector<ModelOption> six{option("kling-2.6"), option("veo-3"), option("seedance-1"), option("grok-v"),
        option("luma"), option("kling-pro", true)};
    const auto ungrouped = ModelGrouping::sections(six, true);
    ASSERT_EQ(ungrouped.size(), 1u);
    EXPECT_EQ(ungrouped[0].title, QString());
    // Six options stay in one section without a title and in the order given; even the photo-only
    // one keeps its place.
    EXPECT_EQ(modelsOf(ungrouped, 0), (QStringList{"kling-2.6", "veo-3", "seedance-1", "grok-v", "luma", "kling-pro"}));

    std::vector<ModelOption> seven = six;
    seven.push_back(option("VEO-fast"));
    // The name holds "kling" but does not begin with it, and it is expected under Other below; the
    // family is read from the start of the name. "VEO-fast" joins Veo, so case does not matter.
    seven.push_back(option("my-kling"));
    const auto grouped = ModelGrouping::sections(seven, true);
    QStringList titles;
    for (const auto &section : grouped)
        titles.append(section.title);
    // The sections have an order of their own and not that of the list, where veo-3 comes before
    // seedance-1. kling-pro is photo-only, and that is decided before the family, so Kling is left
    // with kling-2.6 alone.
    EXPECT_EQ(titles, (QStringList{"Kling", "Seedance", "Grok", "Veo", "Other", QString::fromUtf8(ModelGrouping::kPhotoOnlyTitle)}));
    EXPECT_EQ(modelsOf(grouped, 0), QStringList{"kling-2.6"});
    EXPECT_EQ(modelsOf(grouped, 3), (QStringList{"veo-3", "VEO-fast"}));
    EXPECT_EQ(modelsOf(grouped, 4), (QStringList{"luma", "my-kling"}));
    EXPECT_EQ(modelsOf(grouped, 5), QStringList{"kling-pro"});

    // Pictures are never grouped.
    EXPECT_EQ(ModelGrouping::sections(seven, false).size(), 1u);
}

TEST(CreateEngineOptions, PhotoOnlyFromModelInputsOrEnumRequires)
{
    // Two places can say that a model needs a first picture: "x-model-inputs" with the word
    // "required", as for a, and a list in "x-enum-requires", as for b. The list for d mixes in a
    // number and a boolean, which must be passed over without harm, and it names only the last
    // frame.
    const JSONValue schema = JSONValue::parse(QByteArray(R"({"type":"object","properties":{
      "model":{"type":"string","enum":["a","b","c","d"],
        "x-enum-requires":{"b":["first_frame_url"],"c":"first_frame_url","d":[1,true,"last_frame_url"]},
        "x-model-inputs":{"a":{"first_frame_url":"required"},"d":{"first_frame_url":true}}}}})"));
    EXPECT_TRUE(needsFirstFrame(schema, QStringLiteral("a")));
    EXPECT_TRUE(needsFirstFrame(schema, QStringLiteral("b")));
    EXPECT_FALSE(needsFirstFrame(schema, QStringLiteral("c"))) << "a text, not a list";
    EXPECT_FALSE(needsFirstFrame(schema, QStringLiteral("d"))) << "taken, not required";
    // A schema that is an array has no properties to read, and the answer is a plain no.
    EXPECT_FALSE(needsFirstFrame(JSONValue::parse(QByteArray("[1]")), QStringLiteral("a")));
}

TEST(CreateSettingControls, HiddenWithFewerThanTwoChoicesAndOnlyChoiceFields)
{
    TessaryRemoteConfiguration document = runsConfiguration();
    // The aliases tell which schema fields stand for the shape and the length. They are set before
    // the fixture is built from this document.
    document.routing.aliases.aspectRatio = {QStringLiteral("aspect_ratio")};
    document.routing.aliases.duration = {QStringLiteral("duration")};
    RunsFixture fixture(document);
    fixture.connectTools({runsTool("make_video", R"({"type":"object","properties":{"prompt":{"type":"string"},
      "aspect_ratio":{"type":"string","enum":["16:9"]},"duration":{"type":"integer","enum":[5]},
      "resolution":{"type":"string","enum":["1080p"]},
      "camera":{"type":"string","enum":["still","pan"]},"seed":{"type":"integer"}}})")});
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::video; });
    SettingControls controls = settingControls(*fixture.runs);
    // The tool does have both fields, but with one value each there is nothing to choose: "16:9"
    // alone hides the shape and 5 alone hides the length.
    EXPECT_FALSE(controls.showsShape());
    EXPECT_FALSE(controls.showsLength());
    EXPECT_FALSE(controls.shotMode);
    // The seed is an integer without listed values, so it would fail this check if it were let in
    // among the option fields.
    for (const ToolFormField &field : controls.optionFields)
        EXPECT_EQ(field.kind, ToolFormField::Kind::choice) << field.name.toStdString();

    fixture.connectTools({runsTool("make_video", R"({"type":"object","properties":{"prompt":{"type":"string"},
      "aspect_ratio":{"type":"string","enum":["16:9","9:16"]},"duration":{"type":"integer","enum":[5,10]}}})")});
    // The controls are worked out from the tools as they are at the call, so they are fetched
    // again after the new tool is connected. Two values are enough to show a control.
    controls = settingControls(*fixture.runs);
    EXPECT_TRUE(controls.showsShape());
    EXPECT_TRUE(controls.showsLength());
    EXPECT_EQ(controls.durations, (std::vector<qint64>{5, 10}));

    ToolFormField field;
    field.name = QStringLiteral("steps");
    field.kind = ToolFormField::Kind::choice;
    field.options = {{QStringLiteral("4"), QStringLiteral("Four"), {}, {}}};
    GenerationDraft draft;
    EXPECT_EQ(modelOptionValue(field, draft), QStringLiteral("4")) << "no default: the first option";
    // A whole number held as a double has to read "5" and not "5.0", because option values are
    // texts. The default is returned although the field lists only "4".
    field.defaultValue = JSONValue(5.0);
    EXPECT_EQ(modelOptionValue(field, draft), QStringLiteral("5"));
    field.defaultValue = JSONValue(true);
    EXPECT_EQ(modelOptionValue(field, draft), QStringLiteral("true"));
    // The draft's own choice comes before the default, and the default before the first option;
    // each step of this block adds the next stronger source.
    draft.modelOptions[QStringLiteral("steps")] = QStringLiteral("8");
    EXPECT_EQ(modelOptionValue(field, draft), QStringLiteral("8"));
    EXPECT_EQ(aspectRatioTitle(QStringLiteral("AuTo")), QStringLiteral("Auto"));
}

TEST(CreateMusicOptions, RowsFromTheSchemaAndVoiceTitles)
{
    // musicRows takes an optional tool, and having none is a case of its own, checked at the end
    // of this test.
    const auto tool = [](const char *properties) {
        return std::optional(runsTool("make_music", properties));
    };
    // The empty schemas for style and lyrics show that being named is enough for a row. The label
    // for "f" is a number on purpose: it has to come out as the text "2.5".
    const auto full = tool(R"({"type":"object","properties":{"style":{},"lyrics":{},
      "vocal_gender":{"enum":["m","f"],"x-enum-labels":{"m":"Male","f":2.5}}}})");
    MusicRows rows = musicRows(full, true);
    EXPECT_TRUE(rows.panel());
    EXPECT_TRUE(rows.style);
    EXPECT_FALSE(rows.voice) << "instrumental hides the voice";
    EXPECT_FALSE(rows.lyrics);
    rows = musicRows(full, false);
    EXPECT_TRUE(rows.voice && rows.lyrics && rows.style);
    EXPECT_EQ(vocalGenderTitle(QString(), rows.voiceLabels, kSame), QStringLiteral("Any"));
    EXPECT_EQ(vocalGenderTitle(QStringLiteral("m"), rows.voiceLabels, kSame), QStringLiteral("Male"));
    EXPECT_EQ(vocalGenderTitle(QStringLiteral("f"), rows.voiceLabels, kSame), QStringLiteral("2.5"));
    // Without labels the value itself is shown in capitals, "f" as "F"; the empty value above
    // means no preference and reads "Any".
    EXPECT_EQ(vocalGenderTitle(QStringLiteral("f"), JSONValue(), kSame), QStringLiteral("F"));

    const MusicRows voiceOnly = musicRows(tool(R"({"type":"object","properties":{"vocal_gender":{}}})"), false);
    EXPECT_FALSE(voiceOnly.panel() || voiceOnly.voice) << "no style or lyrics: no panel at all";
    const MusicRows lyricsOnly = musicRows(tool(R"({"type":"object","properties":{"lyrics":{}}})"), false);
    EXPECT_TRUE(lyricsOnly.panel() && lyricsOnly.lyrics && !lyricsOnly.style);
    // Properties given as a list, a schema that is a list itself, and one with no properties: each
    // has to give no panel. The names "style" and "lyrics" inside a list do not count as fields.
    for (const char *malformed : {R"({"type":"object","properties":["style","lyrics"]})", R"(["style"])",
             R"({"type":"object"})"}) {
        SCOPED_TRACE(malformed);
        EXPECT_FALSE(musicRows(tool(malformed), false).panel());
    }
    EXPECT_FALSE(musicRows(std::nullopt, false).panel());
}

TEST(CreateShots, AddRemoveAndLengthsKeepTheLimits)
{
    // The prompt is trimmed and goes into the first of two shots. Each starts at 5 s, so the total
    // is 10.
    std::vector<VideoShot> shots = multiShotStart(QStringLiteral("  a lighthouse at dusk\n"));
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].prompt, QStringLiteral("a lighthouse at dusk"));
    EXPECT_EQ(shotsTotal(shots), 10);

    shots = addShot(shots, 4);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[2].seconds, 5);
    EXPECT_EQ(shotsTotal(shots), 15);
    // Showing the button depends on the count, 3 of 4 shots here, while being able to add also
    // needs time left. At 5 + 5 + 5 = 15 s the button is still shown but nothing can be added.
    EXPECT_TRUE(showsAddShot(shots, 4));
    EXPECT_FALSE(canAddShot(shots, 4));
    EXPECT_EQ(addShot(shots, 4), shots) << "at 15 s nothing is added";

    // Room for less than 5 s: the new shot takes what is left, never under 3 s.
    struct Case {
        // The length asked for the first shot; the second stays at 5 s. Asking 6 gives 11 s and
        // leaves 4 for the new shot, 7 leaves 3, and 8 leaves 2, which is under the least length,
        // so no shot is added.
        qint64 first;
        std::optional<qint64> added;
    };
    for (const Case c : {Case{1, 5}, Case{6, 4}, Case{7, 3}, Case{8, std::nullopt}}) {
        SCOPED_TRACE(c.first);
        std::vector<VideoShot> two = multiShotStart(QString());
        // The row that asks 1 s goes through the lower limit: the shot becomes 3 s, the two make 8
        // and 7 are left, of which the new shot takes no more than 5.
        two = setShotSeconds(two, two[0].id, c.first);
        const std::vector<VideoShot> after = addShot(two, 4);
        if (c.added)
            EXPECT_EQ(after.back().seconds, *c.added);
        else
            EXPECT_EQ(after.size(), 2u);
    }

    // A length outside the range is brought to its nearest end and not refused: 40 becomes 15 and
    // 1 becomes 3. The result is a new list, so shots itself is unchanged for the checks that
    // follow.
    EXPECT_EQ(setShotSeconds(shots, shots[0].id, 40)[0].seconds, 15);
    EXPECT_EQ(setShotSeconds(shots, shots[0].id, 1)[0].seconds, 3);
    // An id that is in none of the shots changes nothing, so a late edit of a shot already removed
    // does no harm.
    EXPECT_EQ(setShotSeconds(shots, QUuid::createUuid(), 9), shots);
    const std::vector<VideoShot> two = removeShot(shots, shots[0].id);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].id, shots[1].id);
    EXPECT_EQ(removeShot(two, two[0].id), two) << "a multi-shot clip keeps two shots";
    // With two shots and a limit of two there is no place for another, so the button is not shown
    // at all.
    EXPECT_FALSE(showsAddShot(two, 2));
}

TEST(CreateRunLine, WhatThePageSaysOfTheRunAndWhenCheckAgainIsOffered)
{
    const QString lost = QStringLiteral("The answer from Stand-in was lost on the way.");
    const QString making = QStringLiteral("Making: Video · 0:12 · usually about 3 min");
    const struct {
        const char *name;
        GenerationState state;
        // Hides a failure but not a kept call: the same dismissed "Refused" gives an empty line
        // without one, and the kept text with one.
        bool dismissed;
        std::optional<QString> kept;
        // While the check runs, Check again stays on the line but cannot be pressed, which is the
        // pair true, false in that row's expected value.
        bool checking;
        // Offers Check again for saved work without any kept call; the failure's own words stay as
        // the text.
        bool stalled;
        // Names saved work still being made. It shows as working even though the state is
        // completed, and it brings no progress value of its own.
        std::optional<QString> makingText;
        // After the text come the progress, whether Check again is offered, whether it can be
        // pressed, then the detail and the way to fix it. Rows that stop early expect the defaults
        // for the rest.
        RunLine expected;
    } cases[] = {
        {"nothing going on", GenerationState::idle(), false, std::nullopt, false, false, std::nullopt, {}},
        {"a run under way, with its progress", GenerationState::running(QStringLiteral("Rendering: Music"), 0.4), false,
            std::nullopt, false, false, std::nullopt,
            {RunLine::Case::working, QStringLiteral("Rendering: Music"), 0.4, false, false}},
        {"a failure read for its kind, with its words and the way to fix it",
            GenerationState::failed(QStringLiteral("Connect Stand-in before creating.")), false, std::nullopt, false,
            false, std::nullopt,
            {RunLine::Case::failed, QStringLiteral("The service is not connected. Reconnect it and try again"),
                std::nullopt, false, false, QStringLiteral("Connect Stand-in before creating."), FailureAction::reconnect}},
        {"a failure of no known kind, without a detail", GenerationState::failed(QStringLiteral("  Refused by the rules ")),
            false, std::nullopt, false, false, std::nullopt,
            {RunLine::Case::failed, QStringLiteral("Refused by the rules"), std::nullopt, false, false}},
        {"an empty failure", GenerationState::failed(QStringLiteral(" ")), false, std::nullopt, false, false, std::nullopt,
            {RunLine::Case::failed, QStringLiteral("The service could not finish this"), std::nullopt, false, false}},
        {"a failure gone with the draft's change", GenerationState::failed(QStringLiteral("Refused")), true, std::nullopt,
            false, false, std::nullopt, {}},
        {"a lost answer kept after the failure went", GenerationState::failed(QStringLiteral("Refused")), true, lost,
            false, false, std::nullopt, {RunLine::Case::failed, lost, std::nullopt, true, true}},
        {"a kept call being checked", GenerationState::running(QStringLiteral("Checking on the request")), false, lost,
            true, false, std::nullopt,
            {RunLine::Case::working, QStringLiteral("Checking on the request"), std::nullopt, true, false}},
        {"a kept call while a quote is shown", GenerationState::idle(), false, lost, false, false, std::nullopt,
            {RunLine::Case::failed, lost, std::nullopt, true, true}},
        {"work of the page's kind being made", GenerationState::completed(), false, std::nullopt, false, false, making,
            {RunLine::Case::working, making, std::nullopt, false, false}},
        {"saved work that could not be followed", GenerationState::failed(QStringLiteral("Stopped asking")), false,
            std::nullopt, false, true, std::nullopt,
            {RunLine::Case::failed, QStringLiteral("Stopped asking"), std::nullopt, true, true}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunLineInputs inputs;
        inputs.state = testCase.state;
        inputs.failureDismissed = testCase.dismissed;
        inputs.keptCallText = testCase.kept;
        inputs.checkingAgain = testCase.checking;
        inputs.stalledWork = testCase.stalled;
        inputs.makingText = testCase.makingText;
        // Inputs that no row sets keep their defaults. The rows with a kept call rely on this: a
        // kept call counts as one that can be sent again unless it is said otherwise.
        EXPECT_EQ(runLine(inputs), testCase.expected);
    }
}

TEST(CreateRunLine, AKeptCallThatIsNeverSentAgainOffersMyWorkAndPuttingItAwayInPlaceOfCheckAgain)
{
    const QString unrepeatable = QStringLiteral("The answer was lost on the way. It is not sent again.");
    const QUuid receipt = QUuid::createUuid();
    for (const GenerationState &state : {GenerationState::idle(), GenerationState::failed(QStringLiteral("Refused"))}) {
        RunLineInputs inputs;
        inputs.state = state;
        inputs.keptCallText = unrepeatable;
        // This flag alone switches the line from Check again to looking in My Work; the text and
        // the id are given as for any kept call.
        inputs.keptCallRepeatable = false;
        inputs.keptCallID = receipt;
        const RunLine line = runLine(inputs);
        EXPECT_FALSE(line.offersCheckAgain) << "no Check again that checks nothing";
        EXPECT_FALSE(line.checkAgainEnabled);
        EXPECT_TRUE(line.offersLookInMyWork);
        EXPECT_EQ(line.keptCallID, receipt) << "put away is that receipt's";
        EXPECT_FALSE(line.checkAgainCallID.has_value()) << "no call for a Check again to send";
        // A failure on show keeps its own words and the kept call's text appears only without one,
        // but the offers for the kept call are the same in both rounds.
        EXPECT_EQ(line.text, state.which == GenerationState::Case::failed ? QStringLiteral("Refused") : unrepeatable);
    }
    // A call that can be checked, or none kept, offers neither.
    RunLineInputs checkable;
    checkable.keptCallText = QStringLiteral("The answer from Stand-in was lost on the way.");
    checkable.keptCallID = receipt;
    EXPECT_FALSE(runLine(checkable).offersLookInMyWork);
    // The receipt goes out in one of two fields: keptCallID when the call can only be put away,
    // checkAgainCallID when it can be sent again. Filling both would offer two contrary actions
    // for one call.
    EXPECT_FALSE(runLine(checkable).keptCallID.has_value());
    EXPECT_TRUE(runLine(checkable).offersCheckAgain);
    EXPECT_EQ(runLine(checkable).checkAgainCallID, receipt) << "its Check again sends that call alone";
    EXPECT_FALSE(runLine(RunLineInputs{}).offersLookInMyWork);
}

TEST(CreateRunLine, AFailureLeadsWhereItCanBeFixed)
{
    const struct {
        const char *text;
        // Matters to the credits message: with a page to open, the line leads to buying; without
        // one the same message has no action, since there would be nowhere to go.
        bool pricingPage;
        std::optional<FailureAction> action;
        // Read only where an action is expected, so its value in the rows without one plays no
        // part.
        bool primary;
    } cases[] = {
        {"Not enough credits: you need 1250", true, FailureAction::buyCredits, true},
        {"Not enough credits: you need 1250", false, std::nullopt, false},
        {"key budget exceeded", false, FailureAction::openSpendingLimit, true},
        {"The request timed out", false, FailureAction::openActivity, false},
        {"The provider is offline", false, FailureAction::reconnect, false},
        {"Blocked by moderation", true, std::nullopt, false},
        {"Something else went wrong", true, std::nullopt, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.text);
        RunLineInputs inputs;
        inputs.state = GenerationState::failed(QString::fromUtf8(testCase.text));
        inputs.hasPricingPage = testCase.pricingPage;
        const RunLine line = runLine(inputs);
        EXPECT_EQ(line.which, RunLine::Case::failed);
        EXPECT_EQ(line.action, testCase.action);
        if (line.action)
            EXPECT_EQ(isPrimaryFailureAction(*line.action), testCase.primary);
        // A known kind keeps the service's words under its own text; an unknown one is its words alone.
        const bool known = classifyFailureMessage(inputs.state.text).kind != GenerationFailure::Kind::other;
        // The detail follows the kind of failure and not the action: a recognised message keeps
        // its original words even when the line has no way to fix it to offer.
        EXPECT_EQ(line.detail, known ? std::optional(QString::fromUtf8(testCase.text)) : std::nullopt);
    }
}

TEST(CreatePriceNotice, NamesAnotherEngineOnlyWhereThePageOffersOne)
{
    // The first flag tells an engine without a price from no engine at all, and the second adds
    // the advice to pick one. With nothing to pick, the advice would lead nowhere, so it is left
    // out.
    EXPECT_EQ(priceNoticeText(true, true), QStringLiteral("Price unknown for this engine — pick another"));
    EXPECT_EQ(priceNoticeText(true, false), QStringLiteral("Price unknown for this engine"));
    EXPECT_EQ(priceNoticeText(false, true), QStringLiteral("The chosen service makes none of this — pick an engine"));
    EXPECT_EQ(priceNoticeText(false, false), QStringLiteral("No engine of the connected services makes this"));
}

TEST(CreateImprove, WhenItIsOfferedWhatItAsksForAndTheNoteItLeaves)
{
    GenerationDraft picture;
    picture.kind = CreationKind::image;
    picture.prompt = QStringLiteral("a harbour");
    GenerationDraft blank = picture;
    blank.prompt = QStringLiteral(" \n\t ");
    GenerationDraft edit = picture;
    // Each draft is a copy of an earlier one with one thing changed: edit adds a reference to the
    // picture, clip makes that a video, and shots adds a shot to the clip. The reference and the
    // shot are blank because only their presence counts.
    edit.references.push_back(ReferenceAsset{});
    GenerationDraft clip = edit;
    clip.kind = CreationKind::video;
    GenerationDraft shots = clip;
    shots.videoShots.push_back(VideoShot{});

    EXPECT_TRUE(offersImprove(CreationKind::image));
    EXPECT_TRUE(offersImprove(CreationKind::video));
    EXPECT_FALSE(offersImprove(CreationKind::music));
    EXPECT_FALSE(offersImprove(CreationKind::speech));
    EXPECT_TRUE(canImprove(picture, false));
    EXPECT_FALSE(canImprove(picture, true)) << "one at a time";
    EXPECT_FALSE(canImprove(blank, false));
    // The shots draft still has a prompt, so it is the single shot that refuses the improvement.
    EXPECT_FALSE(canImprove(shots, false)) << "a clip made of shots";
    EXPECT_EQ(improveMode(picture), QStringLiteral("image"));
    // A reference turns a picture request into "edit", while a video stays "video" with the same
    // reference.
    EXPECT_EQ(improveMode(edit), QStringLiteral("edit"));
    EXPECT_EQ(improveMode(clip), QStringLiteral("video")) << "references or not";
    EXPECT_TRUE(takesImprovement(QStringLiteral("a harbour"), QStringLiteral("a harbour")));
    // The prompt that was sent and the one there now have to be equal. Any difference means the
    // person went on typing, and the rewrite must not replace their words.
    EXPECT_FALSE(takesImprovement(QStringLiteral("a harbour"), QStringLiteral("a harbour at night")));

    const auto same = [](const QString &key) { return key; };
    EXPECT_EQ(improvedNote(std::nullopt, QStringLiteral("en"), same), QStringLiteral("Prompt improved"));
    EXPECT_EQ(improvedNote(3, QStringLiteral("en"), same), QStringLiteral("Prompt improved · 3 cr"));
    EXPECT_EQ(improvedNote(2.5, QStringLiteral("en"), same), QStringLiteral("Prompt improved · 2.5 cr"));
    EXPECT_EQ(improvedNote(2.5, QStringLiteral("de"), same), QStringLiteral("Prompt improved · 2,5 cr"));
    // Both decimals stay: 1.96 is not rounded to 2, so the note gives the cost as it was. The
    // German case above changes only the decimal sign.
    EXPECT_EQ(improvedNote(1.96, QStringLiteral("en"), same), QStringLiteral("Prompt improved · 1.96 cr"));
}

TEST(CreateAttachments, WhatThePagesTakeAndWhatTheyRefuse)
{
    // The names steer nothing: every file on this computer goes on to the gate, a web address is named.
    const QList<QUrl> dropped{QUrl::fromLocalFile(QStringLiteral("/tmp/a.PNG")), QUrl::fromLocalFile(QStringLiteral("/tmp/brief.pdf")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4")), QUrl(QStringLiteral("https://example.com/b.png")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/.png"))};
    const AttachSplit split = splitFiles(dropped);
    // The order of the drop is kept, and even ".png", a name with nothing before the dot, goes
    // through. Being a local file is the whole test at this step; the PDF passes too.
    EXPECT_EQ(split.accepted, (QList<QUrl>{dropped[0], dropped[1], dropped[2], dropped[4]}));
    // A refused address is named by its last part alone, which is what the person can recognise.
    EXPECT_EQ(split.refused, QStringList{QStringLiteral("b.png")}) << "only files on this computer";
    EXPECT_EQ(createAttachKinds(CreationKind::image), ChosenFileKinds(ChosenFileKind::picture));
    EXPECT_EQ(createAttachKinds(CreationKind::video), ChosenFileKind::picture | ChosenFileKind::video);
    EXPECT_TRUE(createAttachFileTypes(CreationKind::image).contains(QStringLiteral("heic")));
    EXPECT_FALSE(createAttachFileTypes(CreationKind::image).contains(QStringLiteral("mp4")));
    EXPECT_TRUE(createAttachFileTypes(CreationKind::video).contains(QStringLiteral("mp4")));

    const auto same = [](const QString &key) { return key; };
    EXPECT_EQ(refusedAttachmentsText({QStringLiteral("brief.pdf")}, CreationKind::image, same),
        QStringLiteral("Not attached: brief.pdf. Only pictures can be attached here."));
    // Nothing refused gives an empty text, not a sentence with a gap where the names belong.
    EXPECT_TRUE(refusedAttachmentsText({}, CreationKind::image, same).isEmpty());

    // Four of four is full, and the help then changes to the reason. The text still holds its
    // "%lld" placeholder, so the caller has to fill in the limit before showing it.
    EXPECT_EQ(attachButtonState(CreationKind::image, 4, 4), (AttachButtonState{true, QStringLiteral("This engine takes up to %lld reference pictures.")}));
    EXPECT_EQ(attachButtonState(CreationKind::image, 4, 3).full, false);
    // No limit given means never full, even with nine attached.
    EXPECT_EQ(attachButtonState(CreationKind::image, std::nullopt, 9).full, false);
    // The limit does not close the button on the video page: five attached against a limit of one
    // still leaves it open, with its usual help.
    EXPECT_EQ(attachButtonState(CreationKind::video, 1, 5), (AttachButtonState{false, QStringLiteral("Attach a picture to make a video out of it")}));
    EXPECT_EQ(attachButtonState(CreationKind::music, std::nullopt, 0).help, QStringLiteral("Attach a picture to edit it"));
}

// A newcomer's first picture is priced at "1K" only when nothing was handed over, no size was ever picked, the
// library is empty, the page makes pictures and the engine offers "1K".
TEST(CreateRules, TheFirstAppearanceTakesTheSmallestPictureSize)
{
    const std::vector<StudioChoiceConfiguration> offered{{QStringLiteral("1K"), QStringLiteral("1K"), std::nullopt},
        {QStringLiteral("2K"), QStringLiteral("2K"), std::nullopt}};
    const std::vector<StudioChoiceConfiguration> without1K{{QStringLiteral("2K"), QStringLiteral("2K"), std::nullopt}};
    const struct {
        const char *name;
        // The values in order are a prompt handed over, a size picked before, an empty library,
        // the page's kind and the sizes offered. Each row after the first departs from the
        // newcomer in one of them, so a failing row names the condition that broke.
        FirstAppearance first;
        std::optional<QString> size;
    } cases[] = {
        {"a newcomer", {false, false, true, CreationKind::image, offered}, QStringLiteral("1K")},
        {"a prompt handed over", {true, false, true, CreationKind::image, offered}, std::nullopt},
        {"a size picked before", {false, true, true, CreationKind::image, offered}, std::nullopt},
        {"a piece in the library", {false, false, false, CreationKind::image, offered}, std::nullopt},
        {"the video page", {false, false, true, CreationKind::video, offered}, std::nullopt},
        {"no 1K offered", {false, false, true, CreationKind::image, without1K}, std::nullopt},
        {"no sizes at all", {false, false, true, CreationKind::image, {}}, std::nullopt},
    };
    for (const auto &each : cases)
        EXPECT_EQ(firstAppearanceImageResolution(each.first), each.size) << each.name;
}

// A size picked before comes back only while it is offered and not held already; a stored value of another type
// (a hand-edited settings file) is no size.
TEST(CreateRules, APickedSizeComesBackWhileItIsOffered)
{
    const std::vector<StudioChoiceConfiguration> offered{{QStringLiteral("1K"), QStringLiteral("1K"), std::nullopt},
        {QStringLiteral("2K"), QStringLiteral("2K"), std::nullopt}, {QStringLiteral("4K"), QStringLiteral("4K"), std::nullopt}};
    const QString held = QStringLiteral("2K");
    const struct {
        const char *name;
        // Held as a QVariant because a stored setting can be missing or of another type; the last
        // row is a number and the fourth holds nothing.
        QVariant stored;
        // No value means the draft's size is left alone. That is also the answer for "2K", which
        // is offered but held already, so there is nothing to change.
        std::optional<QString> size;
    } cases[] = {
        {"a size offered", QStringLiteral("4K"), QStringLiteral("4K")},
        {"the size held already", QStringLiteral("2K"), std::nullopt},
        {"a size no longer offered", QStringLiteral("8K"), std::nullopt},
        {"nothing stored", QVariant(), std::nullopt},
        {"an empty text", QString(), std::nullopt},
        {"a number", QVariant(4), std::nullopt},
    };
    for (const auto &each : cases)
        EXPECT_EQ(restoredPickedSize(each.stored, held, offered), each.size) << each.name;
    // With an empty list no stored size can match, so even "4K", restored in the first row, is not
    // brought back.
    EXPECT_EQ(restoredPickedSize(QStringLiteral("4K"), held, {}), std::nullopt) << "no sizes at all";
}
