// The program's own film render command (`tessary editlab-render`) draws the catalogue's transitions and effects:
// a two-clip project with a push and a VHS effect, probed at known frames against the same project exported
// neutral (a dissolve and no effect) and against a second export of its own. It grades looks: a warm clip under a
// film LUT kept beside the project. It keys a layer and masks the clip beneath it.
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/render/FilmRender.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

constexpr int kLooksFilmWidth = 160;
constexpr int kLooksFilmHeight = 90;

QString colourClip(const QString &colour)
{
    return testmedia::makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("color=c=%1:s=160x90:r=30:d=2").arg(colour), QStringLiteral("-c:v"),
                                 QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                                QStringLiteral("mp4"));
}

// A red clip pushed left by a blue one over its last second, with the VHS effect at full strength from 2.2 s.
EditRecipe pushAndVHS(const QString &red, const QString &blue)
{
    EditRecipe recipe;
    EditRecipe::Segment first;
    first.file = red;
    first.start = 0.0;
    first.end = 2.0;
    first.transition = EditRecipe::Transition{QStringLiteral("push-left"), 1.0};
    EditRecipe::Segment second;
    second.file = blue;
    second.start = 0.0;
    second.end = 2.0;
    recipe.segments = {first, second};
    EditRecipe::Effect vhs;
    vhs.kind = QStringLiteral("vhs");
    vhs.at = 2.2;
    vhs.duration = 0.8;
    vhs.intensity = 1.0;
    recipe.effects = QList<EditRecipe::Effect>{vhs};
    recipe.output = EditRecipe::Output{qint64(kLooksFilmWidth), qint64(kLooksFilmHeight), qint64(30), std::nullopt};
    return recipe;
}

bool renderWithProgram(const QString &project, const QString &output)
{
    const QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSARY_PROGRAM), {QStringLiteral("editlab-render"), project, QStringLiteral("--output"),
                                                    output});
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "the program failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

QImage frameOfFilm(const QString &film, int frame)
{
    VideoFrameSource frames(film, 0);
    const std::optional<VideoFrame> decoded = frames.frameAt(ticksFromSeconds(frame / 30.0));
    if (!decoded) {
        ADD_FAILURE() << "no frame " << frame << " in " << film.toStdString();
        return {};
    }
    return decoded->image.convertToFormat(QImage::Format_RGBA8888);
}

// The mean difference of two pictures' colour values, 0…255.
double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

TEST(FilmRenderProgram, TheStudiosProgramDrawsTransitionsAndEffectsTheSameEachTime)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString red = colourClip(QStringLiteral("red"));
    const QString blue = colourClip(QStringLiteral("blue"));
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    const EditRecipe recipe = pushAndVHS(red, blue);
    const QString project = QDir(folder.path()).filePath(QStringLiteral("looks.editlab.json"));
    recipe.writeProjectFile(project);

    const QString first = QDir(folder.path()).filePath(QStringLiteral("first.mp4"));
    const QString second = QDir(folder.path()).filePath(QStringLiteral("second.mp4"));
    ASSERT_TRUE(renderWithProgram(project, first));
    ASSERT_TRUE(renderWithProgram(project, second));
    // The same project through the render without picture services: a dissolve and no effect.
    const QString neutral = QDir(folder.path()).filePath(QStringLiteral("neutral.mp4"));
    const EditRenderReport report = renderFilm(EditRenderer(recipe, folder.path()), neutral);
    EXPECT_NEAR(report.duration, 3, 1e-9);

    // Frame 45 is halfway through the push (the overlap runs from 1 s to 2 s), frame 75 well into the VHS effect,
    // frame 15 before either.
    const QImage pushed = frameOfFilm(first, 45);
    const QImage dissolved = frameOfFilm(neutral, 45);
    ASSERT_EQ(pushed.size(), QSize(kLooksFilmWidth, kLooksFilmHeight));
    // Pushed: the outgoing red on the left, the incoming blue on the right; dissolved: a mix of both everywhere.
    EXPECT_GT(qRed(pushed.pixel(30, 45)), 200);
    EXPECT_LT(qBlue(pushed.pixel(30, 45)), 40);
    EXPECT_GT(qBlue(pushed.pixel(130, 45)), 200);
    EXPECT_LT(qRed(pushed.pixel(130, 45)), 40);
    EXPECT_NEAR(qRed(dissolved.pixel(30, 45)), qRed(dissolved.pixel(130, 45)), 8);
    EXPECT_GT(qRed(dissolved.pixel(30, 45)), 80);
    EXPECT_GT(qBlue(dissolved.pixel(30, 45)), 80);

    const QImage taped = frameOfFilm(first, 75);
    const QImage plain = frameOfFilm(neutral, 75);
    // The plain blue picture is darkened on every other line and greyed by the effect.
    EXPECT_GT(meanDifference(taped, plain), 10);
    EXPECT_LT(qBlue(taped.pixel(80, 89)), qBlue(plain.pixel(80, 89)) - 40);

    EXPECT_LT(meanDifference(frameOfFilm(first, 15), frameOfFilm(neutral, 15)), 1);

    // A second export is the same film, bit for bit, at every probe.
    for (const int frame : {15, 40, 45, 50, 70, 75, 80})
        EXPECT_EQ(frameOfFilm(first, frame), frameOfFilm(second, frame)) << frame;
}

