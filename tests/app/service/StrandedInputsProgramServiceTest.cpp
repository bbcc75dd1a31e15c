// Every road that holds a person's inputs, in the program on the stand-in's engines, when the person changes the
// engine to one that cannot take something they gave: the input is still shown with its own remove control, the
// road says what the engine cannot take, and nothing is priced, uploaded, sent or charged with it left out (the
// stand-in's log and ledger); once it is removed through that control, the confirmed call carries what is left.
//
// The roads that used to trim or clear a person's inputs on an engine, model or mode change, and what each does now:
// - the Video page (applySourceSelection): files of a kind the engine takes none of, more of a kind than it takes,
//   Kling elements, their pictures and voice samples, and the shots of a clip of several shots, all dropped
//   silently; now kept, shown on the page's panel and its shot editor, and named under the prompt;
// - the Image page (conformDraftToEngine): the pictures past the model's count, cut with a sentence on the activity
//   line the page does not show; now kept, counted ("2/1") and named under the prompt;
// - the studio composer: the same draft and panel as the Video page, where the sentence is said under the inputs;
// - the scene editor's inputs for a clip (SceneModelInputs): kept and marked "Not used by this model", but the clip
//   was priced and started without them (and without any on the project's engine); now no clip starts while one
//   is there, and the sentence is said under them;
// - the music form and speech: nothing is trimmed on an engine change there (an inspiration, a voice or lyrics the
//   engine has no place for stays and is named, MusicInspoForm and UntakenInputsService); the stand-in's music
//   engines all take the same inputs, so no change of engine strands one here.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/CreateQuotes.h"
#include "Tessary/create/studio/ComposerInputs.h"
#include "Tessary/create/studio/ComposerView.h"
#include "Tessary/create/studio/VideoInputsPanel.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/GenerationSettingsView.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/PopoverMenu.h"
#include "tests/support/DamagedMediaFiles.h"
#include "tests/support/DroppedFiles.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/ScriptedFileChooser.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

// The program on the stand-in's raw generation tools at 8 credits, with the routing they need, its pictures engine
// stating per model how many reference pictures it takes and its Kling engine making several shots; a confirmed call
// is answered with its finished piece.
struct StrandedOnStandIn {
    // `knobs` adds to the stand-in's scenario (the music tool's schema).
    explicit StrandedOnStandIn(const QJsonObject &knobs = {})
        : standIn(ProgramOnStandIn::Setup{withKnobs(QJsonObject{{QStringLiteral("rawGenerationTools"), true},
                                              {QStringLiteral("generationPrice"), 8},
                                              {QStringLiteral("imageReferenceRules"), true},
                                              {QStringLiteral("videoMultiShot"), true},
                                              {QStringLiteral("generationReply"), QStringLiteral("media")}}, knobs),
              [this](AppEnvironment &environment) { environment.fileChooser = chooser; }, {}})
        , model(*standIn.program->model())
        , runs(*GenerationRuns::of(model))
    {
        useServedGenerationRouting(model, standIn.service);
        MCPStoredCredential key;
        key.secret = standIn.service.key();
        run(ProviderConnections::of(model)->connect(model.selectedProviderID(), key, true, true));
        model.setRequiresWelcome(false);
        model.setShowsFirstFilmIntro(false);
        standIn.program->window().show();
    }

    // The page of a kind, its controls and (for clips) its inputs panel, once shown.
    CreateControls *open(AppTool tool)
    {
        RootView &root = standIn.program->window().root();
        root.navigator().open(tool);
        CreateControls *controls = nullptr;
        (void)waitUntil([&] {
            controls = root.detail() ? root.detail()->findChild<CreateControls *>() : nullptr;
            return controls && controls->isVisible();
        }, std::chrono::seconds(20));
        return controls;
    }
    [[nodiscard]] VideoInputsPanel *pagePanel() const
    {
        QWidget *page = standIn.program->window().root().detail();
        return page ? page->findChild<VideoInputsPanel *>() : nullptr;
    }

    // A fresh draft of the kind on the tool and model, with a prompt.
    void fresh(CreationKind kind, const char *tool, const char *engine)
    {
        GenerationDraft draft = model.draft();
        draft.kind = kind;
        draft.prompt = QStringLiteral("The keeper lights the lamp");
        draft.references.clear();
        draft.klingElements.clear();
        draft.klingVoices.clear();
        draft.videoShots.clear();
        draft.negativePrompt.clear();
        model.setDraft(draft);
        runs.selectSource(model.selectedProviderID(), QString::fromLatin1(tool), QString::fromLatin1(engine));
    }

