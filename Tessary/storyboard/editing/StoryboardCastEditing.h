#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardReferenceCard.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessary {

class AppModel;
class StoryboardProjects;

// The writes on the open storyboard's cast and reference board, and the reference library search. Every write
// carries a new op_id, goes to the project open when it started and reports success only after the storyboard was
// read again (with the scene selected after the call). None of them throws: a refusal before any traffic (no
// workspace, no open project, a tool the server does not list) returns quietly, every other failure shows its
// prefix and description in the status line. A feature object attached after StoryboardProjects. Main thread only.
class StoryboardCastEditing final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (std::logic_error when StoryboardProjects is not attached).
    static StoryboardCastEditing *attach(AppModel &model);
    [[nodiscard]] static StoryboardCastEditing *of(const AppModel &model);

    // --- Characters
    QCoro::Task<bool> addCharacter(QString name, QString description, QString appearance);
    // The character read in full and put in place of the loaded one with its id; the given one when nothing
    // better could be read.
    QCoro::Task<StoryboardCharacter> loadFullCharacter(StoryboardCharacter character);
    QCoro::Task<bool> editCharacter(StoryboardCharacter character, JSONValue::Object patch);
    // Uploads a picture and makes it the main image (`asMainImage`) or the portrait. A file that is no picture by its
    // contents, or larger than the upload takes, is refused before anything is sent, its sentence on the activity
    // line as it is ("notes.txt is not a picture"); so for an extra view and a reference's new picture.
    QCoro::Task<bool> uploadCharacterPortrait(StoryboardCharacter character, QString file, bool asMainImage);
    // Uploads a picture and adds it as an extra view.
    QCoro::Task<bool> uploadCharacterView(StoryboardCharacter character, QString file);
    // Adds a picture already reachable by URL as an extra view (also the attach of a generated view).
    QCoro::Task<bool> attachCharacterView(StoryboardCharacter character, QUrl imageURL);
    QCoro::Task<bool> detachCharacterView(StoryboardCharacter character, QUrl imageURL);
    QCoro::Task<bool> removeCharacter(StoryboardCharacter character);

    // --- Reference board and library
    QCoro::Task<bool> addBoardReference(QUrl imageURL, QString label, QString description, QString assetType);
    QCoro::Task<bool> replaceBoardReferencePicture(StoryboardReferenceCard reference, QString file);
    QCoro::Task<bool> updateBoardReference(StoryboardReferenceCard reference, QString label, QString description,
        QString assetType, QString purpose);
    QCoro::Task<bool> removeBoardReference(StoryboardReferenceCard reference);
    // Searches the library (the first 40 hits) and publishes them as the storyboard's library references; any
    // failure empties them.
    QCoro::Task<> loadReferenceLibrary(QString query, std::optional<QString> assetType);

    // --- Seams
    // The workspace upload of a local file, returning the address the service uses it under. The program installs
    // the workspace upload; empty: the file is checked and the upload fails as unavailable.
    std::function<QCoro::Task<QUrl>(QString file, StoryboardMediaType kind)> uploadToStoryboardWorkspace;

private:
    explicit StoryboardCastEditing(AppModel &model, StoryboardProjects &projects);

    // How the open storyboard is read again after a write.
    enum class Reload { loud, quiet, refresh };
    struct Write {
        QString role;
        QString defaultName;
        // Without "storyboard_id" and "op_id", which every write adds.
        JSONValue::Object arguments;
        Reload reload = Reload::loud;
        QString successMessage;
        const char *failurePrefix = "";
        // Asked after a tool check and before the client (a picture to upload first); its failure is reported
        // with the prefix.
        std::function<QCoro::Task<>(JSONValue::Object &arguments)> prepare;
    };
    QCoro::Task<bool> write(Write write);
    QCoro::Task<QUrl> upload(QString file);
    // Whether `file` is a picture the upload takes; the refusal on the activity line when not.
    QCoro::Task<bool> takesPicture(QString file);
    // The uploaded address, or none once the failure was shown with the prefix.
    QCoro::Task<std::optional<QUrl>> uploadShowingFailure(QString file, const char *failurePrefix);
    void showFailure(const char *prefix, const std::exception_ptr &error);

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
};

} // namespace tessary
