/*
 * Derives folder paths from two stored strings, the data root and the bundle id, afresh on each
 * call. An account key is reduced to a plain folder name before it joins a path, and the account
 * folder is then created on the disk. The migration renames the legacy folder, which lies beside
 * the application folder, to an archive inside it; it consults the disk itself, so it needs no
 * stored flag.
 */
#include "Tessary/model/DataFolders.h"

#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace tessary {

namespace {

constexpr char kFallbackBundleId[] = "com.vemaris.tessary";
constexpr char kAccountsFolderName[] = "accounts";
constexpr char kLegacyFolderName[] = "Tessary";
constexpr char kLegacyArchiveFolderName[] = "before-accounts-were-separated";
constexpr qsizetype kMaximumFolderNameLength = 64;

// Judges one whole code point by its Unicode category. Marks stay so that a decomposed letter such
// as "e" plus U+0301 keeps its accent, and number characters beyond plain digits, such as "²",
// stay too. Dots, slashes and spaces fall to the default and are dropped.
bool isKeptInFolderName(char32_t scalar)
{
    if (scalar == U'-' || scalar == U'_')
        return true;
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace


DataFolders::DataFolders(QString dataRoot, QString bundleId)
    : m_dataRoot(std::move(dataRoot))
    , m_bundleId(bundleId.isEmpty() ? QString::fromLatin1(kFallbackBundleId) : std::move(bundleId))
{
}

QString DataFolders::applicationSupportFolder() const
{
    return QDir(m_dataRoot).filePath(m_bundleId);
}

QString DataFolders::accountFolder(const std::optional<QString> &account) const
{
    // An account that is given but empty is not signed out: it goes through the sanitiser and
    // becomes "account".
    const QString name = account ? sanitizedAccountFolderName(*account) : QString::fromLatin1(kSignedOutFolderName);
    const QString folder = QDir(applicationSupportFolder()).filePath(QLatin1String(kAccountsFolderName) + u'/' + name);
    if (!makeOwnerOnlyFolder(folder)) {
        // Copied first, because the logging calls below may themselves change errno.
        const int error = errno;
        qCWarning(lcModel).noquote() << "could not make the account folder" << folder << "(mkdir):"
                                     << QString::fromLocal8Bit(std::strerror(error));
    }
    return folder;
}

QString DataFolders::legacyFolder() const
{
    return QDir(m_dataRoot).filePath(QLatin1String(kLegacyFolderName));
}

QString DataFolders::legacyArchiveFolder() const
{
    return QDir(applicationSupportFolder()).filePath(QLatin1String(kLegacyArchiveFolderName));
}

bool DataFolders::migrateLegacyLocalData() const
{
    const QString legacy = legacyFolder();
    if (!QFileInfo::exists(legacy))
        return false;
    const QString archive = legacyArchiveFolder();
    if (QFileInfo::exists(archive))
        return false;
    // A rename does not create missing parents, so the archive's parent must exist first. A
    // failure here shows as a failed rename.
    makeOwnerOnlyFolder(applicationSupportFolder());
    if (!QDir().rename(legacy, archive)) {
        qCWarning(lcModel) << "could not set the earlier data folder aside";
        return false;
    }
    return true;
}

QString DataFolders::sanitizedAccountFolderName(const QString &account)
{
    QString kept;
    for (const char32_t scalar : account.toUcs4()) {
        if (isKeptInFolderName(scalar))
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    if (kept.isEmpty())
        return QStringLiteral("account");
    // Characters as a person counts them: a letter with its combining marks is one.
    return graphemePrefix(kept, kMaximumFolderNameLength);
}

} // namespace tessary