    // Where the stand-in's log stands now.
    [[nodiscard]] qint64 mark() const
    {
        const QList<QAServiceLogEntry> heard = standIn.service.log();
        return heard.isEmpty() ? 0 : heard.last().sequence;
    }
    // The tools/call requests since `since`, by name, with their arguments.
    [[nodiscard]] std::vector<std::pair<QString, QJsonObject>> callsSince(qint64 since) const
    {
        std::vector<std::pair<QString, QJsonObject>> calls;
        for (const auto &entry : standIn.service.log(since, QStringLiteral("/mcp"))) {
            const auto body = QJsonDocument::fromJson(entry.body).object();
            if (body.value(QStringLiteral("method")).toString() != QLatin1String("tools/call"))
                continue;
            const auto params = body.value(QStringLiteral("params")).toObject();
            calls.emplace_back(params.value(QStringLiteral("name")).toString(), params.value(QStringLiteral("arguments")).toObject());
        }
        return calls;
    }
    [[nodiscard]] int totalCharges() const
    {
        return standIn.shown("/__generation").value(QStringLiteral("totalCharges")).toInt(-1);
    }
    [[nodiscard]] qsizetype received() const
    {
        return standIn.shown("/__uploads").value(QStringLiteral("received")).toArray().size();
    }

    // One charge more than `charges`, and the run that made it over.
    void chargedOnceThenDone(int charges) const
    {
        ASSERT_TRUE(waitUntil([&] { return totalCharges() == charges + 1; }, std::chrono::seconds(20)));
        ASSERT_TRUE(waitUntil([&] {
            const GenerationState::Case state = model.generationState().which;
            return state == GenerationState::Case::completed || state == GenerationState::Case::idle;
        }, std::chrono::seconds(30))) << model.generationState().text.toStdString();
    }

    [[nodiscard]] QuoteConfirmationView *confirmationSheet() const
    {
        QuoteConfirmationView *shown = nullptr;
        (void)waitUntil([&] {
            for (QuoteConfirmationView *view : standIn.program->window().findChildren<QuoteConfirmationView *>()) {
                if (view->isVisible())
                    shown = view;
            }
            return shown != nullptr;
        }, std::chrono::seconds(20));
        return shown;
    }


    static QJsonObject withKnobs(QJsonObject scenario, const QJsonObject &knobs)
    {
        for (auto knob = knobs.begin(); knob != knobs.end(); ++knob)
            scenario.insert(knob.key(), knob.value());
        return scenario;
    }

    std::shared_ptr<ScriptedFileChooser> chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnStandIn standIn;
    AppModel &model;
    GenerationRuns &runs;
};

// One road and one change of engine that strands an input.
struct Road {
    const char *name;
    // Gives the input on an engine that takes it, then changes the engine; false when either failed.
    std::function<bool()> giveThenChange;
    const char *said;
    // What the road shows of the input now (empty when it is gone), and what it says of it where the person looks.
    std::function<QStringList()> shown;
    std::function<QString()> saying;
    // Whether the road's own start button may be pressed, and a press (or, for a road without a price of its own,
    // its start).
    std::function<bool()> startable;
    std::function<void()> press;
    // Removes the input through its own control; then the road starts and the confirmed call holds `carried` (and
    // not `dropped`). A road with no confirmed call of its own here leaves `tool` empty.
    std::function<void()> remove;
    const char *tool;
    const char *carried;
    const char *dropped;
    // What a start by another way says, where it words it otherwise (the shots).
    const char *runSaid = nullptr;
};

QStringList chipNames(const QList<ReferenceChip *> &chips)
{
    QStringList names;
    for (ReferenceChip *chip : chips)
        names << chip->reference().url.fileName();
    return names;
}

} // namespace

