// The IMAGE MODEL and FORMAT columns over a scripted bar state, drawn offscreen: what each control writes (once, and
// nothing for a choice already in effect), the style field saving only an edited text, the speed slider writing on
// release (or once keys have moved it and it rests), and the aspect ratio confirmed first while the film has media.
#include "Tessary/storyboard/ui/providerbar/ProviderBarControls.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsColumns.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// A bar state whose writes are noted in `log` ("write <key> <value>", "set <settings>"); nothing else is reached.
struct ScriptedColumns {
    ScriptedColumns()
    {
        ProviderBarServices services;
        services.write = [this](QString key, JSONValue value, QString) -> QCoro::Task<> {
            log << QStringLiteral("write ") + key + u' ' + QString::fromUtf8(value.serialized());
            co_return;
        };
        services.setSettings = [this](JSONValue::Object settings, QString, QString) -> QCoro::Task<> {
            log << QStringLiteral("set ") + QString::fromUtf8(JSONValue(settings).serialized());
            co_return;
        };
        state = std::make_unique<ProviderBarState>(QStringLiteral("film-a"), std::move(services));
    }

    QStringList log;
    std::unique_ptr<ProviderBarState> state;
};

ProviderBarChoiceChip *chipOf(const std::vector<ProviderBarChoiceChip *> &chips, const QString &value)
{
    for (ProviderBarChoiceChip *chip : chips) {
        if (chip->value() == value)
            return chip;
    }
    return nullptr;
}

void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

TEST(ProviderBarColumns, ImageModelChoicesWriteOnceAndTheStyleFieldSavesEachChange)
{
    ScriptedColumns bar;
    ProviderBarImageColumn column(*bar.state);
    ImageColumnInputs inputs;
    inputs.models = {{QStringLiteral("seedream"), QStringLiteral("Seedream")},
        {QStringLiteral("gpt_image_2_5"), QStringLiteral("GPT Image 2.5")}};
    inputs.currentModel = QStringLiteral("gpt_image_2_5");
    inputs.rates = {{QStringLiteral("seedream"), 4.0}};
    inputs.filmStyle = QStringLiteral("noir");
    column.show(inputs);
    column.resize(320, 400);
    column.QWidget::show();

    ASSERT_EQ(column.modelCards().size(), 2u);
    EXPECT_EQ(column.modelCards()[0]->priceText(), QStringLiteral("4 cr"));
    EXPECT_EQ(column.modelCards()[1]->priceText(), QString());
    EXPECT_TRUE(column.modelCards()[1]->isSelected());
    EXPECT_TRUE(column.chips(QStringLiteral("seedream_tier")).empty());
    // No variant stored: Flare is in effect and writes nothing; Sunburst writes once.
    const auto variants = column.chips(QStringLiteral("gpt_image_2_5_variant"));
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_TRUE(variants[0]->isActive());
    click(chipOf(variants, QStringLiteral("flare")));
    EXPECT_TRUE(bar.log.isEmpty());
    click(chipOf(variants, QStringLiteral("sunburst")));
    EXPECT_EQ(bar.log, QStringList{QStringLiteral("write gpt_image_2_5_variant \"sunburst\"")});
    bar.log.clear();
    click(column.modelCards()[0]);
    EXPECT_EQ(bar.log, QStringList{QStringLiteral("write image_provider \"seedream\"")});
    bar.log.clear();

    // Seedream with the pro tier: both rows, the stored tier in effect.
    inputs.currentModel = QStringLiteral("seedream");
    inputs.metadata = JSONValue::Object{{QStringLiteral("seedream_tier"), JSONValue("pro")}};
    column.show(inputs);
    ASSERT_EQ(column.chips(QStringLiteral("seedream_tier")).size(), 2u);
    EXPECT_TRUE(chipOf(column.chips(QStringLiteral("seedream_tier")), QStringLiteral("pro"))->isActive());
    ASSERT_EQ(column.chips(QStringLiteral("seedream_resolution")).size(), 2u);
    EXPECT_TRUE(column.chips(QStringLiteral("gpt_image_2_5_variant")).empty());

    // The style counts as it changes, typed or set through the text interface (no key, no focus): each change saved
    // trimmed as it is; Return afterwards, a change back to what was saved last, or blank saves nothing more.
    QLineEdit *field = column.styleField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("  wat"));
    EXPECT_EQ(bar.log, (QStringList{QStringLiteral(R"(set {"style":"w"})"), QStringLiteral(R"(set {"style":"wa"})"),
                           QStringLiteral(R"(set {"style":"wat"})")}));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(bar.log.size(), 3);
    bar.log.clear();
    field->clearFocus();
    field->setText(QStringLiteral("watercolour"));
    EXPECT_EQ(bar.log, QStringList{QStringLiteral(R"(set {"style":"watercolour"})")});
    EXPECT_EQ(bar.state->style(), QStringLiteral("watercolour"));
    field->setText(QString());
    EXPECT_EQ(bar.log.size(), 1);
    // Back to the film's own style: saved, since this bar saved another one since the film was read.
    field->setText(QStringLiteral("noir"));
    EXPECT_EQ(bar.log.back(), QStringLiteral(R"(set {"style":"noir"})"));
    EXPECT_EQ(field->text(), QStringLiteral("noir"));
}

