#include "Tessary/model/KeepingNotices.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/DataFolderLock.h"
#include "Tessary/platform/Defaults.h"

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
    if (root.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(QDir(root).absolutePath()) + u'/';
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(folder);
}

// Whether `path` is the file of a settings store the model was given (it lies in the configuration folder, not in
// the data or cache folders).
bool isFileOf(const QString &path, const std::shared_ptr<Defaults> &defaults)
{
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
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

void KeepingNotices::heardRefusedWrite(const QString &path, const QString &failure)
{
    // The program's own files only: a film or a project the person placed elsewhere says so where it is written.
    const AppEnvironment &environment = m_model.environment();
    if (liesIn(path, environment.dataRoot)) {
        addUnwritableFolder(m_model.folders().applicationSupportFolder(), failure);
        return;
    }
    if (liesIn(path, environment.cacheRoot)) {
        addUnwritableFolder(environment.cacheFolder(), failure);
        return;
    }
    for (const QString &folder : settingsFolders()) {
        if (liesIn(path, folder)) {
            addUnwritableFolder(folder, failure);
            return;
        }
    }
}

void KeepingNotices::addUnwritableFolder(const QString &folder, const QString &failure)
{
    add(mcp::fillFormat(
        m_model.localized(QStringLiteral("Nothing will be kept on this computer: the folder %@ cannot be written (%@).")),
        {QDir::toNativeSeparators(folder), failure}));
}

void KeepingNotices::heardSetAside(const QString &path, const QString &target)
{
    const AppEnvironment &environment = m_model.environment();
    if (!liesIn(path, environment.dataRoot) && !liesIn(path, environment.cacheRoot)
        && !isFileOf(path, environment.defaults) && !isFileOf(path, environment.standardDefaults))
        return;
    add(mcp::fillFormat(m_model.localized(QStringLiteral("Vemaris could not read %@ and set it aside as %@ in %@.")),
        {QFileInfo(path).fileName(), QFileInfo(target).fileName(),
            QDir::toNativeSeparators(QFileInfo(path).absolutePath())}));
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
    const QString shownText = m_model.localized(text);
    for (const Notice &notice : m_notices) {
        if (notice.text == shownText)
            return;
    }
    m_notices.push_back(Notice{shownText, false});
    emit changed();
}

void KeepingNotices::dismiss(std::size_t index)
{
    if (index >= m_notices.size() || m_notices[index].dismissed)
        return;
    m_notices[index].dismissed = true;
    emit changed();
}

void KeepingNotices::checkFoldersWritable()
{
    // The tries run on a worker (a slow disk must not hold the window); their answers come back while the feature
    // lives.
    QStringList folders{m_model.folders().applicationSupportFolder()};
    for (const QString &folder : settingsFolders()) {
        if (!folders.contains(folder))
            folders.append(folder);
    }
    QThreadPool::globalInstance()->start([self = QPointer<KeepingNotices>(this), folders] {
        for (const QString &folder : folders) {
            const std::optional<QString> failure = folderWriteFailure(folder);
            if (!failure)
                continue;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, folder, failure] {
                if (self)
                    self->addUnwritableFolder(folder, *failure);
            }, Qt::QueuedConnection);
        }
    });
}

} // namespace tessary
