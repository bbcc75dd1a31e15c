/*
 * Carries out the share actions on a finished film, each as a coroutine on the object that started
 * it. An action claims the single slot with begin(), obtains a local file through
 * readyLocalFile(), does its own work on that file and gives the slot back with end(); both ends
 * emit changed(), so a view can redraw from the state. The object may be destroyed while an action
 * is suspended, so code that goes on to use members after a wait first checks a QPointer to it.
 */
#include "Tessary/films/FinalFilmSharing.h"

#include "Tessary/films/FinalFilmRules.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/DialogFileChooser.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

namespace tessary {

namespace {

// Copies `source` into `folder` under `fileName` or the first free numbered form of it. The copy is written beside
// its place and put there only when whole, and never over an existing file (a name taken meanwhile moves on to the
// next free one). The new file's path, or the system's reason.
std::pair<QString, QString> copyUnderFreeName(const QString &source, const QString &folder, const QString &fileName)
{
    // Another program can take the chosen name between the lookup and the copy. QFile::copy
    // refuses to replace an existing file, so losing that race shows up as a failed copy, and the
    // next round asks for a name again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString destination = AssetFileActions::availableDownloadPath(folder, fileName);
        QFile file(source);
        if (file.copy(destination))
            return {destination, QString()};
        // Nothing stands at the destination, so the name was not the obstacle: the source could
        // not be read or the folder not written, and another name would not help.
        if (!QFileInfo::exists(destination))
            return {QString(), file.errorString()};
    }
    return {QString(), QStringLiteral("No free file name was found.")};
}

} // namespace

