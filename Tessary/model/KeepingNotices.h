#pragma once

#include "Tessary/platform/KeptFiles.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessary {

class AppModel;

// What the person must be told about what this computer keeps: a store file of the program's that could not be read
// and was set aside (naming the file, its new name and its folder), a data, configuration or cache folder where
// nothing can be written (naming what of the program's is not kept for it, the folder, from "~" below the home
// folder, and the cause), found at start or by the first whole-file write there refused for
// want of room or of a writable file system. Every notice stays in the list for Activity; the window shows the first one not
// dismissed. A feature object of the model; it hears of files set aside from the moment it is attached, and of those
// set aside before (while the model read its stores), as long as they lie in the model's data or cache folders or are
// the files of the settings stores it was given.
// Main thread only.
class KeepingNotices final : public QObject {
    Q_OBJECT

public:
    struct Notice {
        QString text;
        bool dismissed = false;
        bool operator==(const Notice &) const = default;
    };

    // Attaches the feature once and returns it (the one attached before, when there is one).
    static KeepingNotices *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static KeepingNotices *of(const AppModel &model);

    [[nodiscard]] const std::vector<Notice> &notices() const { return m_notices; }
    // The first notice not dismissed, by its place in the list.
    [[nodiscard]] std::optional<std::size_t> shown() const;
    // Adds the sentence, translated; the same sentence again adds nothing.
    void add(const QString &text);
    void dismiss(std::size_t index);
    // One notice for each of the program's data folder and the folders of its settings files where nothing can be
    // written (a page written and synced). For the launch.
    void checkFoldersWritable();

signals:
    void changed();

private:
    explicit KeepingNotices(AppModel &model);
    void heardSetAside(const QString &path, const QString &target);
    void heardRefusedWrite(const QString &path, const QString &failure);
    // What a folder of the program's keeps: the person's work with its receipts (the data folder), the settings,
    // or copies of media (the cache).
    enum class Kept { work, settings, copies };
    void addUnwritableFolder(const QString &folder, const QString &failure, Kept kept);
    // The folders of the settings files the model was given.
    [[nodiscard]] QStringList settingsFolders() const;

    AppModel &m_model;
    std::vector<Notice> m_notices;
    std::optional<keptfiles::SetAsideObservation> m_observation;
    std::optional<keptfiles::RefusedWriteObservation> m_refusedWrites;
};

} // namespace tessary
