// The composer's rules: its texts, where picked files go, the lists and limits of its controls, the rail for each
// kind and engine, the input slots and the model picker's rows, over the runs fixture.
#include "Tessary/create/studio/ComposerRules.h"

#include "Tessary/create/screen/CreateRules.h"
#include "tests/create/studio/ComposerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

// Returns every key as it is, so the expected texts in these tests are the untranslated keys.
const ComposerTexts kTexts = [](const QString &key) { return key; };

} // namespace

// Goes through the composer's texts from the title to the button's help. The draft edits in the
// first part build on one another: a field keeps its value until a later edit changes it.
TEST(ComposerRules, TitleSummaryHintAndProgress)
{
    ComposerFixture fixture;
    // No tool serves a music draft here: without a tool name or model the title asks for a model.
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::music; });
    EXPECT_EQ(composerModelTitle(*fixture.runs, kTexts), QStringLiteral("Choose model"));
    fixture.editDraft([](GenerationDraft &draft) { draft.model = QStringLiteral("suno_v4-5"); });
    EXPECT_EQ(composerModelTitle(*fixture.runs, kTexts), QStringLiteral("Choose model")) << "a model without a tool";
    // The model from the step before is still set, yet the title comes from the tool's name:
    // underscores and hyphens become spaces and each word gets a capital.
    fixture.editDraft([](GenerationDraft &draft) { draft.toolName = QStringLiteral("make_music-fast"); });
    EXPECT_EQ(composerModelTitle(*fixture.runs, kTexts), QStringLiteral("Make Music Fast"));
    // A picture with a tool but no model or tool name: the provider; with a model: its label, else readable.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::image;
        draft.toolName.clear();
        draft.model.clear();
    });
    // With the tool name and the model both cleared, the title falls back to the name of the
    // fixture's provider.
    EXPECT_EQ(composerModelTitle(*fixture.runs, kTexts), QStringLiteral("Own"));
    fixture.editDraft([](GenerationDraft &draft) { draft.model = QStringLiteral("flux-pro"); });
    EXPECT_EQ(composerModelTitle(*fixture.runs, kTexts), QStringLiteral("Flux Pro"));
    // No label is known for this id, so it is made readable in the same way as a tool's name.
    fixture.editDraft([](GenerationDraft &draft) { draft.model = QStringLiteral("ultra_v2-pro"); });
    EXPECT_EQ(composerModelTitle(*fixture.runs, kTexts), QStringLiteral("Ultra V2 Pro"));

    // One draft and the summary it must give; an empty text means that the field is not set.
    struct Summary {
        CreationKind kind;
        const char *aspect;
        qint64 seconds;
        const char *resolution;
        const char *voice;
        const char *expected;
    };
    // Only 2k has a label here. The 1:1 image rows show the difference: 2k appears as "2K", while
    // 4k is not in the list and appears as it was written.
    const std::vector<StudioChoiceConfiguration> resolutions{{QStringLiteral("2k"), QStringLiteral("2K"), std::nullopt}};
    // Each kind shows only the fields that matter to it. The 5 seconds on the image and speech
    // rows and the 16:9 on the music row are set but must not appear, and an unset part leaves no
    // stray comma.
    for (const Summary &row : std::initializer_list<Summary>{
             {CreationKind::video, "16:9", 8, "", "", "Video, 16:9, 8s"},
             {CreationKind::video, "", 5, "", "", "Video, 5s"},
             {CreationKind::image, "", 5, "", "", "Image"},
             {CreationKind::image, "1:1", 5, "2k", "", "Image, 1:1, 2K"},
             {CreationKind::image, "1:1", 5, "4k", "", "Image, 1:1, 4k"},
             {CreationKind::music, "16:9", 30, "", "", "Music, 30s"},
             {CreationKind::speech, "", 5, "", "nova", "Speech, nova"},
             {CreationKind::speech, "", 5, "", "", "Speech"},
         }) {
        GenerationDraft draft;
        draft.kind = row.kind;
        draft.aspectRatio = QString::fromLatin1(row.aspect);
        draft.durationSeconds = row.seconds;
        draft.imageResolution = QString::fromLatin1(row.resolution);
        draft.voiceID = QString::fromLatin1(row.voice);
        EXPECT_EQ(composerSettingsSummary(draft, resolutions, kTexts), QString::fromLatin1(row.expected));
    }

    GenerationDraft video;
    video.kind = CreationKind::video;
    // A prompt of nothing but white space counts as none, so the invitation is shown in its place.
    video.prompt = QStringLiteral("  \n\t ");
    EXPECT_EQ(composerCollapsedHint(GenerationState::idle(), video, kTexts), QStringLiteral("Open to describe your next video."));
    video.prompt = QStringLiteral("\n A fox in the snow \n");
    // A failure does not push the prompt aside: the hint is the prompt with its outer spaces and
    // line breaks removed.
    EXPECT_EQ(composerCollapsedHint(GenerationState::failed(QStringLiteral("No")), video, kTexts), QStringLiteral("A fox in the snow"));
    // While a run is going its message comes before the prompt.
    EXPECT_EQ(composerCollapsedHint(GenerationState::running(QStringLiteral("Rendering"), 0.4), video, kTexts), QStringLiteral("Rendering"));

    // The percentage is cut, not rounded: 42.7 gives 42 and 99.9 gives 99, so the line does not
    // claim 100% before the run gets there.
    EXPECT_EQ(composerProgressText(GenerationState::running(QString(), 0.427)), std::optional<QString>(QStringLiteral("42%")));
    EXPECT_EQ(composerProgressText(GenerationState::running(QString(), 0.999)), std::optional<QString>(QStringLiteral("99%")));
    EXPECT_EQ(composerProgressText(GenerationState::running(QString())), std::nullopt);
    // NaN and infinity have no whole number to convert to, and the conversion is undefined in C++,
    // so they are treated like a missing fraction.
    EXPECT_EQ(composerProgressText(GenerationState::running(QString(), std::nan(""))), std::nullopt);
    EXPECT_EQ(composerProgressText(GenerationState::running(QString(), std::numeric_limits<double>::infinity())), std::nullopt);
    // Preparing has words but no fraction, so there is no percentage to show.
    EXPECT_EQ(composerProgressText(GenerationState::preparing(QStringLiteral("Uploading"))), std::nullopt);

    // The order of the answers: a running generation comes before the reason that blocks the
    // button, and the reason comes before the plain name of the action.
    EXPECT_EQ(composerGenerateHelp(true, QStringLiteral("Add a prompt"), CreationKind::image, kTexts),
        QStringLiteral("Generation is continuing in the gallery"));
    EXPECT_EQ(composerGenerateHelp(false, QStringLiteral("Add a prompt"), CreationKind::image, kTexts), QStringLiteral("Add a prompt"));
    EXPECT_EQ(composerGenerateHelp(false, std::nullopt, CreationKind::image, kTexts), QStringLiteral("Generate image"));
}