FinalFilmSharing::Services FinalFilmSharing::Services::program(AppModel &model)
{
    const AppEnvironment &environment = model.environment();
    Services services;
    services.chooser = environment.fileChooser ? environment.fileChooser : std::make_shared<DialogFileChooser>();
    std::shared_ptr<Defaults> settings = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
    // The settings are captured as a shared pointer, so this function keeps them alive however
    // long the services are held.
    services.downloadsFolder = [settings]() -> QString {
        return settings ? AssetFileActions::downloadsFolder(*settings) : QDir::homePath();
    };
    services.showInFolder = [](const QString &path) {
        // The qualified name is needed: inside Services the bare name finds the member function
        // object, not the free function.
        tessary::showInFolder(path, QDBusConnection::sessionBus(),
            [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
    };
    services.localFile = [](GeneratedAsset film) { return localMediaFile(std::move(film)); };
    return services;
}

FinalFilmSharing::FinalFilmSharing(QUrl url, QString title, double aspect, Services services, QObject *parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_title(std::move(title))
    , m_aspect(aspect)
    , m_services(std::move(services))
{
}

bool FinalFilmSharing::isVertical() const
{
    return isVerticalFilm(m_aspect);
}

std::optional<QUrl> FinalFilmSharing::localFile() const
{
    // The remembered file can be deleted from disk between two actions, so it is looked up again
    // at each call; when it is gone, the next action fetches the film anew.
    if (m_localFile && QFileInfo(m_localFile->toLocalFile()).isFile())
        return m_localFile;
    return std::nullopt;
}

QString FinalFilmSharing::downloadsFolderName() const
{
    const QString folder = m_services.downloadsFolder ? m_services.downloadsFolder() : QString();
    // Takes the last part of the path: "/home/ann/Downloads" gives "Downloads".
    return QDir(folder).dirName();
}

GeneratedAsset FinalFilmSharing::film() const
{
    return finalFilmAsset(m_url, m_title);
}

// Claims the slot and drops the last failure. After a true answer, each way out of the action has
// to reach end() while the object lives, or busy() stays true and later actions are refused.
bool FinalFilmSharing::begin(Action action)
{
    if (m_running != Action::none)
        return false;
    m_running = action;
    m_failure.reset();
    emit changed();
    return true;
}

void FinalFilmSharing::end(std::optional<QString> failure)
{
    // The slot is free and the outcome stored before the signal goes out, so a listener sees the
    // final state and can start another action from it.
    m_running = Action::none;
    m_failure = std::move(failure);
    emit changed();
}

QCoro::Task<QUrl> FinalFilmSharing::prepareLocalFile()
{
    if (const std::optional<QUrl> ready = localFile())
        co_return *ready;
    if (!m_services.localFile)
        throw MediaFileError(MediaFileError::Case::fileNoSuchFile);
    // The object may go while the fetch runs. The result is then still returned from the
    // coroutine's own variable, and only the remembering is skipped.
    QPointer<FinalFilmSharing> self(this);
    auto fetching = m_services.localFile(film());
    const QUrl file = co_await std::move(fetching);
    if (self)
        m_localFile = file;
    co_return file;
}

// An empty answer means there is nothing left to do: either the failure has already been passed to
// end(), or the object is gone. Callers therefore return at once and touch no member.
QCoro::Task<std::optional<QUrl>> FinalFilmSharing::readyLocalFile()
{
    QPointer<FinalFilmSharing> self(this);
    QUrl file;
    try {
        file = co_await prepareLocalFile();
    } catch (...) {
        if (self)
            end(mediaFileFailureText(std::current_exception()));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    co_return file;
}

QCoro::Task<bool> FinalFilmSharing::saveCopy()
{
    // The chooser is tested before begin(), so a missing chooser refuses the action without
    // claiming the slot.
    if (!m_services.chooser || !begin(Action::saveCopy))
        co_return false;
    QPointer<FinalFilmSharing> self(this);
    const GeneratedAsset asked = film();
    FileChooserRequest request;
    request.suggestedName = suggestedFileName(m_title, asked.fileExtension());
    request.fileTypes = QStringList{asked.fileExtension()};
    request.canCreateFolders = true;
    // This copy of the pointer keeps the chooser alive while its panel is open, even if the
    // sharing object and its services are destroyed meanwhile.
    const std::shared_ptr<FileChooser> chooser = m_services.chooser;
    const std::optional<QString> destination = co_await chooser->saveFile(std::move(request));
    if (!self)
        co_return false;
    if (!destination) {
        end(std::nullopt);
        co_return false;
    }
    // The film is fetched only after a destination is chosen, so a cancelled panel costs no
    // download.
    const std::optional<QUrl> file = co_await readyLocalFile();
    if (!file)
        co_return false;
    try {
        GeneratedAsset local = asked;
        local.localURL = *file;
        auto copying = AssetFileActions::saveCopy(std::move(local), *destination);
        co_await std::move(copying);
    } catch (...) {
        if (self)
            end(mediaFileFailureText(std::current_exception()));
        co_return false;
    }
    if (!self)
        co_return false;
    // Stored before end(), so that listeners to changed() already find the new path.
    m_savedCopy = *destination;
    end(std::nullopt);
    co_return true;
}

QCoro::Task<bool> FinalFilmSharing::saveForReels()
{
    if (!begin(Action::saveForReels))
        co_return false;
    QPointer<FinalFilmSharing> self(this);
    const GeneratedAsset asked = film();
    const std::optional<QUrl> ready = co_await readyLocalFile();
    if (!ready)
        co_return false;
    const QUrl source = *ready;
    const QString folder = m_services.downloadsFolder ? m_services.downloadsFolder() : QDir::homePath();
    // The copy runs on a pool thread, as a film can be large. The lambda holds only its own
    // strings and does not touch the object, which may be destroyed before the copy finishes.
    QFuture<std::pair<QString, QString>> copying = QtConcurrent::run(
        [path = source.toLocalFile(), folder, name = reelsFileName(asked)] { return copyUnderFreeName(path, folder, name); });
    const auto [destination, reason] = co_await copying;
    if (!self)
        co_return false;
    // An empty reason is the mark of success; otherwise the destination is empty and the reason
    // goes into the message.
    if (!reason.isEmpty()) {
        end(MediaFileError(MediaFileError::Case::writeFailed, reason).message());
        co_return false;
    }
    m_savedCopy = destination;
    if (m_services.showInFolder)
        m_services.showInFolder(destination);
    end(std::nullopt);
    co_return true;
}

QCoro::Task<bool> FinalFilmSharing::copyToClipboard()
{
    return onLocalFile(Action::copy, [](const QString &path) {
        QGuiApplication::clipboard()->setMimeData(AssetFileActions::copiedFileMimeData(path));
    });
}

QCoro::Task<bool> FinalFilmSharing::showInFolder()
{
    // The function is copied into the lambda, so the call does not reach back into the object for
    // it. With no function set, the action still succeeds.
    return onLocalFile(Action::showInFolder, [show = m_services.showInFolder](const QString &path) {
        if (show)
            show(path);
    });
}

// `act` is taken by value because the callers are plain functions that return this task at once:
// the coroutine needs its own copy to call after the wait.
QCoro::Task<bool> FinalFilmSharing::onLocalFile(Action action, std::function<void(const QString &path)> act)
{
    if (!begin(action))
        co_return false;
    const std::optional<QUrl> file = co_await readyLocalFile();
    if (!file)
        co_return false;
    act(file->toLocalFile());
    end(std::nullopt);
    co_return true;
}

void FinalFilmSharing::start(Action action)
{
    // The lambda captures nothing on purpose: it is a temporary, and captures would vanish with it
    // at the first suspension, whereas parameters are copied into the coroutine. The returned task
    // is dropped, and a QCoro task runs on without its handle.
    [](QPointer<FinalFilmSharing> sharing, Action action) -> QCoro::Task<> {
        if (!sharing)
            co_return;
        switch (action) {
        case Action::saveCopy:
            co_await sharing->saveCopy();
            break;
        case Action::saveForReels:
            co_await sharing->saveForReels();
            break;
        case Action::copy:
            co_await sharing->copyToClipboard();
            break;
        case Action::showInFolder:
            co_await sharing->showInFolder();
            break;
        case Action::none:
            break;
        }
    }(this, action);
}

} // namespace tessary
