// The music form offscreen over a model whose selected service lists a music tool (in a full and a plain schema)
// and, or not, a sound tool: its controls by object name per schema, the mode kept available, and the edits that
// reach the draft within their limits.
#include "Tessary/music/creation/MusicFormRules.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/PromptSpotlight.h"
#include "tests/music/tracks/MusicTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>

using namespace tessary;
using namespace tessary::test;

namespace {

const char kFullSchema[] = R"({"type":"object","properties":{"prompt":{},"instrumental":{},"lyrics":{},"style":{},)"
                           R"("title":{},"persona_id":{},"vocal_gender":{"enum":["m","f"]},"weirdness_constraint":{},)"
                           R"("style_weight":{},"negative_tags":{}}})";
const char kPlainSchema[] = R"({"type":"object","properties":{"prompt":{}}})";
const char kSoundSchema[] = R"({"type":"object","properties":{"prompt":{},"loop":{},"tempo":{},"key":{}}})";

struct FormFixture : MusicFixture {
    void serve(const char *musicSchema, std::optional<const char *> soundSchema)
    {
        std::vector<MCPTool> tools{musicTool("generate_music", musicSchema)};
        if (soundSchema)
            tools.push_back(musicTool("generate_sound", *soundSchema));
        connectTools(own.id, tools);
        editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::music; });
    }

    std::unique_ptr<MusicStudioForm> show()
    {
        auto form = std::make_unique<MusicStudioForm>(*model);
        form->show();
        settle();
        return form;
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    static bool has(const MusicStudioForm &form, const char *name)
    {
        QWidget *part = form.findChild<QWidget *>(QStringLiteral("MusicStudioForm.") + QString::fromLatin1(name));
        return part && part->isVisibleTo(&form);
    }
};

} // namespace

TEST(MusicStudioForm, ShowsAControlOnlyWhenTheSchemaNamesItsProperty)
{
    struct Case {
        const char *schema;
        MusicMode mode;
        bool moreOptions;
        std::vector<const char *> present;
        std::vector<const char *> absent;
    };
    const Case cases[] = {
        {kFullSchema, MusicMode::simple, false, {"mode.simple", "mode.advanced", "mode.sounds", "songDescription", "instrumental"},
            {"lyrics"}},
        {kPlainSchema, MusicMode::simple, false, {"mode.simple", "mode.sounds", "songDescription"},
            {"mode.advanced", "instrumental"}},
        {kFullSchema, MusicMode::advanced, false, {"lyrics", "styles", "style.0", "style.11", "title", "moreOptions"},
            {"vocalGender.m", "weirdness", "songDescription", "writeLyrics"}},
        {kFullSchema, MusicMode::advanced, true,
            {"vocalGender.m", "vocalGender.f", "weirdness", "styleWeight", "excludeStyles"}, {}},
        {R"({"type":"object","properties":{"prompt":{},"style":{}}})", MusicMode::advanced, true, {"styles"},
            {"lyrics", "title", "moreOptions", "vocalGender.m", "weirdness"}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(std::string(each.schema) + (each.mode == MusicMode::advanced ? " advanced" : " simple"));
        FormFixture fixture;
        fixture.serve(each.schema, kSoundSchema);
        fixture.editDraft([&](GenerationDraft &draft) { draft.musicMode = each.mode; });
        const auto form = fixture.show();
        form->setMoreOptions(each.moreOptions);
        FormFixture::settle();
        for (const char *name : each.present)
            EXPECT_TRUE(FormFixture::has(*form, name)) << name;
        for (const char *name : each.absent)
            EXPECT_FALSE(FormFixture::has(*form, name)) << name;
    }
}

TEST(MusicStudioForm, SoundsShowItsSettingsOrTheComingSoonCard)
{
    FormFixture fixture;
    fixture.serve(kPlainSchema, kSoundSchema);
    fixture.editDraft([](GenerationDraft &draft) { draft.musicMode = MusicMode::sounds; });
    auto form = fixture.show();
    for (const char *name : {"sound", "advancedOptions", "soundType.oneShot", "soundType.loop", "tempo.auto", "tempo", "key"})
        EXPECT_TRUE(FormFixture::has(*form, name)) << name;
    EXPECT_FALSE(FormFixture::has(*form, "comingSoon"));
    auto *keys = form->findChild<QComboBox *>(QStringLiteral("MusicStudioForm.key"));
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->count(), 25);
    EXPECT_EQ(keys->itemText(0), QStringLiteral("Any key"));
    EXPECT_EQ(keys->itemText(1), QStringLiteral("C"));
    EXPECT_EQ(keys->itemText(13), QStringLiteral("Cm"));

    // The BPM field: a number within 1…300 is the tempo, 0 and 301 are refused, nothing is "Auto".
    form->setTempoText(QStringLiteral("120"));
    EXPECT_EQ(fixture.model->draft().soundTempo, 120);
    form->setTempoText(QStringLiteral("0"));
    EXPECT_EQ(fixture.model->draft().soundTempo, 120);
    form->setTempoText(QStringLiteral("301"));
    EXPECT_EQ(fixture.model->draft().soundTempo, 120);
    // The field set whole (the text interface, no focus): a refused number gives way to the tempo sent at once.
    auto *tempoField = form->findChild<QLineEdit *>(QStringLiteral("MusicStudioForm.tempo"));
    ASSERT_NE(tempoField, nullptr);
    for (const char *set : {"90", "301"}) {
        SCOPED_TRACE(set);
        tempoField->setText(QString::fromLatin1(set));
        EXPECT_EQ(fixture.model->draft().soundTempo, 90);
        EXPECT_EQ(tempoField->text(), QStringLiteral("90"));
    }
    auto *automatic = form->findChild<QAbstractButton *>(QStringLiteral("MusicStudioForm.tempo.auto"));
    ASSERT_NE(automatic, nullptr);
    EXPECT_FALSE(automatic->isChecked());
    automatic->click();
    EXPECT_EQ(fixture.model->draft().soundTempo, std::nullopt);
    EXPECT_TRUE(automatic->isChecked());
    form->findChild<QAbstractButton *>(QStringLiteral("MusicStudioForm.soundType.loop"))->click();
    EXPECT_TRUE(fixture.model->draft().soundLoop);

    // Without a sound tool the mode still shows, with the card in place of the section.
    form.reset();
    fixture.serve(kPlainSchema, std::nullopt);
    form = fixture.show();
    EXPECT_TRUE(FormFixture::has(*form, "mode.sounds"));
    EXPECT_TRUE(FormFixture::has(*form, "comingSoon"));
    EXPECT_FALSE(FormFixture::has(*form, "sound"));
}