TEST(StrandedInputsProgramService, AnInputTheNewEngineCannotTakeStaysShownIsNamedAndIsNeverSentWithoutIt)
{
    ASSERT_LISTED_INSTALLED("ffmpeg", "sox");
    QTemporaryDir folder;
    const auto picture = [&folder](const char *name) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
        return QUrl::fromLocalFile(path);
    };
    const QString clipPath = folder.filePath(QStringLiteral("keeper.mp4"));
    ASSERT_TRUE(ranTool(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
        QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=duration=1:size=160x120:rate=10"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clipPath}));
    const QString voicePath = folder.filePath(QStringLiteral("keeper.wav"));
    ASSERT_TRUE(ranTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
        QStringLiteral("-c"), QStringLiteral("1"), voicePath, QStringLiteral("synth"), QStringLiteral("1"), QStringLiteral("sine"),
        QStringLiteral("300")}));
    const QUrl start = picture("start.png");
    const QUrl end = picture("end.png");
    const QUrl lamp = picture("lamp.png");
    const QUrl tower = picture("tower.png");

    StrandedOnStandIn on;
    AppModel &model = on.model;
    CreateControls *controls = nullptr;
    VideoInputsPanel *panel = nullptr;
    const auto judged = [&](VideoInputsPanel *inputs) { return waitUntil([&] { return !inputs->judgingFiles(); }); };
    const auto pageSays = [&] { return controls ? controls->problemLabel()->text() : QString(); };
    const auto pageStartable = [&] { return controls->createButton()->isEnabled(); };
    const auto pagePress = [&] { controls->createButton()->click(); };

    // The studio composer over the program's model, beside the pages.
    std::unique_ptr<ComposerView> composer;
    VideoInputsPanel *composerPanel = nullptr;

    // The scene editor's clip inputs over the program's services, on the stand-in's clip engines.
    std::unique_ptr<SceneDetailModel> scene;
    std::unique_ptr<SceneModelInputsView> sceneInputs;
    const auto sceneSource = [&](const char *engine) -> QString {
        for (const GenerationSourceOption &source : scene->videoSources()) {
            if (source.toolName == u"generate_video" && source.model == QLatin1String(engine))
                return source.identity();
        }
        return {};
    };

    // The generation settings sheet over the program's runs, where "Avoid" is written.
    std::unique_ptr<GenerationSettingsView> settings;
    const auto avoid = [&](CreationKind kind, const char *tool, const char *engine) {
        on.fresh(kind, tool, engine);
        settings = std::make_unique<GenerationSettingsView>(on.runs);
        settings->show();
        if (!settings->negativePromptField())
            return false;
        settings->negativePromptField()->setPlainText(QStringLiteral("text, watermarks"));
        return model.draft().negativePrompt == u"text, watermarks";
    };
    const auto avoidShown = [&] {
        const QString words = settings->negativePromptField()->toPlainText();
        return words.isEmpty() ? QStringList() : QStringList{words};
    };
    const auto avoidCleared = [&] { settings->negativePromptField()->clear(); };
    const char *const avoidSaid = "This engine takes no “Avoid” words: remove them or choose another engine.";

    const std::vector<Road> roads{
        // Each page keeps its own words to avoid (the Image page's never reach the Video page): the Video page's own,
        // left from an engine that took them, where none of its engines takes them.
        {"the Video page: words to avoid, then Veo 3",
            [&] {
                if (!(controls = on.open(AppTool::video)))
                    return false;
                on.runs.selectSource(model.selectedProviderID(), QStringLiteral("generate_video"), QStringLiteral("veo-3"));
                GenerationDraft clip = model.draft();
                clip.prompt = QStringLiteral("The keeper lights the lamp");
                clip.negativePrompt = QStringLiteral("text, watermarks");
                model.setDraft(clip);
                settings = std::make_unique<GenerationSettingsView>(on.runs);
                settings->show();
                if (!settings->negativePromptField())
                    return false;
                return model.draft().kind == CreationKind::video && model.draft().model == u"veo-3"
                    && model.draft().negativePrompt == u"text, watermarks";
            },
            avoidSaid, avoidShown, pageSays, pageStartable, pagePress, avoidCleared, "generate_video", "text_prompt",
            "negative_prompt"},
        // The plain music schema has no place for them (no negative_prompt, no negative_tags).
        {"the Music page: words to avoid, the plain schema",
            [&] {
                if (!(controls = on.open(AppTool::music)))
                    return false;
                return avoid(CreationKind::music, "generate_music", "V6");
            },
            avoidSaid, avoidShown, pageSays, pageStartable, pagePress, avoidCleared, "generate_music", "prompt",
            "negative_tags"},
        {"the Video page: a last frame, an element and a voice sample, Kling 2.6 → Veo 3",
            [&] {
                if (!(controls = on.open(AppTool::video)) || !(panel = on.pagePanel()))
                    return false;
                on.fresh(CreationKind::video, "generate_video", "kling-2.6");
                panel->importFiles({start}, ImportTarget::forRole(ReferenceRole::firstFrame));
                judged(panel);
                panel->importFiles({end}, ImportTarget::forRole(ReferenceRole::lastFrame));
                judged(panel);
                panel->importFiles({QUrl::fromLocalFile(clipPath)}, ImportTarget::newElement(true));
                judged(panel);
                panel->importFiles({QUrl::fromLocalFile(voicePath)}, ImportTarget::voices());
                judged(panel);
                if (model.draft().references.size() != 2 || model.draft().klingElements.size() != 1
                    || model.draft().klingVoices.size() != 1 || on.runs.validateDraft())
                    return false;
                on.runs.selectSource(model.selectedProviderID(), QStringLiteral("generate_video"), QStringLiteral("veo-3"));
                return model.draft().model == u"veo-3";
            },
            "This engine takes no last frame, Kling elements or Kling voice samples: remove them or choose another engine.",
            [&] {
                QStringList shown = chipNames(panel->referenceChips());
                if (!panel->elementCards().isEmpty())
                    shown << QStringLiteral("element");
                if (!panel->voiceCards().isEmpty())
                    shown << QStringLiteral("voice sample");
                return shown;
            },
            pageSays, pageStartable, pagePress,
            [&] {
                for (ReferenceChip *chip : panel->referenceChips()) {
                    if (chip->reference().role == ReferenceRole::lastFrame)
                        chip->removeButton()->click();
                }
                (void)waitUntil([&] { return panel->referenceChips().size() == 1; });
                // The element of one clip goes with its clip.
                panel->elementCards().front()->chips().front()->removeButton()->click();
                (void)waitUntil([&] { return panel->elementCards().isEmpty(); });
                panel->voiceCards().front()->removeButton()->click();
            },
            "generate_video", "first_frame_url", "last_frame_url"},
        {"the Video page: two shots, Kling 2.6 → Veo 3",
            [&] {
                if (!(controls = on.open(AppTool::video)))
                    return false;
                on.fresh(CreationKind::video, "generate_video", "kling-2.6");
                if (!waitUntil([&] { return controls->shotModeChip()->isVisible(); })
                    || !chooseChipRow(controls->shotModeChip(), QStringLiteral("Multi-shot")))
                    return false;
                if (!waitUntil([&] { return controls->shotsEditor()->promptFields().size() == 2; }))
                    return false;
                controls->shotsEditor()->promptFields()[1]->setText(QStringLiteral("The beam sweeps the bay"));
                if (model.draft().videoShots.size() != 2 || on.runs.validateDraft())
                    return false;
                on.runs.selectSource(model.selectedProviderID(), QStringLiteral("generate_video"), QStringLiteral("veo-3"));
                return model.draft().model == u"veo-3";
            },
            "This engine makes one shot at a time.",
            [&] {
                QStringList shown;
                if (controls->shotsEditor()->isVisible()) {
                    for (QLineEdit *field : controls->shotsEditor()->promptFields())
                        shown << field->text();
                }
                return shown;
            },
            pageSays, pageStartable, pagePress,
            [&] { chooseChipRow(controls->shotModeChip(), QStringLiteral("Single shot")); },
            "generate_video", "text_prompt", "multi_prompt", "This engine takes no shots: remove them or choose another engine."},
        {"the Image page: two reference pictures, Imagen 4 → Flux Pro (one)",
            [&] {
                if (!(controls = on.open(AppTool::image)))
                    return false;
                on.fresh(CreationKind::image, "generate_image", "imagen-4");
                controls->attachFiles({lamp, tower});
                if (!waitUntil([&] { return !controls->judgingAttachments() && model.draft().references.size() == 2; })
                    || on.runs.validateDraft())
                    return false;
                return chooseChipRow(controls->engineChip(), QStringLiteral("Flux Pro")) && model.draft().model == u"flux-pro";
            },
            "This engine takes up to 1 reference file, but 2 were attached.",
            [&] {
                QStringList shown;
                for (QWidget *chip : controls->attachmentChips())
                    shown << chip->toolTip();
                if (auto *counter = controls->findChild<QLabel *>(QStringLiteral("CreateControls.attachments.counter")); counter && counter->isVisible())
                    shown << counter->text();
                return shown;
            },
            pageSays, pageStartable, pagePress,
            [&] { controls->attachmentChips().back()->findChild<QAbstractButton *>(QStringLiteral("CreateControls.attachment.remove"))->click(); },
            "generate_image", "reference_image_urls", nullptr},
        {"the Image page: a reference picture, Imagen 4 → Seedream 4 (none)",
            [&] {
                if (!(controls = on.open(AppTool::image)))
                    return false;
                on.fresh(CreationKind::image, "generate_image", "imagen-4");
                controls->attachFiles({lamp});
                if (!waitUntil([&] { return !controls->judgingAttachments() && model.draft().references.size() == 1; }))
                    return false;
                return chooseChipRow(controls->engineChip(), QStringLiteral("seedream-4")) && model.draft().model == u"seedream-4";
            },
            "This engine takes no reference image: remove it or choose another engine.",
            [&] {
                QStringList shown;
                for (QWidget *chip : controls->attachmentChips())
                    shown << chip->toolTip();
                return shown;
            },
            pageSays, pageStartable, pagePress,
            [&] { controls->attachmentChips().front()->findChild<QAbstractButton *>(QStringLiteral("CreateControls.attachment.remove"))->click(); },
            "generate_image", "prompt", "reference_image_urls"},
        {"the studio composer: a last frame, Kling 2.6 → Veo 3",
            [&] {
                if (!(controls = on.open(AppTool::video)))
                    return false;
                on.fresh(CreationKind::video, "generate_video", "kling-2.6");
                composer = std::make_unique<ComposerView>(model);
                composer->resize(900, 320);
                composer->show();
                if (!(composerPanel = composer->findChild<VideoInputsPanel *>()))
                    return false;
                composerPanel->importFiles({start}, ImportTarget::forRole(ReferenceRole::firstFrame));
                judged(composerPanel);
                composerPanel->importFiles({end}, ImportTarget::forRole(ReferenceRole::lastFrame));
                judged(composerPanel);
                if (model.draft().references.size() != 2 || on.runs.validateDraft())
                    return false;
                on.runs.selectSource(model.selectedProviderID(), QStringLiteral("generate_video"), QStringLiteral("veo-3"));
                return model.draft().model == u"veo-3";
            },
            "This engine takes no last frame: remove it or choose another engine.",
            [&] {
                (void)waitUntil([&] { return composerPanel->referenceChips().size() == qsizetype(model.draft().references.size()); });
                return chipNames(composerPanel->referenceChips());
            },
            [&] {
                return composerPanel->untakenLabel()->isVisibleTo(composer.get()) ? composerPanel->untakenLabel()->text() : QString();
            },
            [&] { return composer->generateButton()->isEnabled(); },
            [&] { composer->generateButton()->click(); },
            [&] {
                for (ReferenceChip *chip : composerPanel->referenceChips()) {
                    if (chip->reference().role == ReferenceRole::lastFrame)
                        chip->removeButton()->click();
                }
            },
            "generate_video", "first_frame_url", "last_frame_url"},
        {"the scene editor: a last frame, Kling 2.6 → Veo 3",
            [&] {
                StoryboardRendering *rendering = StoryboardRendering::of(model);
                if (!rendering)
                    return false;
                SceneDetailModel::Setup setup;
                setup.scene.id = QStringLiteral("scene-keeper");
                setup.scene.uid = QStringLiteral("scene-keeper");
                setup.scene.videoPrompt = QStringLiteral("The keeper climbs the stairs");
                setup.videoSources = rendering->storyboardGenerationSources(CreationKind::video);
                scene = std::make_unique<SceneDetailModel>(setup, SceneDetailModel::Services::of(model));
                const QString kling = sceneSource("kling-2.6");
                const QString veo = sceneSource("veo-3");
                if (kling.isEmpty() || veo.isEmpty())
                    return false;
                scene->setVideoSourceID(kling);
                sceneInputs = std::make_unique<SceneModelInputsView>(*scene);
                sceneInputs->show();
                on.chooser->answers = {end.toLocalFile()};
                run(scene->addVideoReference(ReferenceRole::lastFrame));
                if (scene->modelInputs().references.size() != 1 || scene->untakenInputs())
                    return false;
                scene->setVideoSourceID(veo);
                return scene->selectedVideoSource() && scene->selectedVideoSource()->model == u"veo-3";
            },
            "This engine takes no last frame: remove it or choose another engine.",
            [&] {
                QStringList shown;
                for (StoryboardReferenceChip *chip : sceneInputs->referenceChips())
                    shown << chip->reference().url.fileName();
                for (QLabel *mark : sceneInputs->unusedMarks()) {
                    if (!mark->isHidden())
                        shown << mark->text();
                }
                return shown;
            },
            [&] { return sceneInputs->untakenLabel() ? sceneInputs->untakenLabel()->text() : QString(); },
            // The editor here has no film to save into: only its inputs are asked.
            [&] { return scene->regenerateBlock(true) != SceneRegenerateBlock::untakenInputs; },
            [&] { EXPECT_FALSE(run(scene->saveAndGenerate(true))); },
            [&] { emit sceneInputs->referenceChips().front()->removeRequested(); },
            nullptr, nullptr, nullptr},
    };

    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(road.giveThenChange()) << model.draft().model.toStdString() << " "
                                           << on.runs.validateDraft().value_or(QString()).toStdString();
        const qint64 since = on.mark();
        const int charges = on.totalCharges();
        const qsizetype uploads = on.received();

        // Shown with its remove control, and said where the person looks.
        const QStringList shown = road.shown();
        EXPECT_FALSE(shown.isEmpty()) << "the input is still on the road";
        EXPECT_TRUE(waitUntil([&] { return road.saying() == QString::fromUtf8(road.said); }))
            << road.saying().toStdString();
        if (road.tool)
            EXPECT_EQ(on.runs.validateDraft(), QString::fromUtf8(road.said)) << "the Create pages and the composer ask one check";
        EXPECT_FALSE(road.startable());
        road.press();

        // A start by any other way (a kept shortcut, a menu) stops at the same sentence before anything is sent.
        if (road.tool) {
            on.runs.startGeneration(std::nullopt);
            ASSERT_TRUE(waitUntil([&] { return model.generationState().which == GenerationState::Case::failed; }));
            EXPECT_EQ(model.generationState().text, QString::fromUtf8(road.runSaid ? road.runSaid : road.said));
        }
        for (const auto &[name, arguments] : on.callsSince(since)) {
            EXPECT_FALSE(name.startsWith(u"upload")) << name.toStdString() << ": nothing uploaded";
            EXPECT_NE(arguments.value(QStringLiteral("confirm")), QJsonValue(true)) << name.toStdString() << ": nothing started";
        }
        EXPECT_EQ(on.received(), uploads);
        EXPECT_EQ(on.totalCharges(), charges) << "nothing charged";
        EXPECT_EQ(road.shown(), shown) << "the press took nothing away";

        // Removed through its own control: the road is free, and its call carries what is left.
        road.remove();
        EXPECT_TRUE(waitUntil([&] { return road.saying().isEmpty() && road.startable(); }, std::chrono::seconds(20)))
            << road.saying().toStdString();
        if (!road.tool)
            continue;
        const qint64 before = on.mark();
        // The price the page or the composer shows now, which the one charge is made at.
        const std::optional<double> shownPrice = CreateQuotes::shared(model).status(controls->settingsKeyNow()).price();
        ASSERT_TRUE(shownPrice.has_value());
        road.press();
        QuoteConfirmationView *sheet = on.confirmationSheet();
        ASSERT_NE(sheet, nullptr) << model.generationState().text.toStdString();
        sheet->confirm();
        std::vector<QJsonObject> confirmed;
        ASSERT_TRUE(waitUntil([&] {
            confirmed.clear();
            for (const auto &[name, arguments] : on.callsSince(before)) {
                if (name == QLatin1String(road.tool) && arguments.value(QStringLiteral("confirm")) == QJsonValue(true))
                    confirmed.push_back(arguments);
            }
            return !confirmed.empty();
        }, std::chrono::seconds(20)));
        ASSERT_NO_FATAL_FAILURE(on.chargedOnceThenDone(charges));
        ASSERT_EQ(confirmed.size(), 1u) << "one confirmed call";
        const QJsonObject &call = confirmed.front();
        const std::string sent = QJsonDocument(call).toJson().toStdString();
        EXPECT_TRUE(call.contains(QLatin1String(road.carried))) << sent;
        if (road.dropped)
            EXPECT_FALSE(call.contains(QLatin1String(road.dropped))) << sent;
        EXPECT_FALSE(QJsonDocument(call).toJson().contains("watermarks")) << sent << ": no words to avoid, under any name";
        if (QLatin1String(road.carried) == QLatin1String("reference_image_urls"))
            EXPECT_EQ(call.value(QStringLiteral("reference_image_urls")).toArray().size(), 1);
        const QJsonObject charged = on.standIn.shown("/__generation").value(QStringLiteral("charges")).toObject()
                                        .value(call.value(QStringLiteral("op_id")).toString()).toObject();
        EXPECT_EQ(charged.value(QStringLiteral("charges")).toInt(), 1) << sent;
        EXPECT_EQ(charged.value(QStringLiteral("cost")).toDouble(), *shownPrice) << "charged at the price shown";
    }
}