TEST(ComposerRules, WhatThePickerTakesForEachTarget)
{
    const QStringList pictures = pictureFileTypes();
    const QStringList clips = clipFileTypes();
    const QStringList sounds = soundFileTypes();
    // What the picker must offer for one target on one kind of page: the file types, and whether
    // several files may be picked at once.
    struct Row {
        ImportTarget target;
        CreationKind kind;
        QStringList types;
        bool several;
    };
    // Targets that hold one file take one: the first and last frame, the source video and an
    // element made from a clip. The plain reference depends on the page too, taking all three
    // types for video but only pictures for an image.
    for (const Row &row : std::initializer_list<Row>{
             {ImportTarget::forRole(ReferenceRole::reference), CreationKind::video, pictures + clips + sounds, true},
             {ImportTarget::forRole(ReferenceRole::reference), CreationKind::image, pictures, true},
             {ImportTarget::forRole(ReferenceRole::referenceImage), CreationKind::video, pictures, true},
             {ImportTarget::forRole(ReferenceRole::firstFrame), CreationKind::video, pictures, false},
             {ImportTarget::forRole(ReferenceRole::lastFrame), CreationKind::video, pictures, false},
             {ImportTarget::forRole(ReferenceRole::referenceVideo), CreationKind::video, clips, true},
             {ImportTarget::forRole(ReferenceRole::sourceVideo), CreationKind::video, clips, false},
             {ImportTarget::forRole(ReferenceRole::referenceAudio), CreationKind::video, sounds, true},
             {ImportTarget::forElement(QUuid::createUuid()), CreationKind::video, pictures, true},
             {ImportTarget::newElement(false), CreationKind::video, pictures, true},
             {ImportTarget::newElement(true), CreationKind::video, clips, false},
             {ImportTarget::voices(), CreationKind::video, sounds, true},
         }) {
        const ImportRule rule = importRule(row.target, row.kind);
        // The numbers of the target and the role name the row that failed, as all rows run through
        // the same two checks.
        EXPECT_EQ(rule.fileTypes, row.types) << int(row.target.which) << " " << int(row.target.role);
        EXPECT_EQ(rule.severalFiles, row.several) << int(row.target.which) << " " << int(row.target.role);
    }

    // What each target's list names is what the gate accepts there.
    EXPECT_EQ(fileKindsOf(pictures + clips + sounds), ChosenFileKind::picture | ChosenFileKind::video | ChosenFileKind::sound);
    // The single kind is wrapped as a set because fileKindsOf returns a set, even when only one
    // kind is in it.
    EXPECT_EQ(fileKindsOf(clips), ChosenFileKinds(ChosenFileKind::video));
    EXPECT_EQ(fileKindsOf(sounds), ChosenFileKinds(ChosenFileKind::sound));
    // The second sentence follows from the list of types passed in, so the words and the filter
    // cannot disagree.
    EXPECT_EQ(composerRefusedText({QStringLiteral("b.pdf")}, sounds, kTexts),
        QStringLiteral("Not attached: b.pdf. Only sounds can be attached here."));
    // With no refused names there is no text, not a sentence with a gap in it.
    EXPECT_EQ(composerRefusedText({}, sounds, kTexts), QString());
}

