#pragma once

#include "Tessary/storychat/StoryChatValues.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Defaults;
class SceneFreeAction;
class Sleeper;
class StoryChatLists;
class WorkspaceToolHub;

// Gives one film a new title: the free production action "rename_project" {title} on the film's story-chat thread,
// run by a SceneFreeAction of its own whose receipt lies in the program's standard defaults under
// "scene.free.<scope>.<thread>.film.rename_project". After a complete run the receipt goes and the first page of
// films is read again (its failure ignored), so every list and the open film show the new title; after a failure
// the receipt stays for the next try to resume. The rename sheet owns one. Main thread only.
class FilmRenaming final : public QObject {
    Q_OBJECT

public:
    static constexpr char kAction[] = "rename_project";
    // The receipt key's part in the place of a scene.
    static constexpr char kReceiptPart[] = "film";

    FilmRenaming(AppModel &model, StoryChatConversation film, QObject *parent = nullptr);
    ~FilmRenaming() override;

    [[nodiscard]] AppModel *model() const;
    [[nodiscard]] const StoryChatConversation &film() const { return m_film; }
    [[nodiscard]] SceneFreeAction &operation() const { return *m_operation; }
    // From the start of a save to its end (the reload of the films included).
    [[nodiscard]] bool busy() const;
    // The action's failure text; none while it runs and after a success.
    [[nodiscard]] std::optional<QString> error() const;
    [[nodiscard]] bool canSave(const QString &typed) const;

    // Renames the film to the trimmed title. True once the film is renamed and the films reloaded; false when
    // nothing was sent (no account, a title that does not change anything, a save already running) or the action
    // failed (its text in error()).
    QCoro::Task<bool> save(QString typed);
    // The same, started on its own; `renamed` says when it worked.
    void start(const QString &typed);

    // The owner lets go: the object goes now, or once a running save has ended.
    void release();

signals:
    void changed();
    void renamed();

private:
    void setSaving(bool saving);

    QPointer<AppModel> m_model;
    QPointer<WorkspaceToolHub> m_hub;
    QPointer<StoryChatLists> m_lists;
    StoryChatConversation m_film;
    // The action keeps references to these; holding them here keeps them alive as long as it.
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    SceneFreeAction *m_operation = nullptr;
    bool m_saving = false;
    bool m_released = false;
};

} // namespace tessary
