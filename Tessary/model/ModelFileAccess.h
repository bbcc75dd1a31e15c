#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

namespace tessary {

// A folder on this computer that the chat model may read: the name the model and the person see (its last path
// component, or "Downloads"), its standardized absolute path, and the identity record of the folder the person
// chose (a FolderIdentity's JSON; empty for the Downloads folder, whose identity is taken at each use).
struct ModelFolder {
    QString name;
    QString path;
    QByteArray bookmark;
    bool operator==(const ModelFolder &) const = default;
};

// The defaults key of the folder paths the person allowed once and for all (a list of texts).
inline constexpr char kModelFoldersAlwaysKey[] = "chat.modelFoldersAlways";

// The chat model's access to local folders, as the settings show it: the folders it may read (the Downloads folder
// first, then the ones the person added), adding and removing one, and taking back an "always" answer. The chat
// model's own part of the program implements it. Main thread only.
class ModelFileAccess : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    [[nodiscard]] virtual std::vector<ModelFolder> folders() const = 0;
    // Asks the person for a folder and adds it.
    virtual void addFolder() = 0;
    virtual void removeFolder(const ModelFolder &folder) = 0;
    // Forgets the "always" answer for `path`: the model asks again before it reads the folder.
    virtual void forgetAlways(const QString &path) = 0;
    // Whether the folder is no longer the one the person gave (replaced, moved away, deleted): it is not read
    // until it is added again, and the settings say so.
    [[nodiscard]] virtual bool isUnreadable(const ModelFolder &folder) const
    {
        Q_UNUSED(folder)
        return false;
    }

signals:
    void foldersChanged();
};

} // namespace tessary