TEST(ComposerRules, ListsFallBackOnlyWhenAbsentAndCountsStayInRange)
{
    StudioUIConfiguration ui;
    // Nothing is configured yet, so the built-in lists answer with three entries each.
    EXPECT_EQ(imageQualityOptions(ui).size(), 3u);
    EXPECT_EQ(imageQualityOptions(ui)[2].detail, std::optional<QString>(QStringLiteral("Best visual fidelity")));
    EXPECT_EQ(imageBackgroundOptions(ui).size(), 3u);
    // An empty list is still a configured one. Only a missing value brings back the built-in list,
    // so a configuration can take the choices away altogether.
    ui.imageQualities = std::vector<StudioChoiceConfiguration>{};
    ui.imageBackgrounds = std::vector<StudioChoiceConfiguration>{{QStringLiteral("white"), QStringLiteral("White"), std::nullopt}};
    EXPECT_TRUE(imageQualityOptions(ui).empty()) << "an empty configured list is used as it is";
    EXPECT_EQ(imageBackgroundOptions(ui), *ui.imageBackgrounds);
    // A missing limit means 4. A configured one is used as it is but never below 1, so 0 and -3
    // both still allow one picture.
    for (const auto &[configured, expected] : std::initializer_list<std::pair<std::optional<qint64>, qint64>>{
             {std::nullopt, 4}, {0, 1}, {-3, 1}, {1, 1}, {8, 8}}) {
        ui.maximumImageCount = configured;
        EXPECT_EQ(maximumImageCount(ui), expected);
    }

    // The detail follows the dot only when there is one; an empty detail counts as none, so no
    // separator is left at the end.
    EXPECT_EQ(composerOptionTitle(QStringLiteral("High"), QStringLiteral("Best"), kTexts), QStringLiteral("High  ·  Best"));
    EXPECT_EQ(composerOptionTitle(QStringLiteral("High"), QString(), kTexts), QStringLiteral("High"));
    EXPECT_EQ(composerOptionTitle(QStringLiteral("High"), std::nullopt, kTexts), QStringLiteral("High"));
    const std::vector<StudioChoiceConfiguration> options = imageQualityOptions(StudioUIConfiguration{});
    EXPECT_EQ(composerChoiceTitle(QStringLiteral("high"), options, kTexts), QStringLiteral("High"));
    // An id outside the list is shown as itself, so a value the options do not name still has a
    // title.
    EXPECT_EQ(composerChoiceTitle(QStringLiteral("ultra"), options, kTexts), QStringLiteral("ultra"));

    const DurationRangeConfiguration range{3, 15, 5};
    // Listed lengths come first even when a range is given too; the slider is for a range alone,
    // and with neither there is nothing to choose from.
    EXPECT_EQ(durationContent({5, 10}, range), DurationContent::options) << "options win over a range";
    EXPECT_EQ(durationContent({}, range), DurationContent::slider);
    EXPECT_EQ(durationContent({}, std::nullopt), DurationContent::nothing);
    // Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3, while 7.49 stays at 7. A
    // value as large as 1e300 is held at the 32-bit maximum, because converting a number that does
    // not fit is undefined.
    for (const auto &[value, seconds] : std::initializer_list<std::pair<double, qint64>>{
             {2.5, 3}, {-2.5, -3}, {7.5, 8}, {7.49, 7}, {4.0, 4}, {1e300, std::numeric_limits<qint32>::max()}}) {
        EXPECT_EQ(sliderSeconds(value), seconds) << value;
    }
    EXPECT_EQ(sliderSeconds(7.5, range), 8);
    // With a range the rounded value is also held to its ends: 99 becomes 15 and -4 becomes 3.
    EXPECT_EQ(sliderSeconds(99, range), 15) << "a drag never writes past the range";
    EXPECT_EQ(sliderSeconds(-4, range), 3);
    // NaN fails every comparison, so holding it between two ends does not catch it by itself; it
    // must come out as the lower end.
    EXPECT_EQ(sliderSeconds(std::nan(""), range), 3);

    // One step down stops at 1 and one step up stops at the maximum. A count already past a
    // lowered maximum, 6 of 4, goes down by one to 5 but up straight to 4.
    for (const auto &[count, maximum, less, more] : std::initializer_list<std::tuple<qint64, qint64, qint64, qint64>>{
             {1, 4, 1, 2}, {2, 4, 1, 3}, {4, 4, 3, 4}, {6, 4, 5, 4}, {1, 1, 1, 1}}) {
        EXPECT_EQ(stepperLess(count), less) << count;
        EXPECT_EQ(stepperMore(count, maximum), more) << count << "/" << maximum;
    }
}