// Words to avoid, written in the generation settings, reach the engine under its own name for them: the Image page's
// negative_prompt, and on the full music schema, which has no negative prompt, the styles the song leaves out.
TEST(StrandedInputsProgramService, WordsToAvoidGoUnderTheEnginesOwnNameForThem)
{
    const struct {
        const char *page;
        AppTool tool;
        CreationKind kind;
        const char *name;
        const char *engine;
        const char *key;
    } pages[] = {
        {"the Image page", AppTool::image, CreationKind::image, "generate_image", "imagen-4", "negative_prompt"},
        {"the Music page, the full schema", AppTool::music, CreationKind::music, "generate_music", "V6", "negative_tags"},
    };
    StrandedOnStandIn on(QJsonObject{{QStringLiteral("musicToolSchema"), QStringLiteral("full")}});
    AppModel &model = on.model;
    for (const auto &page : pages) {
        SCOPED_TRACE(page.page);
        CreateControls *controls = on.open(page.tool);
        ASSERT_NE(controls, nullptr);
        on.fresh(page.kind, page.name, page.engine);
        GenerationSettingsView settings(on.runs);
        settings.show();
        ASSERT_NE(settings.negativePromptField(), nullptr);
        settings.negativePromptField()->setPlainText(QStringLiteral("text, watermarks"));
        ASSERT_TRUE(waitUntil([&] { return controls->problemLabel()->text().isEmpty() && controls->createButton()->isEnabled(); },
            std::chrono::seconds(20))) << controls->problemLabel()->text().toStdString();
        const int charges = on.totalCharges();
        const qint64 before = on.mark();
        controls->createButton()->click();
        QuoteConfirmationView *sheet = on.confirmationSheet();
        ASSERT_NE(sheet, nullptr) << model.generationState().text.toStdString();
        sheet->confirm();
        std::vector<QJsonObject> asked;
        std::optional<QJsonObject> confirmed;
        ASSERT_TRUE(waitUntil([&] {
            asked.clear();
            for (const auto &[name, arguments] : on.callsSince(before)) {
                if (name != QLatin1String(page.name))
                    continue;
                if (arguments.value(QStringLiteral("confirm")) == QJsonValue(true))
                    confirmed = arguments;
                else
                    asked.push_back(arguments);
            }
            return confirmed.has_value();
        }, std::chrono::seconds(20)));
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().value(QLatin1String(page.key)), QStringLiteral("text, watermarks")) << "as priced";
        EXPECT_EQ(confirmed->value(QLatin1String(page.key)), QStringLiteral("text, watermarks"))
            << QJsonDocument(*confirmed).toJson().toStdString();
        ASSERT_NO_FATAL_FAILURE(on.chargedOnceThenDone(charges));
    }
}

