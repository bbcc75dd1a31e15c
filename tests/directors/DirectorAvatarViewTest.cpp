// The round avatar: its initials, the remote picture over them (and the initials again when it fails or is refused),
// the face lift and the connection dot.
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

// Adds up the absolute differences of red, green and blue; alpha is ignored. The result runs from
// 0 for equal colours to 765 for black against white. For example, (0, 0, 255) against (10, 20,
// 250) gives 10 + 20 + 5 = 35.
int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A pipeline whose disk copies already hold the given pictures.
struct AvatarPictures {
    // Declared before the pipeline, so it is destroyed after it: the pipeline is gone before its
    // folder is removed from disk.
    QTemporaryDir folder;
    std::unique_ptr<ImagePipeline> pipeline;

    AvatarPictures()
    {
        ImagePipeline::Settings settings;
        settings.cache.folder = folder.filePath(QStringLiteral("images"));
        settings.cache.storage = ContentStorage::service();
        settings.cache.interfaceLanguage = [] { return QStringLiteral("en"); };
        // QFile does not create missing folders, so this one must exist before add() opens a file
        // for writing.
        QDir().mkpath(settings.cache.folder);
        pipeline = std::make_unique<ImagePipeline>(settings);
    }
    ~AvatarPictures()
    {
        // The destructor body runs while both members are still alive, so loads can drain before
        // the pipeline and its folder go away.
        waitUntil([this] { return pipeline->inFlightCount() == 0; });
    }
    // Writes the encoded picture straight to the path the pipeline names for this url, so that
    // showing it needs no network. The key also takes the view's pixel limit. The ASSERT ends only
    // this function, not the calling test, and the data is flushed when the file object closes on
    // return.
    void add(const QUrl &url, const QColor &colour)
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(colour);
        QFile file(pipeline->diskCopyPath(ImagePipeline::keyFor(url, DirectorAvatarView::kPictureMaxPixel)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImagePipeline::encodeForDisk(picture));
    }
};

} // namespace

TEST(DirectorAvatar, InitialsTakeTheFirstCharacterOfTheFirstTwoWords)
{
    struct Case {
        const char *name;
        const char *initials;
    };
    // Runs of spaces make no empty words, a third word is ignored, and a tab does not separate
    // words. A letter with its combining mark counts as one character, and upper-casing may turn
    // one character into two letters. The literal before "eta" is split because a hex escape would
    // otherwise swallow the e.
    const Case cases[] = {
        {"Noir Director", "ND"},
        {"Ada  Lovelace", "AL"},
        {"  Ada   Byron Lovelace ", "AB"},
        {"ada", "A"},
        {"", ""},
        {"    ", ""},
        {"\xF0\x9F\x8E\xAC Studio", "\xF0\x9F\x8E\xAC" "S"},
        {"e\xCC\x81mile zola", "E\xCC\x81Z"},
        {"\xC3\x9F" "eta", "SS"},
        {"Ada\tByron", "A"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(avatarInitials(QString::fromUtf8(each.name)), QString::fromUtf8(each.initials));
    }
}

TEST(DirectorAvatar, ARemotePictureCoversTheInitialsAndAFailedOrRefusedOneLeavesThem)
{
    installApplicationUi(false);
    AvatarPictures pictures;
    const QUrl blue(QStringLiteral("https://cdn.vemaris.com/agents/blue.png"));
    pictures.add(blue, Qt::blue);
    struct Case {
        const char *name;
        QUrl url;
        bool accepted;
        bool loads;
    };
    // The third url differs from the first only in its scheme, so its refusal comes from plain
    // http; the loopback address is accepted with http.
    const Case cases[] = {
        {"a cached https picture", blue, true, true},
        {"nothing listens there", QUrl(QStringLiteral("http://127.0.0.1:9/agent.png")), true, false},
        {"plain http elsewhere", QUrl(QStringLiteral("http://cdn.vemaris.com/agents/blue.png")), false, false},
        {"a local file", QUrl(QStringLiteral("file:///tmp/agent.png")), false, false},
    };
    // In a 40 pixel avatar this lies at mid height, 12 pixels left of the centre, so it is inside
    // the disc but off its middle.
    const QPoint sample(8, 20);
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Created inside the loop, so the view is gone before the pipeline whose raw pointer it
        // receives.
        DirectorAvatarView avatar(40);
        avatar.setImagePipeline(pictures.pipeline.get());
        avatar.setDirector(QStringLiteral("Noir Director"), each.url, false);
        EXPECT_EQ(avatar.url().has_value(), each.accepted);
        avatar.show();
        if (each.loads) {
            ASSERT_TRUE(waitUntil([&] { return avatar.hasRemotePicture(); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return pictures.pipeline->inFlightCount() == 0; }));
            // Handles events still queued after the last load ended, so a late picture would be
            // seen by the next check.
            QCoreApplication::processEvents();
            EXPECT_FALSE(avatar.hasRemotePicture());
        }
        // A distance from 40 to 200 fails in both branches, so a half-covered disc cannot pass as
        // either result.
        const QColor pixel = avatar.grab().toImage().pixelColor(sample);
        if (each.loads)
            EXPECT_LT(colourDistance(pixel, Qt::blue), 40);
        else
            EXPECT_GT(colourDistance(pixel, Qt::blue), 200);
        EXPECT_EQ(avatar.initials(), u"ND");
    }
}