// Uses one set of limits and one draft that grow through the test, so later checks depend on what
// earlier ones added or removed.
TEST(ComposerRules, SlotsElementsAndVoicesFollowTheEngineLimits)
{
    VideoToolCapabilities caps;
    caps.supportsReferences = true;
    caps.maximumReferences = 1;
    caps.supportsReferenceImages = true;
    caps.maximumReferenceImages = 4;
    caps.supportsFirstFrame = caps.supportsLastFrame = caps.supportsSourceVideo = true;
    GenerationDraft draft;
    draft.kind = CreationKind::video;
    for (int index = 0; index < 3; ++index)
        draft.references.push_back(runsReference(ReferenceRole::referenceImage));
    // A slot for several files shows how many it holds; three of four still leaves room for one
    // more.
    EXPECT_EQ(slotDetail(caps, ReferenceRole::referenceImage, 3), QStringLiteral("3/4"));
    EXPECT_TRUE(roleHasRoom(caps, draft, ReferenceRole::referenceImage));
    draft.references.push_back(runsReference(ReferenceRole::referenceImage));
    EXPECT_FALSE(roleHasRoom(caps, draft, ReferenceRole::referenceImage)) << "the slot goes at the limit";
    // A limit of 1 has no count worth showing. Once the limit is raised to 2 below, the same empty
    // slot reads "0/2".
    EXPECT_EQ(slotDetail(caps, ReferenceRole::reference, 0), QStringLiteral("Optional"));
    caps.maximumReferences = 2;
    EXPECT_EQ(slotDetail(caps, ReferenceRole::reference, 0), QStringLiteral("0/2"));
    EXPECT_EQ(slotDetail(caps, ReferenceRole::firstFrame, 0), QStringLiteral("Start"));
    EXPECT_EQ(slotDetail(caps, ReferenceRole::lastFrame, 0), QStringLiteral("End"));
    EXPECT_EQ(slotDetail(caps, ReferenceRole::sourceVideo, 0), QStringLiteral("Required for edit"));
    // The Create page's panel: every group with room for one file only says "Optional", a clip's source says what
    // it is for.
    caps.supportsReferenceVideos = true;
    caps.maximumReferenceVideos = 1;
    EXPECT_EQ(inputsPanelDetail(caps, ReferenceRole::referenceVideo, 0), QStringLiteral("Optional"));
    // Unlike the groups for one file, these show a count even though two and one of their places
    // are taken.
    EXPECT_EQ(inputsPanelDetail(caps, ReferenceRole::referenceImage, 2), QStringLiteral("2/4"));
    EXPECT_EQ(inputsPanelDetail(caps, ReferenceRole::reference, 1), QStringLiteral("1/2"));
    EXPECT_EQ(inputsPanelDetail(caps, ReferenceRole::sourceVideo, 0), QStringLiteral("The clip to change"));
    EXPECT_EQ(inputsPanelTitle(ReferenceRole::referenceVideo), QStringLiteral("Reference clips"));
    EXPECT_EQ(inputsPanelTitle(ReferenceRole::sourceVideo), QStringLiteral("Source video"));
    // No number was set for the frames: a frame slot holds one file, and filling the first leaves
    // the last one open.
    draft.references.push_back(runsReference(ReferenceRole::firstFrame));
    EXPECT_FALSE(roleHasRoom(caps, draft, ReferenceRole::firstFrame));
    EXPECT_TRUE(roleHasRoom(caps, draft, ReferenceRole::lastFrame));

    // Removal goes by identity: an entry already gone removes nothing.
    const QUuid first = draft.references.front().id;
    EXPECT_TRUE(removeReferenceByID(draft, first));
    // Four reference images and the first frame made five entries, so four are left. The second
    // try with the same id must leave that number alone.
    EXPECT_EQ(draft.references.size(), 4u);
    EXPECT_FALSE(removeReferenceByID(draft, first));
    EXPECT_FALSE(removeElementByID(draft, QUuid::createUuid()));
    EXPECT_FALSE(removeVoiceByID(draft, QUuid::createUuid()));
    EXPECT_EQ(draft.references.size(), 4u);

    // The strip needs three things: the video kind, known capabilities, and at least one input the
    // engine takes. Each of these lines lacks one of them.
    EXPECT_FALSE(showsInputsStrip(CreationKind::video, std::nullopt));
    EXPECT_FALSE(showsInputsStrip(CreationKind::image, caps));
    EXPECT_FALSE(showsInputsStrip(CreationKind::video, VideoToolCapabilities{}));
    VideoToolCapabilities voicesOnly;
    voicesOnly.supportsVoiceReferences = true;
    voicesOnly.maximumVoiceReferences = 1;
    // A single voice slot is enough to bring up the strip, though no picture or clip is taken.
    EXPECT_TRUE(showsInputsStrip(CreationKind::video, voicesOnly));

    // Elements: 2–4 angles always, one clip only with element clips; limits on elements and voices.
    VideoToolCapabilities kit;
    // A second set of limits with room for one element and one voice, so a single entry of each is
    // enough to reach them.
    kit.supportsElements = true;
    kit.maximumElements = 1;
    kit.supportsVoiceReferences = true;
    kit.maximumVoiceReferences = 1;
    EXPECT_EQ(addElementItems(kit).size(), 1u);
    EXPECT_EQ(addElementItems(kit).front().target, ImportTarget::newElement(false));
    kit.supportsElementVideos = true;
    // Stops the test if the second item is missing, since the next lines read it by index.
    ASSERT_EQ(addElementItems(kit).size(), 2u);
    EXPECT_EQ(addElementItems(kit)[1].title, QStringLiteral("One reference video"));
    EXPECT_EQ(addElementItems(kit)[1].target, ImportTarget::newElement(true));
    GenerationDraft withKit;
    EXPECT_TRUE(canAddElement(kit, withKit));
    EXPECT_TRUE(canAddVoice(kit, withKit));
    // Both lists now hold one of one, so neither kind can be added any more.
    withKit.klingElements.push_back({QUuid::createUuid(), QStringLiteral("A"), {runsReference(ReferenceRole::klingElementImage)}});
    withKit.klingVoices.push_back(runsReference(ReferenceRole::klingVoice));
    EXPECT_FALSE(canAddElement(kit, withKit));
    EXPECT_FALSE(canAddVoice(kit, withKit));
    // Indexes start at 0 but the names at 1, so index 1 is the second element.
    EXPECT_EQ(elementPreviewTitle(1), QStringLiteral("@Element2"));

    // The attach menu of a video engine without plain roles starts with the divider before the element items.
    const std::vector<AttachItem> items = attachItems(CreationKind::video, kit);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].dividerBefore);
    EXPECT_EQ(items[0].title, QStringLiteral("Element · image angles"));
    EXPECT_EQ(items[1].title, QStringLiteral("Element · reference video"));
    EXPECT_EQ(items[2].title, QStringLiteral("Voice sample"));
    EXPECT_EQ(items[2].target, ImportTarget::voices());
    // An image page without known video capabilities still offers its one reference item, and with
    // no item before it there is no divider.
    EXPECT_EQ(attachItems(CreationKind::image, std::nullopt),
        (std::vector<AttachItem>{{QStringLiteral("Reference image"), ImportTarget::forRole(ReferenceRole::reference), false}}));

    // Drops go to the first role with room.
    EXPECT_EQ(dropTarget(CreationKind::video, caps, draft), ImportTarget::forRole(ReferenceRole::reference));
    draft.references.push_back(runsReference(ReferenceRole::reference));
    draft.references.push_back(runsReference(ReferenceRole::reference));
    // Two plain references fill their role, so the drop moves on to the reference images. They
    // have room only because one was removed above: three of four.
    EXPECT_EQ(dropTarget(CreationKind::video, caps, draft), ImportTarget::forRole(ReferenceRole::referenceImage));
    // For an image the target stays the plain reference, although the same draft has used up the
    // video limit for it.
    EXPECT_EQ(dropTarget(CreationKind::image, caps, draft), ImportTarget::forRole(ReferenceRole::reference));
}

