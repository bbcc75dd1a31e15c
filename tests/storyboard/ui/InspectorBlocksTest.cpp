// The inspectors' building blocks offscreen: the head (no subtitle line when it is empty, a long title cut on one
// line with its text kept whole), the pager's position text and ends, the label and value line, and the picture box
// (the placeholder without a picture, the spinner while one loads, the picture fitted whole with the tint beside it,
// only the tint when it cannot be had).
#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/storyboard/ui/production/InspectorBlocks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QToolButton>

using namespace tessary;

TEST(InspectorBlocks, TheHeadPagerAndFactLineShowWhatTheyAreGiven)
{
    AppLanguage::setChosen(QStringLiteral("en"));
    InspectorHeader header;
    header.resize(140, 60);
    header.show();
    header.setTexts(QStringLiteral("FILM"), QStringLiteral("Rainy Street"), QString());
    EXPECT_EQ(header.eyebrowLabel()->text(), QStringLiteral("FILM"));
    EXPECT_TRUE(header.subtitleLabel()->isHidden()) << "an empty subtitle leaves two lines";
    const QString long_ = QStringLiteral("A very long title of a reference that cannot fit in one line of the column");
    header.setTexts(QStringLiteral("REFERENCE"), long_, QStringLiteral("Hero Prop"));
    EXPECT_FALSE(header.subtitleLabel()->isHidden());
    EXPECT_EQ(header.titleLabel()->text(), long_);
    EXPECT_TRUE(header.titleLabel()->shownText().endsWith(QChar(0x2026))) << header.titleLabel()->shownText().toStdString();
    EXPECT_FALSE(header.titleLabel()->wordWrap());

    std::vector<int> steps;
    InspectorPager pager([&steps](int step) { steps.push_back(step); });
    struct Case {
        qsizetype index, count;
        const char *text;
        bool back, forward;
    };
    for (const Case c : {Case{0, 5, "1 of 5", false, true}, Case{4, 5, "5 of 5", true, false},
             Case{2, 5, "3 of 5", true, true}, Case{0, 1, "1 of 1", false, false}}) {
        pager.setPosition(c.index, c.count);
        EXPECT_EQ(pager.positionText(), QString::fromLatin1(c.text));
        EXPECT_EQ(pager.backButton()->isEnabled(), c.back) << c.text;
        EXPECT_EQ(pager.forwardButton()->isEnabled(), c.forward) << c.text;
    }
    pager.setPosition(2, 5);
    pager.forwardButton()->click();
    pager.backButton()->click();
    EXPECT_EQ(steps, (std::vector<int>{+1, -1}));
    EXPECT_EQ(pager.backButton()->accessibleName(), QStringLiteral("Previous"));

    InspectorFactRow fact(QStringLiteral("Runtime"), QStringLiteral("0:30"));
    EXPECT_EQ(fact.label()->text(), QStringLiteral("Runtime"));
    EXPECT_EQ(fact.value()->text(), QStringLiteral("0:30"));
    EXPECT_TRUE(fact.value()->wordWrap());
    EXPECT_TRUE(fact.value()->alignment() & Qt::AlignRight);
    EXPECT_GE(static_cast<QHBoxLayout *>(fact.layout())->spacing(), 8);
}

namespace {

class InspectorPictureBoxTest : public ::testing::Test {
protected:
    InspectorPictureBoxTest()
    {
        ImagePipeline::Settings settings;
        settings.cache.folder = m_folder.filePath(QStringLiteral("images"));
        settings.cache.storage = ContentStorage::service();
        settings.cache.interfaceLanguage = [] { return QStringLiteral("en"); };
        m_pipeline = std::make_unique<ImagePipeline>(settings);
    }
    ~InspectorPictureBoxTest() override
    {
        test::waitUntil([this] { return m_pipeline->inFlightCount() == 0; });
    }

    QTemporaryDir m_folder;
    std::unique_ptr<ImagePipeline> m_pipeline;
};

} // namespace

TEST_F(InspectorPictureBoxTest, ThePlaceholderWithoutAPictureTheSpinnerWhileOneLoadsThenThePictureFittedWhole)
{
    InspectorPictureBox box;
    box.setPipeline(m_pipeline.get());
    box.resize(200, 100);
    box.setPicture(std::nullopt, QStringLiteral("No picture yet."));
    box.show();
    EXPECT_FALSE(box.placeholderLabel()->isHidden());
    EXPECT_EQ(box.placeholderLabel()->text(), QStringLiteral("No picture yet."));
    EXPECT_TRUE(box.spinner()->isHidden());
    EXPECT_EQ(m_pipeline->inFlightCount(), 0);
    const QColor tint = box.grab().toImage().pixelColor(100, 50);

    // A tall picture: the spinner until it is there, then the picture in the middle and the tint at its sides.
    QImage tall(10, 40, QImage::Format_RGB32);
    tall.fill(Qt::red);
    const QString path = m_folder.filePath(QStringLiteral("tall.png"));
    ASSERT_TRUE(tall.save(path));
    box.setPicture(QUrl::fromLocalFile(path), QStringLiteral("No picture yet."));
    EXPECT_TRUE(box.placeholderLabel()->isHidden());
    EXPECT_FALSE(box.spinner()->isHidden());
    ASSERT_TRUE(test::waitUntil([&] { return box.hasImage(); }));
    EXPECT_TRUE(box.spinner()->isHidden());
    const QImage shown = box.grab().toImage();
    EXPECT_EQ(shown.pixelColor(100, 50), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(20, 50), tint) << "fitted whole: tint beside the picture";

    // One that cannot be had: the tint alone, neither spinner nor placeholder.
    box.setPicture(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("missing.png"))), QStringLiteral("No picture yet."));
    ASSERT_TRUE(test::waitUntil([&] { return m_pipeline->inFlightCount() == 0 && box.spinner()->isHidden(); }));
    EXPECT_FALSE(box.hasImage());
    EXPECT_TRUE(box.placeholderLabel()->isHidden());
}
