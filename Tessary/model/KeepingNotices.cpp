/*
 * Turns storage trouble into sentences for the person. Reports arrive from two observers, for
 * files set aside and for refused writes, and from a write test of the folders that runs on a
 * worker thread. Each report is queued over to the main thread, matched against the program's own
 * folders or settings files, worded, and passed to `add`, which drops repeats. Notices are
 * appended and marked as dismissed but not removed, so an index stays valid.
 */
#include "Tessary/model/KeepingNotices.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/DataFolderLock.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TextForms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace tessary {

namespace {

bool liesIn(const QString &path, const QString &root)
{
    // An empty root would otherwise resolve to the current directory and match files there.
    if (root.isEmpty())
        return false;
    // The closing slash makes this a test of whole folder names: for the root "/u/data",
    // "/u/data/a" lies inside but "/u/data-old/a" does not. The root itself does not count as
    // inside.
    const QString folder = QDir::cleanPath(QDir(root).absolutePath()) + u'/';
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(folder);
}

// Whether `path` is the file of a settings store the model was given (it lies in the configuration folder, not in
// the data or cache folders).
bool isFileOf(const QString &path, const std::shared_ptr<Defaults> &defaults)
{
    // Null when there is no store or when it is another kind of Defaults, which has no file to
    // compare.
    const auto *settings = dynamic_cast<const SettingsDefaults *>(defaults.get());
    return settings
        && QDir::cleanPath(QFileInfo(settings->filePath()).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

KeepingNotices *KeepingNotices::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *feature = new KeepingNotices(model);
    model.addFeature(feature);
    return feature;
}

KeepingNotices *KeepingNotices::of(const AppModel &model)
{
    return model.feature<KeepingNotices>();
}

KeepingNotices::KeepingNotices(AppModel &model)
    : m_model(model)
{
    // Heard on the thread that set the file aside, told on this one while the feature lives.
    m_observation.emplace([this](const QString &path, const QString &target) {
        // Both texts are captured by value, since the call runs later, when the references given
        // to the observer may be gone.
        QMetaObject::invokeMethod(this, [this, path, target] { heardSetAside(path, target); }, Qt::QueuedConnection);
    });
    m_refusedWrites.emplace([this](const QString &path, const QString &failure) {
        QMetaObject::invokeMethod(this, [this, path, failure] { heardRefusedWrite(path, failure); },
                                  Qt::QueuedConnection);
    });
}

QStringList KeepingNotices::settingsFolders() const
{
    QStringList folders;
    const AppEnvironment &environment = m_model.environment();
    for (const std::shared_ptr<Defaults> &defaults : {environment.defaults, environment.standardDefaults}) {
        const auto *settings = dynamic_cast<const SettingsDefaults *>(defaults.get());
        if (!settings)
            continue;
        const QString folder = QDir::cleanPath(QFileInfo(settings->filePath()).absolutePath());
        // The two stores may keep their files in one folder, which is then listed once.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

void KeepingNotices::heardRefusedWrite(const QString &path, const QString &failure)
{
    // The program's own files only: a film or a project the person placed elsewhere says so where it is written.
    const AppEnvironment &environment = m_model.environment();
    // The order decides the wording: a file below the data root is reported as work even if a
    // later folder would match it too.
    if (liesIn(path, environment.dataRoot)) {
        // Names the application folder instead of the file's own, as checkFoldersWritable does.
        // Refusals for several files with the same cause thus give one identical sentence, which
        // `add` keeps once.
        addUnwritableFolder(m_model.folders().applicationSupportFolder(), failure, Kept::work);
        return;
    }
    if (liesIn(path, environment.cacheRoot)) {
        addUnwritableFolder(environment.cacheFolder(), failure, Kept::copies);
        return;
    }
    for (const QString &folder : settingsFolders()) {
        if (liesIn(path, folder)) {
            addUnwritableFolder(folder, failure, Kept::settings);
            return;
        }
    }
}

void KeepingNotices::addUnwritableFolder(const QString &folder, const QString &failure, Kept kept)
{
    // Each folder says what of the program's it alone would have kept: the others keep theirs.
    const char *sentence = nullptr;
    // `sentence` starts as null, so each value of Kept needs its own case here.
    switch (kept) {
    case Kept::work:
        sentence = "Your work and its receipts will not be kept on this computer: the folder %@ cannot be written (%@).";
        break;
    case Kept::settings:
        sentence = "Your settings will not be kept on this computer: the folder %@ cannot be written (%@).";
        break;
    case Kept::copies:
        sentence = "Copies of pictures and films will not be kept on this computer: the folder %@ cannot be written "
                   "(%@).";
        break;
    }
    // The fixed sentence is translated before the folder and cause are filled in, because the
    // lookup needs the text without its changing parts.
    add(mcp::fillFormat(m_model.localized(QString::fromLatin1(sentence)), {shownPath(folder), failure}));
}

void KeepingNotices::heardSetAside(const QString &path, const QString &target)
{
    const AppEnvironment &environment = m_model.environment();
    // Settings are matched by the exact file here, not by folder as for refused writes, so another
    // file set aside in the configuration folder gives no notice.
    if (!liesIn(path, environment.dataRoot) && !liesIn(path, environment.cacheRoot)
        && !isFileOf(path, environment.defaults) && !isFileOf(path, environment.standardDefaults))
        return;
    add(mcp::fillFormat(m_model.localized(QStringLiteral("Vemaris could not read %@ and set it aside as %@ in %@.")),
        {QFileInfo(path).fileName(), QFileInfo(target).fileName(), shownPath(QFileInfo(path).absolutePath())}));
}

std::optional<std::size_t> KeepingNotices::shown() const
{
    for (std::size_t index = 0; index < m_notices.size(); ++index) {
        if (!m_notices[index].dismissed)
            return index;
    }
    return std::nullopt;
}

void KeepingNotices::add(const QString &text)
{
    // Translated before the comparison, because the list holds translated texts.
    const QString shownText = m_model.localized(text);
    // Dismissed notices are compared too, so a problem that recurs with the same sentence does not
    // come back after the person has dismissed it.
    for (const Notice &notice : m_notices) {
        if (notice.text == shownText)
            return;
    }
    m_notices.push_back(Notice{shownText, false});
    emit changed();
}

void KeepingNotices::dismiss(std::size_t index)
{
    // An index past the end or a second dismissal is ignored and sends no signal.
    if (index >= m_notices.size() || m_notices[index].dismissed)
        return;
    m_notices[index].dismissed = true;
    emit changed();
}

void KeepingNotices::checkFoldersWritable()
{
    // The tries run on a worker (a slow disk must not hold the window); their answers come back while the feature
    // lives.
    std::vector<std::pair<QString, Kept>> folders{{m_model.folders().applicationSupportFolder(), Kept::work}};
    for (const QString &folder : settingsFolders()) {
        // A settings folder that is also the data folder is tested once and reported as work.
        if (folder != folders.front().first)
            folders.emplace_back(folder, Kept::settings);
    }
    // The worker gets its own copy of the list and a guarded pointer, so it does not touch the
    // feature while it tests the folders.
    QThreadPool::globalInstance()->start([self = QPointer<KeepingNotices>(this), folders] {
        for (const auto &[folder, kept] : folders) {
            const std::optional<QString> failure = folderWriteFailure(folder);
            if (!failure)
                continue;
            // Posted to the application object, because the feature may be gone by the time the
            // test ends. The guarded pointer is examined in the posted call, on the application's
            // thread.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, folder, failure, kept] {
                if (self)
                    self->addUnwritableFolder(folder, *failure, kept);
            }, Qt::QueuedConnection);
        }
    });
}

} // namespace tessary