// Every field a person types in or slides, in each mode, has a name a screen reader reads (a row's label beside it
// names nothing on its own).
TEST(MusicStudioForm, EveryFieldOfEachModeHasAName)
{
    const struct {
        MusicMode mode;
        bool moreOptions;
    } shapes[] = {{MusicMode::simple, false}, {MusicMode::advanced, true}, {MusicMode::sounds, false}};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(int(shape.mode));
        FormFixture fixture;
        fixture.serve(kFullSchema, kSoundSchema);
        fixture.editDraft([&](GenerationDraft &draft) { draft.musicMode = shape.mode; });
        const auto form = fixture.show();
        form->setMoreOptions(shape.moreOptions);
        FormFixture::settle();
        int fields = 0;
        for (QWidget *control : form->findChildren<QWidget *>()) {
            if (!control->isVisibleTo(form.get())
                || !(qobject_cast<QLineEdit *>(control) || qobject_cast<QPlainTextEdit *>(control)
                    || qobject_cast<QAbstractSlider *>(control)))
                continue;
            ++fields;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(face, nullptr);
            EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty()) << control->objectName().toStdString();
        }
        EXPECT_GT(fields, 0);
    }
}

TEST(MusicStudioForm, AnAdvancedDraftFallsBackToSimpleWhenTheToolOffersNoAdvancedMode)
{
    FormFixture fixture;
    fixture.serve(kPlainSchema, kSoundSchema);
    fixture.editDraft([](GenerationDraft &draft) { draft.musicMode = MusicMode::advanced; });
    const auto form = fixture.show();
    EXPECT_EQ(fixture.model->draft().musicMode, MusicMode::simple);
    EXPECT_TRUE(FormFixture::has(*form, "songDescription"));

    // Once on screen the mode is left as it is when the tool changes.
    form->selectMode(MusicMode::sounds);
    fixture.serve(kFullSchema, kSoundSchema);
    FormFixture::settle();
    EXPECT_EQ(fixture.model->draft().musicMode, MusicMode::sounds);
    form->findChild<QAbstractButton *>(QStringLiteral("MusicStudioForm.mode.advanced"))->click();
    FormFixture::settle();
    EXPECT_EQ(fixture.model->draft().musicMode, MusicMode::advanced);
    EXPECT_TRUE(FormFixture::has(*form, "lyrics"));
}

