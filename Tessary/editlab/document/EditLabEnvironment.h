#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tessary {
class AppModel;
class Clock;
class FileChooser;
class Sleeper;
} // namespace tessary

namespace tessary::editlab {

class EditLabClipProbe;
class EditLabFrameGrabber;
class EditLabMediaJobs;
class EditLabMediaReaders;
class EditLabVoiceRecorder;
class EditLabPreview;
class PictureOps;
class EditLabSoundColourJobs;
class TitleMeasure;
struct FolderAccessContext;

// What a document reaches outside itself, handed in when it is made: time, the folders it resolves and saves
// into, the person's file panels and the engine seams. A plain struct so a test can replace any one member.
struct EditLabEnvironment {
    // Coalescing and gesture idle time read the clock; the save and rebuild debounces sleep on the sleeper.
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Sleeper> sleeper;
    // The folder-access context of the run (remembered folders, readability checks); none skips them.
    std::shared_ptr<FolderAccessContext> folders;
    std::shared_ptr<FileChooser> chooser;
    // The person's home folder (media of a project without a file resolve against it), the Movies folder and the
    // folder for temporary files.
    QString homeFolder;
    QString moviesFolder;
    QString tempFolder;
    // The program's own folder of projects kept when the Studio went where no question could wait and no Studio
    // folder was set (or it could not be written); empty for none.
    QString keptProjectsFolder;
    // The program's own folder of recovery copies: the edits of a project its file would not take when nothing could
    // wait, offered when the project is opened next (EditLabRecovery.h); empty for none.
    QString recoveryFolder;
    // Read the length, thumbnails and sound levels of media files; none leaves every fact at its placeholder.
    std::shared_ptr<EditLabMediaReaders> mediaReaders;
    // Makes the preview of one document (owned by that document).
    std::function<std::unique_ptr<EditLabPreview>()> makePreview;
    // The looks, effects, transitions and animations the preview, the film export and the library's previews draw
    // with.
    std::shared_ptr<const PictureOps> pictureOps;
    // Measures title pictures for the canvas; none measures every title with the fallback size.
    std::shared_ptr<TitleMeasure> titleMeasure;
    // The engines of captions, colour match, beats and spoken titles; none makes those commands fail or find nothing.
    std::shared_ptr<EditLabSoundColourJobs> soundColourJobs;
    // Exact frames for freeze frames, and the shown picture size of clips.
    std::shared_ptr<EditLabFrameGrabber> frameGrabber;
    std::shared_ptr<EditLabClipProbe> clipProbe;
    // Reversing clips; none: clips are not reversed.
    std::shared_ptr<EditLabMediaJobs> mediaJobs;
    // The microphone of voiceover takes; none records nothing.
    std::shared_ptr<EditLabVoiceRecorder> voiceRecorder;

    // The program's own: the system clock and sleeper, the standard folders, no folder context, declining
    // panels, the media readers on the files, the looks' picture services, the preview engine, the media layer's
    // frame grabber and probe, the sound-and-colour engines without a transcriber, the media layer's reversal and the
    // voice recorder on the default microphone.
    [[nodiscard]] static EditLabEnvironment standard();
    // The standard environment with the model's clock, sleeper (the preview's too), file chooser, Movies folder, the
    // kept-projects and recovery folders in the program's data folder,
    // the sound-and-colour engines on the model's transcriber and, when the feature is attached, the Studio's
    // folder context.
    [[nodiscard]] static EditLabEnvironment forModel(const AppModel &model);
};

// The kept-projects folder inside the program's data folder (`applicationFolder`); not created.
[[nodiscard]] QString keptStudioProjectsFolder(const QString &applicationFolder);

} // namespace tessary::editlab
