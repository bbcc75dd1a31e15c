/*
 * Checks trimmedOfSpacesAndTabs against a table of inputs and results: line feeds and no-break
 * spaces are kept and also stop the trimming, so blanks on their inner side survive.
 */
#include "Tessary/mcp/TextTrimming.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(TextTrimming, TakesOnlySpacesAndTabsFromBothEnds)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(" \t a b \t "), QStringLiteral("a b")},
        {QStringLiteral("\n a \n"), QStringLiteral("\n a \n")},
        {QStringLiteral("\t\u00a0x\u00a0 "), QStringLiteral("\u00a0x\u00a0")},
        {QStringLiteral(" \t "), QString()},
        {QString(), QString()},
    };
    for (const auto &[given, kept] : cases)
        EXPECT_EQ(trimmedOfSpacesAndTabs(given), kept) << given.toStdString();
}