// A file dropped on a Create page's prompt is judged as the chooser of the input it lands in: on the Image page the
// pictures to start from, on the Video page (Veo 3) its first frame, which takes one picture and is never replaced
// by a later drop without a word. And an input takes only the kinds the engine's schema gives it: a clip given to
// the Video page's "Reference" chooser, which Veo 3 keeps as pictures, is named before anything is uploaded.
TEST(StrandedInputsProgramService, ADropIsJudgedAsTheChooserOfTheInputItLandsIn)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    QTemporaryDir folder;
    const auto written = [&folder](const char *name) { return folder.filePath(QString::fromLatin1(name)); };
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(written("start.png")));
    ASSERT_TRUE(image.save(written("later.png")));
    ASSERT_TRUE(ranTool(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
        QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=duration=1:size=160x120:rate=10"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
        written("good.mp4")}));
    QFile text(written("photo.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("A note about the harbour, not a picture.");
    text.close();

    StrandedOnStandIn on;
    AppModel &model = on.model;
    const struct {
        const char *page;
        AppTool tool;
        CreationKind kind;
        const char *name;
        const char *engine;
        ReferenceRole role; // where a picture lands
    } pages[] = {
        {"the Image page", AppTool::image, CreationKind::image, "generate_image", "imagen-4", ReferenceRole::reference},
        {"the Video page", AppTool::video, CreationKind::video, "generate_video", "veo-3", ReferenceRole::firstFrame},
    };
    const struct {
        const char *file;
        const char *refusal; // empty: taken
    } drops[] = {
        {"start.png", ""},
        {"good.mp4", "good.mp4 is not a picture"},
        {"photo.png", "photo.png is not a picture"},
    };
    CreateControls *controls = nullptr;
    const auto drop = [&](const char *file) {
        dropFiles(controls->promptField()->viewport(), {QUrl::fromLocalFile(written(file))});
        EXPECT_TRUE(waitUntil([&] { return !controls->judgingAttachments(); }));
    };
    for (const auto &page : pages) {
        for (const auto &given : drops) {
            SCOPED_TRACE(std::string(page.page) + ", " + given.file);
            ASSERT_NE(controls = on.open(page.tool), nullptr);
            on.fresh(page.kind, page.name, page.engine);
            const qsizetype uploads = on.received();
            drop(given.file);
            EXPECT_EQ(controls->promptField()->toPlainText(), model.draft().prompt) << "nothing written into the prompt";
            EXPECT_EQ(model.draft().prompt, QStringLiteral("The keeper lights the lamp"));
            if (*given.refusal == '\0') {
                ASSERT_EQ(model.draft().references.size(), 1u);
                EXPECT_EQ(model.draft().references.front().role, page.role);
            } else {
                EXPECT_TRUE(model.draft().references.empty());
                EXPECT_TRUE(controls->attachProblemLabel()->isVisibleTo(controls));
                EXPECT_TRUE(controls->attachProblemLabel()->text().contains(QString::fromUtf8(given.refusal)))
                    << controls->attachProblemLabel()->text().toStdString();
            }
            EXPECT_EQ(on.received(), uploads) << "nothing uploaded";
        }
    }

    // The first frame chosen, a second picture dropped is named and the first stays.
    ASSERT_NE(controls = on.open(AppTool::video), nullptr);
    on.fresh(CreationKind::video, "generate_video", "veo-3");
    drop("start.png");
    ASSERT_EQ(model.draft().references.size(), 1u);
    const ReferenceAsset first = model.draft().references.front();
    drop("later.png");
    EXPECT_EQ(controls->attachProblemLabel()->text(),
        QStringLiteral("Not attached: later.png. The first frame is already chosen: remove it to use another."));
    ASSERT_EQ(model.draft().references.size(), 1u);
    EXPECT_EQ(model.draft().references.front(), first);

    // A clip given through the "Reference" chooser, which takes pictures, sounds and clips: Veo 3 keeps its
    // references as pictures, so the page names it, and a press uploads and prices nothing.
    on.fresh(CreationKind::video, "generate_video", "veo-3");
    VideoInputsPanel *panel = on.pagePanel();
    ASSERT_NE(panel, nullptr);
    panel->importFiles({QUrl::fromLocalFile(written("good.mp4"))}, ImportTarget::forRole(ReferenceRole::reference));
    ASSERT_TRUE(waitUntil([&] { return !panel->judgingFiles(); }));
    ASSERT_EQ(model.draft().references.size(), 1u);
    const QString named = QStringLiteral("Veo 3 takes only pictures as references: good.mp4 cannot be used.");
    EXPECT_TRUE(waitUntil([&] { return controls->problemLabel()->text() == named; })) << controls->problemLabel()->text().toStdString();
    EXPECT_EQ(on.runs.validateDraft(), named);
    const qint64 since = on.mark();
    const qsizetype uploads = on.received();
    const int charges = on.totalCharges();
    EXPECT_FALSE(controls->createButton()->isEnabled());
    on.runs.startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return model.generationState().which == GenerationState::Case::failed; }));
    EXPECT_EQ(model.generationState().text, named);
    for (const auto &[name, arguments] : on.callsSince(since)) {
        EXPECT_FALSE(name.startsWith(u"upload")) << name.toStdString() << ": nothing uploaded";
        EXPECT_NE(name, QStringLiteral("generate_video")) << "nothing priced";
    }
    EXPECT_EQ(on.received(), uploads);
    EXPECT_EQ(on.totalCharges(), charges);
}
