/*
 * Builds the set of outside services a Studio document works with, either from process-wide
 * defaults or adapted to a running application. The adapted set starts as the default one and then
 * swaps in what the model supplies, so an absent clock, sleeper, file chooser or Movies folder
 * keeps its default. Clock, sleeper and picture operations are also captured inside the preview
 * factory, which therefore has to be made after all three are settled.
 */
#include "Tessary/editlab/document/EditLabEnvironment.h"

#include "Tessary/editlab/document/EditLabFileMediaReaders.h"
#include "Tessary/editlab/document/EditLabMediaJobs.h"
#include "Tessary/editlab/document/EditLabRecovery.h"
#include "Tessary/editlab/document/TitleMeasure.h"
#include "Tessary/editlab/looks/LooksPictureOps.h"
#include "Tessary/editlab/preview/EditLabPreview.h"
#include "Tessary/editlab/preview/PreviewEngine.h"
#include "Tessary/editlab/render/PictureOps.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editlab/jobs/QtPcmSource.h"
#include "Tessary/editlab/jobs/StandardMediaJobs.h"
#include "Tessary/editlab/jobs/StandardSoundColourJobs.h"
#include "Tessary/editlab/jobs/VoiceRecorder.h"
#include "Tessary/editlab/render/TitleRenderer.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QDir>
#include <QStandardPaths>

namespace tessary::editlab {

namespace {

// The process-wide clock and sleeper outlive every document; the shared pointers must not delete them.
template<typename T>
std::shared_ptr<T> unowned(T &object)
{
    // The deleter does nothing, so dropping the last copy frees only the reference count. The
    // caller must make sure the object outlives every copy.
    return std::shared_ptr<T>(&object, [](T *) {});
}

// Titles measured by the renderer that draws them: text is laid out as for drawing without being drawn; a sticker's
// size is its cached picture's.
class RendererTitleMeasure final : public TitleMeasure {
public:
    std::optional<QSize> overlayPictureSize(const QString &text, const EditRecipe::Overlay &overlay, double fontSize,
                                            double maxWidth) override
    {
        return TitleRenderer::overlayTextSize(text, overlay, fontSize, maxWidth);
    }

    std::optional<QSize> symbolPictureSize(const QString &name, const QColor &color, double pointSize) override
    {
        // The F getters give each channel as a fraction from 0 to 1: an 8-bit alpha of 128 arrives
        // as about 0.502.
        const std::optional<QImage> picture = TitleRenderer::symbolImage(
            name, RGBAColor{color.redF(), color.greenF(), color.blueF(), color.alphaF()}, pointSize);
        if (!picture)
            return std::nullopt;
        return picture->size();
    }
};

// Returns a factory rather than a preview. The factory holds its own shared references, so
// assigning another clock to the environment later does not reach the previews it makes. Each call
// builds a fresh engine, yet all engines of one factory share the same clock, sleeper and picture
// operations.
std::function<std::unique_ptr<EditLabPreview>()> previewEngine(std::shared_ptr<Clock> clock,
                                                               std::shared_ptr<Sleeper> sleeper,
                                                               std::shared_ptr<const PictureOps> ops)
{
    return [clock = std::move(clock), sleeper = std::move(sleeper), ops = std::move(ops)] {
        PreviewEngineEnvironment environment = PreviewEngineEnvironment::standard();
        environment.clock = clock;
        environment.sleeper = sleeper;
        environment.pictureOps = ops;
        return std::make_unique<PreviewEngine>(std::move(environment));
    };
}

} // namespace

EditLabEnvironment EditLabEnvironment::standard()
{
    EditLabEnvironment environment;
    environment.clock = unowned(systemClock());
    environment.sleeper = unowned(systemSleeper());
    // The film export calls the chooser without a null check, so this member needs an object even
    // where no panel can be shown.
    environment.chooser = std::make_shared<DecliningFileChooser>();
    environment.homeFolder = QDir::homePath();
    environment.moviesFolder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    environment.tempFolder = QDir::tempPath();
    environment.mediaReaders = std::make_shared<EditLabFileMediaReaders>();
    environment.pictureOps = std::make_shared<LooksPictureOps>();
    // Reads three members set above; moved before them, it would capture null pointers.
    environment.makePreview = previewEngine(environment.clock, environment.sleeper, environment.pictureOps);
    environment.frameGrabber = std::make_shared<MediaFrameGrabber>();
    environment.clipProbe = std::make_shared<MediaClipProbe>();
    environment.titleMeasure = std::make_shared<RendererTitleMeasure>();
    environment.soundColourJobs = std::make_shared<StandardSoundColourJobs>(nullptr);
    // Takes the temporary folder by its value here, so that folder has to be set first.
    environment.mediaJobs = std::make_shared<StandardMediaJobs>(environment.tempFolder);
    environment.voiceRecorder = std::make_shared<VoiceRecorder>(std::make_unique<QtPcmSource>());
    return environment;
}

QString keptStudioProjectsFolder(const QString &applicationFolder)
{
    // An empty folder must stay empty, which means none: joining the name to it would give a path
    // relative to the current directory. "/data/app" gives "/data/app/Kept projects".
    return applicationFolder.isEmpty() ? QString() : QDir(applicationFolder).filePath(QStringLiteral("Kept projects"));
}

EditLabEnvironment EditLabEnvironment::forModel(const AppModel &model)
{
    EditLabEnvironment environment = standard();
    const AppEnvironment &app = model.environment();
    if (app.clock)
        environment.clock = app.clock;
    if (app.sleeper)
        environment.sleeper = app.sleeper;
    // The factory from the standard set still holds the system clock and sleeper, so it is made
    // again once both overrides are in. The picture operations are the same object as before,
    // which keeps the preview and the film export drawing alike.
    environment.makePreview = previewEngine(environment.clock, environment.sleeper, environment.pictureOps);
    if (app.fileChooser)
        environment.chooser = app.fileChooser;
    if (!app.moviesFolder.isEmpty())
        environment.moviesFolder = app.moviesFolder;
    environment.keptProjectsFolder = keptStudioProjectsFolder(model.folders().applicationSupportFolder());
    environment.recoveryFolder = studioRecoveryFolder(model.folders().applicationSupportFolder());
    // Captions hear the film through the program's transcriber.
    environment.soundColourJobs = std::make_shared<StandardSoundColourJobs>(app.transcriber);
    // Without the attached feature the folder context stays null, and the film export then skips
    // listing a newly saved project among the recents.
    if (EditLabFolders *folders = EditLabFolders::of(model)) {
        // The feature owns the context and lives as long as the model, which outlives the Studio's documents.
        environment.folders = unowned(folders->context());
    }
    return environment;
}

} // namespace tessary::editlab