TEST(ProviderBarColumns, FormatChoicesWriteTheirSettings)
{
    ScriptedColumns bar;
    ProviderBarFormatColumn column(*bar.state);
    FormatColumnInputs inputs;
    inputs.aspects = {QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1")};
    inputs.currentAspect = QStringLiteral("16:9");
    inputs.resolutions = {QStringLiteral("720p"), QStringLiteral("1080p")};
    inputs.currentResolution = QStringLiteral("1080p");
    inputs.resolutionRates = {{QStringLiteral("720p"), 2.0}};
    inputs.lighting = QStringLiteral("neon");
    inputs.showsAnimation = true;
    inputs.animation = QStringLiteral("ken_burns");
    inputs.animationSpeed = 0.3;
    column.show(inputs);
    column.resize(360, 700);
    column.QWidget::show();

    // Aspect: the current one writes nothing; another writes at once without media.
    const auto aspects = column.chips(QStringLiteral("aspect_ratio"));
    ASSERT_EQ(aspects.size(), 3u);
    click(chipOf(aspects, QStringLiteral("16:9")));
    EXPECT_TRUE(bar.log.isEmpty());
    click(chipOf(aspects, QStringLiteral("1:1")));
    EXPECT_EQ(bar.log, QStringList{QStringLiteral(R"(write aspect_ratio "1:1")")});
    EXPECT_EQ(bar.state->pendingAspect(), std::nullopt);
    bar.log.clear();

    // Resolution: the price a second shows where known; the one in effect writes nothing, another once.
    ASSERT_EQ(column.resolutionCards().size(), 2u);
    EXPECT_FALSE(column.resolutionCards()[0]->priceText().isEmpty());
    EXPECT_TRUE(column.resolutionCards()[1]->priceText().isEmpty());
    click(column.resolutionCards()[1]);
    EXPECT_TRUE(bar.log.isEmpty());
    click(column.resolutionCards()[0]);
    EXPECT_EQ(bar.log, QStringList{QStringLiteral(R"(set {"video_resolution":"720p"})")});
    bar.log.clear();

    // Lighting toggles: the one on goes off, another comes on. Music flips.
    click(chipOf(column.chips(QStringLiteral("default_lighting")), QStringLiteral("neon")));
    click(chipOf(column.chips(QStringLiteral("default_lighting")), QStringLiteral("studio")));
    click(column.musicSwitch());
    EXPECT_EQ(bar.log, (QStringList{QStringLiteral(R"(write default_lighting "")"),
                           QStringLiteral(R"(write default_lighting "studio")"),
                           QStringLiteral("write background_music true")}));
    bar.log.clear();

    // The speed: moving the slider writes nothing; the release writes once, as a number.
    QSlider *speed = column.speedSlider();
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->value(), 3);
    speed->setSliderDown(true);
    speed->setValue(5);
    speed->setValue(6);
    EXPECT_TRUE(bar.log.isEmpty());
    speed->setSliderDown(false);
    EXPECT_EQ(bar.log, QStringList{QStringLiteral("write image_animation_intensity 0.6")});
    bar.log.clear();
    // Keys move it without a release: a run of presses writes once, the value it came to rest on.
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_Right);
    QTest::keyClick(speed, Qt::Key_Right);
    QTest::keyClick(speed, Qt::Key_Left);
    QTest::keyClick(speed, Qt::Key_Right);
    EXPECT_TRUE(bar.log.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(bar.log, QStringList{QStringLiteral("write image_animation_intensity 0.8")}, 3000);
    QTest::qWait(700);
    EXPECT_EQ(bar.log.size(), 1);

    // No move: no slider. With media an aspect waits for the confirmation and writes nothing.
    inputs.animation = QStringLiteral("none");
    inputs.hasGeneratedMedia = true;
    column.show(inputs);
    EXPECT_EQ(column.speedSlider(), nullptr);
    bar.log.clear();
    click(chipOf(column.chips(QStringLiteral("aspect_ratio")), QStringLiteral("9:16")));
    EXPECT_TRUE(bar.log.isEmpty());
    EXPECT_EQ(bar.state->pendingAspect(), QStringLiteral("9:16"));
}

TEST(ProviderBarColumns, SeamlessCaptionCountsTheFrames)
{
    ScriptedColumns bar;
    ProviderBarFormatColumn column(*bar.state);
    FormatColumnInputs inputs;
    inputs.aspects = {QStringLiteral("16:9")};
    inputs.showsSeamless = true;
    inputs.seamless = true;
    inputs.scenes = 5;
    inputs.showsMusic = false;
    column.show(inputs);
    ASSERT_NE(column.seamlessSwitch(), nullptr);
    EXPECT_EQ(column.musicSwitch(), nullptr);
    EXPECT_EQ(column.findChild<QLabel *>(QStringLiteral("providerBarFrameCount"))->text(),
        QStringLiteral("6 frames for 5 scenes"));
    inputs.seamless = false;
    column.show(inputs);
    EXPECT_EQ(column.findChild<QLabel *>(QStringLiteral("providerBarFrameCount"))->text(),
        QStringLiteral("10 frames for 5 scenes"));
}