TEST(DirectorAvatar, TheDotTellsTheConnectionAndIsPictured)
{
    installApplicationUi(false);
    // The appearance is shared by the whole process and the loop ends in light, so dark is put
    // back on every way out of the test.
    struct Restore {
        ~Restore() { Appearance::instance().setColorScheme(ColorScheme::dark); }
    } restore;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        QWidget stage;
        stage.setAutoFillBackground(true);
        QPalette palette = stage.palette();
        palette.setColor(QPalette::Window, namedColor(NamedColor::appPanel, scheme));
        stage.setPalette(palette);
        auto *row = new QHBoxLayout(&stage);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        // The order matters: avatars 0, 1 and 2 are read below as no dot, connected and offline.
        const std::optional<bool> states[] = {std::nullopt, true, false};
        QList<DirectorAvatarView *> avatars;
        for (const std::optional<bool> &state : states) {
            auto *avatar = new DirectorAvatarView(40);
            avatar->setDirector(QStringLiteral("Noir Director"), std::nullopt, false);
            avatar->setConnected(state);
            // The layout belongs to the stage, so adding the avatar makes the stage its parent,
            // which deletes it.
            row->addWidget(avatar);
            avatars << avatar;
        }
        // Kept out of the list: no pixel of it is checked, it only appears in the screenshot.
        auto *persona = new DirectorAvatarView(40);
        persona->setDirector(QStringLiteral("Mirel"), std::nullopt, true);
        persona->setFaceLift(0.1);
        row->addWidget(persona);
        stage.show();
        QCoreApplication::processEvents();
        // The place is taken from the avatar without a state and reused for the others, which have
        // the same size, so the three samples differ only by the dot.
        const QPoint dot = avatars[0]->dotRect().center().toPoint();
        const QColor none = avatars[0]->grab().toImage().pixelColor(dot);
        const QColor connected = avatars[1]->grab().toImage().pixelColor(dot);
        const QColor offline = avatars[2]->grab().toImage().pixelColor(dot);
        EXPECT_LT(colourDistance(connected, namedColor(NamedColor::appMint, scheme)), 30);
        // The secondary colour over the avatar's own disc.
        EXPECT_GT(colourDistance(offline, connected), 100);
        EXPECT_GT(colourDistance(offline, none), 40);
        EXPECT_GT(colourDistance(connected, none), 150);
        saveUiScreenshot(stage,
            QStringLiteral("DirectorAvatars-%1").arg(scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}
