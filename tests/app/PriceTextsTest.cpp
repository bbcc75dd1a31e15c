// Every price text of a paid road writes the figure as the service named it (12.4 reads 12.4, never 12): the
// narration lane's question, a trend's caption, the home tiles, the engine cards and Shoot all's question.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/create/home/HomeTiles.h"
#include "Tessary/narration/NarrationVoicingViews.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarControls.h"
#include "Tessary/storychat/workspace/StoryChatShootAll.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;

namespace {

struct LanguageChosen {
    LanguageChosen() { AppLanguage::setChosen(QStringLiteral("en")); }
    ~LanguageChosen() { AppLanguage::setChosen(std::nullopt); }
};

} // namespace

TEST(PriceTexts, EveryRoadWritesTheServicePriceWithItsFraction)
{
    const LanguageChosen english;
    const QString en = QStringLiteral("en");
    const auto same = [](const QString &text) { return text; };
    struct Case {
        const char *road;
        std::function<QString(double)> text;
        // What the text reads for 12.4 and for 12.5.
        QString at124;
        QString at125;
    };
    const std::vector<Case> cases{
        {"the narration lane's question", [](double price) { return voiceConfirmTitle(1, price); },
            QStringLiteral("Voice 1 scene · 12.4 cr"), QStringLiteral("Voice 1 scene · 12.5 cr")},
        {"a trend's caption",
            [&](double price) {
                AppTrend trend;
                trend.prices = {{QStringLiteral("480p"), price}};
                return trendCardCaption(trend, en, same).section(u'\n', 0, 0);
            },
            QStringLiteral("from 12.4 cr"), QStringLiteral("from 12.5 cr")},
        {"a home tile",
            [&](double price) {
                return homePriceText({{QStringLiteral("image"), price}}, QStringLiteral("image"), en, QStringLiteral("≈ %@ cr"))
                    .value_or(QString());
            },
            QStringLiteral("≈ 12.4 cr"), QStringLiteral("≈ 12.5 cr")},
        {"an engine card", [&](double price) { return optionCardPriceText(price, QStringLiteral("cr"), en).value_or(QString()); },
            QStringLiteral("12.4 cr"), QStringLiteral("12.5 cr")},
        {"Shoot all's ceiling",
            [&](double price) {
                const QString summary = shootAllSummary(AgentRunState::Quote{2, 10, price, {}, {}}, std::nullopt, std::nullopt, en);
                return summary.section(u'\n', -2, -2);
            },
            QStringLiteral("The run stops at a ceiling of 12.4 cr."), QStringLiteral("The run stops at a ceiling of 12.5 cr.")},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.road);
        EXPECT_EQ(row.text(12.4), row.at124);
        EXPECT_EQ(row.text(12.5), row.at125);
    }
}
