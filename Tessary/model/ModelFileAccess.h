#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace tessary {

// A folder on this computer that the chat model may read.
struct ModelFolder {
    QString name;
    QString path;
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

signals:
    void foldersChanged();
};

} // namespace tessary
