// Every library the program loads on first use made missing at once (TESSARY_TEST_MISSING_LIBRARIES names each
// soname, set by CMake for this executable): each feature that needs one says which package to install, and the
// process goes on (no abort), feature after feature. In an executable of its own, so that nothing loaded them before.
#include "Tessary/editlab/looks/EffectPixels.h"
#include "Tessary/editlab/looks/PersonSegmenter.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/media/StillLoader.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/render/WorkImage.h"
#include "Tessary/editlab/speech/SpeechSynthesizer.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/media/PocketsphinxTranscriber.h"
#include "Tessary/platform/Transcriber.h"
#include "Tessary/platform/pictures/HeifPicture.h"
#include "Tessary/storyboard/editing/WorkspaceUploads.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

using namespace tessary;

namespace {

// "<feature> needs <a Debian package of the library>. Install it and try again."
QRegularExpression needs(const QString &feature, const QString &library)
{
    return QRegularExpression(QStringLiteral("^%1 needs %2[a-z0-9.+-]*\\. Install it and try again\\.$")
                                  .arg(QRegularExpression::escape(feature), library));
}

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "could not write " << path.toStdString();
    return path;
}

// The text of the E that `call` threw, "no error" when it threw none.
template<typename E, typename Text>
QString thrown(const std::function<void()> &call, Text text)
{
    try {
        call();
    } catch (const E &error) {
        return text(error);
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(MissingLibraries, EachFeatureSaysWhichPackageItNeedsAndTheProgramGoesOn)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("TESSARY_TEST_MISSING_LIBRARIES"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString clip = writeFile(folder, QStringLiteral("clip.mp4"), QByteArray("not read: FFmpeg is missing"));
    const QByteArray heicBytes("\0\0\0\x18" "ftypheic", 12);
    const QString heic = writeFile(folder, QStringLiteral("photo.heic"), heicBytes);

    struct Case {
        const char *feature;
        std::function<QString()> said; // the text the feature gives the person
        QRegularExpression expected;
    };
    const auto editLab = [](const EditLabError &error) { return error.message(); };
    const Case cases[] = {
        {"probing a clip in the Studio",
         [&] { return thrown<EditLabError>([&] { (void)MediaProbe::probe(clip); }, editLab); },
         needs(QStringLiteral("Reading and writing media"), QStringLiteral("libav"))},
        {"a frame of a clip",
         [&] {
             return thrown<mediacache::FrameGrabError>(
                 [&] { mediacache::FrameGrabber grabber(QUrl::fromLocalFile(clip), {}); },
                 [](const mediacache::FrameGrabError &error) { return QString::fromStdString(error.what()); });
         },
         needs(QStringLiteral("Reading clips and sounds"), QStringLiteral("libav"))},
        {"a spoken title",
         [&] {
             return thrown<EditLabError>(
                 [&] {
                     test::run(editlab::SpeechSynthesizer::shared().speak(
                         QStringLiteral("Hello"), std::nullopt, QDir(folder.path()).filePath(QStringLiteral("t.caf"))));
                 },
                 editLab);
         },
         needs(QStringLiteral("Speaking a title"), QStringLiteral("libespeak-ng"))},
        {"dictation",
         [&] {
             return thrown<TranscriberError>(
                 [&] { (void)test::run(PocketsphinxTranscriber().transcribeSamples(std::vector<qint16>(16000, 0))); },
                 [](const TranscriberError &error) {
                     EXPECT_EQ(error.errorCase(), TranscriberError::Case::modelMissing);
                     return error.message();
                 });
         },
         needs(QStringLiteral("Speech recognition"), QStringLiteral("(libpocketsphinx|libsphinxbase)"))},
        {"a HEIC still in the Studio (its tile, the canvas, the film)",
         [&] {
             // The reason follows the file's name.
             const QString prefix = QStringLiteral("photo.heic could not be read: ");
             const QString said = thrown<EditLabError>([&] { (void)StillLoader::load(heic); }, editLab);
             return said.startsWith(prefix) ? said.mid(prefix.size()) : said;
         },
         needs(QStringLiteral("Reading HEIC pictures"), QStringLiteral("libheif"))},
        {"a HEIC picture handed to the storyboard",
         [&] {
             // The reason follows the file's name here too.
             const QString prefix = QStringLiteral("photo.heic could not be read: ");
             const QString said = thrown<MCPClientError>([&] { (void)inlinePicture(QFileInfo(heic).fileName(), heicBytes); },
                                           [](const MCPClientError &error) { return error.text(); });
             return said.startsWith(prefix) ? said.mid(prefix.size()) : said;
         },
         needs(QStringLiteral("Reading HEIC pictures"), QStringLiteral("libheif"))},
    };
    for (const Case &c : cases) {
        const QString said = c.said();
        EXPECT_TRUE(c.expected.match(said).hasMatch()) << c.feature << ": " << said.toStdString();
    }
    EXPECT_FALSE(canDecodeHeifPictures());
    EXPECT_FALSE(decodeHeifPicture(heicBytes).has_value());

    // The picture passes draw without the missing library: sharpening leaves the picture as it was, the person
    // cut-out finds nobody.
    editlab::WorkImage picture = editlab::makeWorkImage(QRect(0, 0, 64, 48));
    const float grey[4] = {0.5f, 0.25f, 0.75f, 1};
    editlab::fill(picture, grey);
    const std::vector<float> before = picture.pixels;
    editlab::sharpenLuminance(picture, 0.8, 1);
    EXPECT_EQ(picture.pixels, before);
    EXPECT_FALSE(editlab::ClassicSegmenter().segment(picture).has_value());

    // The film render from the command line, through the program: it names what is missing and ends with 1
    // before it reads the project.
    EditRecipe recipe;
    EditRecipe::Segment segment;
    segment.file = clip;
    segment.start = 0.0;
    segment.end = 1.0;
    recipe.segments = {segment};
    recipe.output = EditRecipe::Output{qint64(320), qint64(240), qint64(30), std::nullopt};
    const QString project = QDir(folder.path()).filePath(QStringLiteral("cut.editlab.json"));
    recipe.writeProjectFile(project);
    const QString film = QDir(folder.path()).filePath(QStringLiteral("film.mp4"));
    QProcess render;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    render.setProcessEnvironment(environment);
    render.start(QStringLiteral(TESSARY_PROGRAM),
                 {QStringLiteral("editlab-render"), project, QStringLiteral("--output"), film});
    ASSERT_TRUE(render.waitForFinished(120000));
    EXPECT_EQ(render.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(render.exitCode(), 1);
    const QString errors = QString::fromUtf8(render.readAllStandardError()).trimmed();
    EXPECT_TRUE(needs(QStringLiteral("The film render"), QStringLiteral("libav")).match(errors).hasMatch())
        << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(film));
}