TEST(ComposerRules, TheRailForEachKindAndEngine)
{
    using enum RailControl;
    ComposerFixture fixture;
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::image; });
    // The exact order is compared, dividers included, so a divider left doubled or at an end would
    // fail as well.
    EXPECT_EQ(railControls(*fixture.runs), (std::vector<RailControl>{modelButton, divider, attachMenu, divider, aspectRatio,
                                              divider, quality, divider, resolution, divider, background, divider, imageCount}));

    // The Kling family has two variants; its tool makes sound and has no resolution or bitrate, so the sound
    // switch follows the length's divider.
    fixture.useVideo("kling_v2-std");
    // Stops the test when no family is selected, because the next line reads through the value.
    ASSERT_TRUE(fixture.runs->selectedVideoModelFamily());
    EXPECT_EQ(fixture.runs->selectedVideoModelFamily()->label, QStringLiteral("Kling 2"));
    EXPECT_EQ(railControls(*fixture.runs), (std::vector<RailControl>{familyMenu, divider, variantMenu, divider, attachMenu,
                                              divider, aspectRatio, divider, duration, divider, sound}));
    // Veo 3 is a family of its own: no variant menu.
    fixture.useVideo("veo-3");
    // The variant menu goes together with its divider, so the family menu is followed by just one.
    EXPECT_EQ(railControls(*fixture.runs), (std::vector<RailControl>{familyMenu, divider, attachMenu, divider, aspectRatio,
                                              divider, duration, divider, sound}));
    // The number decides whether the provider is named: with 1 the family's label is enough, with
    // 2 the provider's name goes in front to tell equal labels apart. Choosing Veo 3 did not
    // change the order, as Kling 2 is still in front.
    EXPECT_EQ(familyItemText(fixture.runs->videoModelFamilies().front(), 1), QStringLiteral("Kling 2"));
    EXPECT_EQ(familyItemText(fixture.runs->videoModelFamilies().front(), 2), QStringLiteral("Own · Kling 2"));

    // Music has neither shape nor quality controls; its length has a button of its own in place of
    // the duration control used for video.
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::music; draft.durationSeconds = 30; });
    EXPECT_EQ(railControls(*fixture.runs), (std::vector<RailControl>{modelButton, divider, attachMenu, divider, lengthButton}));

    // Without reference pictures in the configuration no kind has the attach menu.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) { document.features.referenceImages = false; });
    // Checked for the music draft left from above and then for an image, both of which had the
    // menu before the setting was turned off.
    EXPECT_FALSE(railShowsAttach(*fixture.runs));
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::image; });
    EXPECT_FALSE(railShowsAttach(*fixture.runs));
}