TEST(FilmRenderProgram, TheStudiosProgramGradesAWarmClipUnderTheFilmsLUT)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString grey = colourClip(QStringLiteral("0x808080"));
    ASSERT_FALSE(grey.isEmpty());
    // The film's LUT swaps red and blue; it lies beside the project and is named relative to it.
    QByteArray cube = "LUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                cube += QByteArray::number(b) + ' ' + QByteArray::number(g) + ' ' + QByteArray::number(r) + '\n';
    QFile cubeFile(QDir(folder.path()).filePath(QStringLiteral("swap.cube")));
    ASSERT_TRUE(cubeFile.open(QIODevice::WriteOnly));
    cubeFile.write(cube);
    cubeFile.close();

    EditRecipe recipe;
    EditRecipe::Segment clip;
    clip.file = grey;
    clip.start = 0.0;
    clip.end = 1.0;
    EditRecipe::Look warm;
    warm.warmth = 0.8;
    clip.look = warm;
    recipe.segments = {clip};
    EditRecipe::Look film;
    film.lut = QStringLiteral("swap.cube");
    recipe.look = film;
    recipe.output = EditRecipe::Output{qint64(kLooksFilmWidth), qint64(kLooksFilmHeight), qint64(30), std::nullopt};
    const QString project = QDir(folder.path()).filePath(QStringLiteral("graded.editlab.json"));
    recipe.writeProjectFile(project);

    const QString graded = QDir(folder.path()).filePath(QStringLiteral("graded.mp4"));
    ASSERT_TRUE(renderWithProgram(project, graded));
    const QString neutral = QDir(folder.path()).filePath(QStringLiteral("neutral.mp4"));
    EXPECT_NEAR(renderFilm(EditRenderer(recipe, folder.path()), neutral).duration, 1, 1e-9);

    const QRgb plain = frameOfFilm(neutral, 15).pixel(80, 45);
    const QRgb probed = frameOfFilm(graded, 15).pixel(80, 45);
    // Neutral: grey. Graded: warmed first (red above blue), then the film's LUT swaps the two, so blue leads.
    EXPECT_NEAR(qRed(plain), qBlue(plain), 3);
    EXPECT_GT(qBlue(probed), qRed(probed) + 12);
    EXPECT_GT(qBlue(probed), qBlue(plain) + 6);
    EXPECT_LT(qRed(probed), qRed(plain) - 6);
}

TEST(FilmRenderProgram, TheStudiosProgramKeysALayerOverAClipMaskedToAnEllipse)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString red = colourClip(QStringLiteral("red"));
    // The layer: green with a white box right of the centre.
    const QString layer = testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=0x00FF00:s=160x90:r=30:d=2"), QStringLiteral("-vf"),
         QStringLiteral("drawbox=x=90:y=35:w=30:h=20:color=white:t=fill"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
        QStringLiteral("mp4"));
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(layer.isEmpty());

    EditRecipe recipe;
    EditRecipe::Segment clip;
    clip.file = red;
    clip.start = 0.0;
    clip.end = 1.0;
    EditRecipe::Mask circle;
    circle.kind = QStringLiteral("circle");
    circle.feather = 0.0;
    EditRecipe::Transform masked;
    masked.mask = circle;
    clip.transform = masked;
    recipe.segments = {clip};
    EditRecipe::Layer keyed;
    keyed.file = layer;
    keyed.at = 0;
    keyed.start = 0.0;
    keyed.end = 1.0;
    EditRecipe::Transform key;
    key.chroma = EditRecipe::Chroma{QStringLiteral("#00FF00"), std::nullopt, std::nullopt};
    keyed.transform = key;
    recipe.layers = QList<EditRecipe::Layer>{keyed};
    recipe.output = EditRecipe::Output{qint64(kLooksFilmWidth), qint64(kLooksFilmHeight), qint64(30), std::nullopt};
    const QString project = QDir(folder.path()).filePath(QStringLiteral("keyed.editlab.json"));
    recipe.writeProjectFile(project);

    const QString film = QDir(folder.path()).filePath(QStringLiteral("keyed.mp4"));
    ASSERT_TRUE(renderWithProgram(project, film));
    const QImage frame = frameOfFilm(film, 15);
    ASSERT_EQ(frame.size(), QSize(kLooksFilmWidth, kLooksFilmHeight));
    // The ellipse fills 80 × 45 about the centre. Inside it the keyed green shows the red clip beneath.
    for (const QPoint &inside : {QPoint(60, 45), QPoint(80, 30), QPoint(80, 60)}) {
        const QRgb p = frame.pixel(inside);
        EXPECT_GT(qRed(p), 200) << inside.x() << ',' << inside.y();
        EXPECT_LT(qGreen(p), 50) << inside.x() << ',' << inside.y();
    }
    // The white box of the layer stays.
    const QRgb white = frame.pixel(105, 45);
    EXPECT_GT(qRed(white), 200);
    EXPECT_GT(qGreen(white), 200);
    EXPECT_GT(qBlue(white), 200);
    // Outside the ellipse nothing is left under the keyed green: black.
    for (const QPoint &outside : {QPoint(5, 5), QPoint(150, 80), QPoint(80, 10), QPoint(30, 45)}) {
        const QRgb p = frame.pixel(outside);
        EXPECT_LT(qRed(p) + qGreen(p) + qBlue(p), 40) << outside.x() << ',' << outside.y();
    }
}

} // namespace
} // namespace tessary::editlab