TEST(MusicStudioForm, TextsReachTheDraftWithinTheirLimits)
{
    FormFixture fixture;
    fixture.serve(kFullSchema, kSoundSchema);
    const auto form = fixture.show();
    auto *description = form->findChild<QPlainTextEdit *>(QStringLiteral("MusicStudioForm.songDescription"));
    ASSERT_NE(description, nullptr);
    description->setPlainText(QString(600, u'a'));
    EXPECT_EQ(fixture.model->draft().prompt, QString(500, u'a'));
    EXPECT_EQ(description->toPlainText(), QString(500, u'a'));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("MusicStudioForm.songDescription.count"))->text(),
        QStringLiteral("500/500"));
    // A text set whole (as a screen reader sets it) and cut says so under the field.
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("MusicStudioForm.songDescription.pasteCut"))->text(),
        QStringLiteral("Only the first 500 of 600 characters were pasted."));

    // A change of the draft elsewhere shows in the editor.
    fixture.editDraft([](GenerationDraft &draft) { draft.prompt = QStringLiteral("A sea shanty"); });
    EXPECT_EQ(description->toPlainText(), QStringLiteral("A sea shanty"));

    // Styles take a suggestion after a comma; a suggestion already there is disabled.
    form->selectMode(MusicMode::advanced);
    FormFixture::settle();
    fixture.editDraft([](GenerationDraft &draft) { draft.musicStyle = QStringLiteral(" jazz \n"); });
    auto *lofi = form->findChild<QAbstractButton *>(QStringLiteral("MusicStudioForm.style.5"));
    ASSERT_NE(lofi, nullptr);
    EXPECT_EQ(lofi->text(), QStringLiteral("lo-fi"));
    lofi->click();
    EXPECT_EQ(fixture.model->draft().musicStyle, QStringLiteral("jazz, lo-fi"));
    EXPECT_FALSE(lofi->isEnabled());

    // The vocal gender waits for lyrics; a second press on the chosen option clears it.
    form->setMoreOptions(true);
    FormFixture::settle();
    auto *male = form->findChild<QAbstractButton *>(QStringLiteral("MusicStudioForm.vocalGender.m"));
    ASSERT_NE(male, nullptr);
    EXPECT_FALSE(male->parentWidget()->isEnabled());
    fixture.editDraft([](GenerationDraft &draft) { draft.lyrics = QStringLiteral("Haul away"); });
    EXPECT_TRUE(male->parentWidget()->isEnabled());
    male->click();
    EXPECT_EQ(fixture.model->draft().vocalGender, QStringLiteral("m"));
    male->click();
    EXPECT_EQ(fixture.model->draft().vocalGender, QString());
}