TEST(ComposerRules, ModelPickerSearchSelectionAndCount)
{
    ComposerFixture fixture;
    // A second provider for the fixture, added without any connection, so its group starts with
    // nothing but the row that asks to connect.
    const MCPProvider other{QUuid::createUuid(), QStringLiteral("Studio Two"), QUrl(QStringLiteral("https://two.example/mcp")),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
    // The list is copied, extended and set again as a whole, after which the selection is put back
    // on the fixture's own provider.
    auto providers = fixture.model->providers();
    providers.push_back(other);
    fixture.model->setProviders(providers);
    fixture.model->setSelectedProviderID(fixture.provider.id);
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::image;
        draft.toolName.clear();
        draft.model.clear();
    });
    // Flattens the groups into one list of texts, with "# " before a provider's name and "* "
    // before the selected row. One comparison then covers the order, the headings, the rows and
    // the mark.
    const auto titles = [&](const QString &search) {
        QStringList shown;
        for (const ModelPickerGroup &group : modelPickerGroups(*fixture.runs, search, kTexts)) {
            shown.append(QStringLiteral("# ") + group.providerName);
            for (const ModelPickerRow &row : group.rows)
                shown.append((row.selected ? QStringLiteral("* ") : QString()) + row.title);
        }
        return shown;
    };

    // The empty tool and model mark the first ranked tool's automatic row; the provider that never connected
    // shows only its empty row.
    EXPECT_EQ(titles({}), (QStringList{"# managed", "Connect to discover models", "# Own", "* Automatic · Make Image",
                              "Flux Pro", "Imagen 4", "Seedream 4", "# Studio Two", "Connect to discover models"}));
    const std::vector<ModelPickerGroup> groups = modelPickerGroups(*fixture.runs, {}, kTexts);
    // The sizes are settled before anything is read by index. Group 1 is Own, whose row 0 is the
    // automatic one and row 1 Flux Pro; group 2 is Studio Two.
    ASSERT_EQ(groups.size(), 3u);
    ASSERT_EQ(groups[1].rows.size(), 4u);
    EXPECT_EQ(groups[1].rows[1].hint, QStringLiteral("Available through Own")) << "a tool without description";
    // The row that asks to connect is a row like the others but is marked as not connected.
    EXPECT_FALSE(groups[2].rows[0].connected);

    // A search text and the flattened list it must leave. An empty list means that the headings
    // are gone too.
    struct Search {
        const char *text;
        QStringList rows;
    };
    for (const Search &search : std::initializer_list<Search>{
             // One model label: its tool with the automatic row and that row only; capitals alike.
             {"flux", {"# Own", "* Automatic · Make Image", "Flux Pro"}},
             {"FLUX", {"# Own", "* Automatic · Make Image", "Flux Pro"}},
             // The tool's name: all its rows.
             {"make_image", {"# Own", "* Automatic · Make Image", "Flux Pro", "Imagen 4", "Seedream 4"}},
             // The provider's name only: its heading and its empty row.
             {"Studio", {"# Studio Two", "Connect to discover models"}},
             // The provider's name and one label of its tool: all the tool's rows.
             {"o", {"# Own", "* Automatic · Make Image", "Flux Pro", "Imagen 4", "Seedream 4", "# Studio Two", "Connect to discover models"}},
             // A single space is a filter like any other: two labels have one, and one provider's name.
             {" ", {"# Own", "* Automatic · Make Image", "Flux Pro", "Imagen 4", "# Studio Two", "Connect to discover models"}},
             {"nothing", {}},
         }) {
        EXPECT_EQ(titles(QString::fromUtf8(search.text)), search.rows) << search.text;
    }

    // A connected provider whose name matches but none of whose tools does says the tools are not offered.
    fixture.connections->setServerInfo(other.id, MCPServerInfo{QStringLiteral("two"), std::nullopt, std::nullopt, {}});
    // Connected, but with 0 tools: the empty row must change its words from asking to connect to
    // saying that the service has nothing to offer here.
    fixture.model->setConnectionStatus(other.id, ConnectionStatus::connected(0));
    EXPECT_EQ(titles(QStringLiteral("Two")), (QStringList{"# Studio Two", "This service doesn’t make videos"}));
    // Own and Studio Two are counted, while the managed provider, which still asks to connect, is
    // not.
    EXPECT_EQ(connectedProviderCount(*fixture.runs), 2);
    fixture.model->setConnectionStatus(other.id, ConnectionStatus::disconnected());
    // The server info set above is still there, so it is the connection status that takes the
    // provider out of the count.
    EXPECT_EQ(connectedProviderCount(*fixture.runs), 1);

    // Choosing a model row moves the mark to it.
    fixture.runs->selectSource(fixture.provider.id, QStringLiteral("make_image"), QStringLiteral("flux-pro"));
    // The provider, the tool and the model must all match. The automatic row of the same tool has
    // an empty model and loses its mark, and the same tool and model under the other provider are
    // not marked either.
    EXPECT_TRUE(modelPickerIsSelected(*fixture.runs, fixture.provider.id, QStringLiteral("make_image"), QStringLiteral("flux-pro")));
    EXPECT_FALSE(modelPickerIsSelected(*fixture.runs, fixture.provider.id, QStringLiteral("make_image"), QString()));
    EXPECT_FALSE(modelPickerIsSelected(*fixture.runs, other.id, QStringLiteral("make_image"), QStringLiteral("flux-pro")));
}
