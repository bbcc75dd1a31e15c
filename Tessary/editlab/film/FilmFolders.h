#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace tessary::editlab::filmbridge {

// The Studio folder: "Vemaris/Edit Studio" in the per-user data folder ("Application Support"), the same for
// every account. It holds one folder per film, named by the film's project id, with the film's Studio project
// "<id>.editlab.json", the empty marker ".opened" (its date is the film's last opening) and the downloaded
// "scene-…" and "voice-…" files.
[[nodiscard]] QString studioFolderPath(const QString &dataRoot);

// The Studio folder's path after making sure that the data folder exists (the Studio folder itself is not
// made). Throws EditLabError::media when the data folder cannot be made.
[[nodiscard]] QString projectsFolder(const QString &dataRoot);
// The film's folder, made (with the Studio folder) when missing, owner-only. Throws EditLabError::media for a
// project id that cannot name a folder ("", ".", "..", "/" or NUL inside, over 255 bytes) before anything is
// made, and when the folder cannot be made.
[[nodiscard]] QString filmFolder(const QString &dataRoot, const QString &projectID);

// Names a project file and the marker of a film folder: housekeeping never removes them.
[[nodiscard]] bool isProjectOrMarker(const QString &name);

// The bytes the Studio folder takes on disk (allocated blocks, not lengths), hidden files included, links not
// followed; 0 for a missing or unreadable folder. Never fails.
[[nodiscard]] qint64 cacheSize(const QString &studioFolder);

// When an entry of the Studio folder was last opened: the date of its ".opened" marker, else its own
// modification date, else the distant past.
[[nodiscard]] QDateTime lastOpened(const QString &entryPath);

// Removes the downloaded media of the film folders not opened within `days` before `now`; their projects and
// markers stay (so do the person's trims), and a stray file directly in the Studio folder that is older goes
// unless it is a project file. Never fails: what cannot be removed stays.
void clearCache(const QString &studioFolder, double days, const QDateTime &now);

// Removes every downloaded file and subfolder of every film folder and keeps the projects and markers. Never
// fails.
void clearMedia(const QString &studioFolder);

// A film folder not opened within a period, with the name a person knows its project by: the project's title,
// else the folder's name.
struct FilmCopy {
    QString folder;
    QString name;

    bool operator==(const FilmCopy &) const = default;
};
// The film folders not opened within `days` before `now`, in name order.
[[nodiscard]] QList<FilmCopy> staleFilmCopies(const QString &studioFolder, double days, const QDateTime &now);
// Removes whole film folders, project included, of those still not opened within `days` before `now`; gives how
// many went. Only an explicit action of the person's calls this.
qsizetype removeFilmCopies(const QList<FilmCopy> &copies, double days, const QDateTime &now);

// Fetches `address` into `folder` as mediaFileName(stem, address) and gives the file's path. An existing file of
// that name is returned as it is, without any request. Only https addresses are fetched (and, in test builds,
// http to a loopback host); any other address fails before a request. The body arrives beside the target and is
// renamed into place whole, so a broken transfer leaves no file; redirects to another origin are refused.
// Throws EditLabError::media: "Scene clip could not be fetched (HTTP <status>)." for an answer outside 2xx, and
// texts of their own for a refused address, an unusable name, a broken transfer and a file that cannot be written.
QCoro::Task<QString> download(QNetworkAccessManager *network, QUrl address, QString folder, QString stem);

} // namespace tessary::editlab::filmbridge