TEST(MusicStudioForm, APasteCutToAFieldsLimitIsSaidUnderTheFieldUntilTheTextIsWithinIt)
{
    const struct {
        MusicMode mode;
        const char *name;
        int limit;
        QString GenerationDraft::*field;
    } rows[] = {
        {MusicMode::simple, "songDescription", kSongDescriptionLimit, &GenerationDraft::prompt},
        {MusicMode::advanced, "lyrics", kLyricsLimit, &GenerationDraft::lyrics},
        {MusicMode::advanced, "styles", kStylesLimit, &GenerationDraft::musicStyle},
        {MusicMode::advanced, "title", kSongTitleLimit, &GenerationDraft::musicTitle},
        {MusicMode::advanced, "excludeStyles", kExcludedStylesLimit, &GenerationDraft::negativeTags},
        {MusicMode::sounds, "sound", kSoundDescriptionLimit, &GenerationDraft::soundPrompt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture fixture;
        fixture.serve(kFullSchema, kSoundSchema);
        fixture.editDraft([&](GenerationDraft &draft) {
            draft.musicMode = row.mode;
            draft.*row.field = QStringLiteral("ab");
        });
        const auto form = fixture.show();
        form->setMoreOptions(true);
        FormFixture::settle();
        const QString name = QStringLiteral("MusicStudioForm.") + QString::fromLatin1(row.name);
        auto *note = form->findChild<QLabel *>(name + QStringLiteral(".pasteCut"));
        ASSERT_NE(note, nullptr);
        EXPECT_FALSE(note->isVisibleTo(form.get()));

        // A paste longer than the room left: its beginning goes in, and the field says how much of it.
        const qsizetype pasted = row.limit + 100;
        QApplication::clipboard()->setText(QString(pasted, u'x'));
        QWidget *field = form->findChild<QWidget *>(name);
        ASSERT_NE(field, nullptr);
        const auto end = [field] {
            if (auto *line = qobject_cast<QLineEdit *>(field))
                line->end(false);
            else if (auto *editor = qobject_cast<QPlainTextEdit *>(field))
                editor->moveCursor(QTextCursor::End);
        };
        const auto paste = [field] {
            if (auto *line = qobject_cast<QLineEdit *>(field))
                line->paste();
            else
                qobject_cast<QPlainTextEdit *>(field)->paste();
        };
        end();
        paste();
        FormFixture::settle();
        EXPECT_EQ(fixture.model->draft().*row.field, QStringLiteral("ab") + QString(row.limit - 2, u'x'));
        ASSERT_TRUE(note->isVisibleTo(form.get()));
        EXPECT_EQ(note->text(), QStringLiteral("Only the first %1 of %2 characters were pasted.")
                                    .arg(QLocale(QLocale::English).toString(row.limit - 2),
                                        QLocale(QLocale::English).toString(pasted)));
        form->resize(480, 900);
        saveUiScreenshot(*form, QStringLiteral("MusicStudioForm-pasteCut-") + QString::fromLatin1(row.name));

        // More at the limit is not taken, and the words stay until a change leaves the text within it.
        QApplication::clipboard()->setText(QStringLiteral("y"));
        end();
        paste();
        FormFixture::settle();
        EXPECT_TRUE(note->isVisibleTo(form.get()));
        fixture.editDraft([&](GenerationDraft &draft) { draft.*row.field = QStringLiteral("a shorter text"); });
        FormFixture::settle();
        EXPECT_FALSE(note->isVisibleTo(form.get()));
    }
}

TEST(MusicStudioForm, TheSongDescriptionIsSpotlitOnItsFirstThreeShowings)
{
    FormFixture fixture;
    fixture.serve(kFullSchema, kSoundSchema);
    Defaults &defaults = *fixture.environment.defaults;
    const auto counter = [&] { return defaults.value(spotlightDefaultsKey(QStringLiteral("music"))); };
    const auto spotlightOf = [](const MusicStudioForm &form) {
        return form.findChild<PromptSpotlight *>(QStringLiteral("MusicStudioForm.songDescription.spotlight"));
    };

    // The first showing glows and brings the hint bubble by the field, over none of the form's controls (the mode
    // switch above it, Instrumental below) and never over the field: the form stands in its page's column with the
    // page beside it, and the bubble stands above the field with its arrow by the field's trailing corner.
    QWidget page;
    page.resize(MusicStudioForm::kWidth + 500, 640);
    MusicStudioForm form(*fixture.model);
    form.setParent(&page);
    form.move(24, 20);
    page.show();
    PromptSpotlight *spotlight = spotlightOf(form);
    ASSERT_NE(spotlight, nullptr);
    EXPECT_EQ(counter().toInt(), 1);
    bool glowed = false;
    bool bubbled = false;
    QRect bubbleBody;
    QObject::connect(spotlight, &PromptSpotlight::stateChanged, &form, [&] {
        glowed = glowed || spotlight->isGlowing();
        if (spotlight->isBubbleShown() && !bubbled) {
            bubbled = true;
            bubbleBody = spotlight->bubble()->bodyRect().translated(spotlight->bubble()->pos());
            // A picture of the first showing for the screens' contact sheet.
            if (const QString folder = qEnvironmentVariable("TESSARY_UI_SCREENSHOTS"); !folder.isEmpty()) {
                spotlight->ring()->setRingOpacity(1);
                spotlight->ring()->setTurn(60);
                EXPECT_TRUE(page.grab().save(folder + QStringLiteral("/music-form-spotlight.png")));
            }
        }
    });
    FormFixture::settle();
    EXPECT_TRUE(glowed);
    ASSERT_TRUE(bubbled);
    EXPECT_EQ(spotlight->bubble()->parentWidget(), &page);
    auto *description = form.findChild<QPlainTextEdit *>(QStringLiteral("MusicStudioForm.songDescription"));
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(page.rect().contains(bubbleBody)) << bubbleBody.y() << " " << bubbleBody.height();
    EXPECT_FALSE(QRect(description->mapTo(&page, QPoint(0, 0)), description->size()).intersects(bubbleBody));
    // A button is where it takes clicks: a check box on its mark and its words, not the rest of its row.
    for (QAbstractButton *control : form.findChildren<QAbstractButton *>()) {
        if (!control->isVisible() || spotlight->bubble()->isAncestorOf(control))
            continue;
        QRect clicks = control->rect();
        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            clicks = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
        }
        EXPECT_FALSE(clicks.translated(control->mapTo(&page, QPoint(0, 0))).intersects(bubbleBody))
            << control->objectName().toStdString() << " " << control->text().toStdString();
    }

    // Other modes have no spotlight and count nothing; each return to Simple is a showing, up to three.
    const std::pair<MusicMode, int> steps[] = {{MusicMode::advanced, 1}, {MusicMode::sounds, 1},
        {MusicMode::simple, 2}, {MusicMode::sounds, 2}, {MusicMode::simple, 3}, {MusicMode::advanced, 3},
        {MusicMode::simple, 3}};
    for (const auto &[mode, count] : steps) {
        form.selectMode(mode);
        FormFixture::settle();
        EXPECT_EQ(spotlightOf(form) != nullptr, mode == MusicMode::simple) << rawValue(mode).toStdString();
        EXPECT_EQ(counter().toInt(), count) << rawValue(mode).toStdString();
    }
}
