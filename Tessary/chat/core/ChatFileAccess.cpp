/*
 * Decides which folders the chat model may look into and asks the person when the settings do not
 * settle it. A use has two separate gates: mayUse settles consent from the mode, the remembered
 * folders and the person's answer, while open checks that the path is still in reach and still the
 * chosen folder. mayUse suspends on m_waiting while m_consent describes the question for the
 * interface; answer resolves both. Folders enter through chooseFolder and add, which record their
 * identity, and save writes the list to the defaults. Folders allowed once live only in memory;
 * the mode and the folders allowed always are read from the defaults at each use.
 */
#include "Tessary/chat/core/ChatFileAccess.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/FileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace tessary::GeneralChat {

namespace {

const QString downloadsName = QStringLiteral("Downloads");

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// These characters belong to Unicode's format category, which the category test in consentSubject
// does not cover, so they are listed by code point.
bool isBidirectionalControl(char32_t code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
}

// A single string is accepted as well as a list, and QVariant turns it into a list of one entry. A
// value of another type counts as no folders, so the person is asked again.
QStringList alwaysFolders(const Defaults &defaults)
{
    const QVariant value = defaults.value(key(kModelFoldersAlwaysKey));
    if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QVariantList
        && value.typeId() != QMetaType::QString)
        return {};
    return value.toStringList();
}

// Callers may append a path that is already there; duplicates are dropped here. Sorting makes the
// stored value independent of the order in which the folders were allowed.
void storeAlwaysFolders(Defaults &defaults, QStringList paths)
{
    paths.removeDuplicates();
    std::sort(paths.begin(), paths.end());
    // Written as a list even when it is empty: an absent value would read as "never set".
    defaults.setValue(key(kModelFoldersAlwaysKey), QVariant(paths));
}

// The path as the folder list keeps it: absolute, without ".", ".." or repeated separators.
QString standardized(const QString &path)
{
    // cleanPath also drops a trailing separator, which add relies on: QFileInfo gives
    // "/home/u/docs/" an empty file name, but "/home/u/docs" the name "docs".
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// Resolves links. The result is empty for an empty path and for one that does not exist, so
// callers test for empty instead of checking existence first.
QString canonical(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

// These texts are what the defaults hold. If one is renamed, a choice stored under the old text
// reads as "ask".
QString fileAccessModeRawValue(FileAccessMode mode)
{
    switch (mode) {
    case FileAccessMode::ask: return QStringLiteral("ask");
    case FileAccessMode::rememberFolders: return QStringLiteral("rememberFolders");
    case FileAccessMode::noFiles: return QStringLiteral("noFiles");
    case FileAccessMode::allowEverything: return QStringLiteral("allowEverything");
    }
    return QStringLiteral("ask");
}

// Searches by way of fileAccessModeRawValue, so writing and reading share one table. A new mode
// must also be added to kAllFileAccessModes, or its stored text is not recognised. The comparison
// is exact: "Ask" gives none.
std::optional<FileAccessMode> fileAccessModeFromRawValue(const QString &raw)
{
    for (const FileAccessMode mode : kAllFileAccessModes) {
        if (fileAccessModeRawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString fileAccessModeTitle(FileAccessMode mode)
{
    switch (mode) {
    case FileAccessMode::ask: return text("Ask");
    case FileAccessMode::rememberFolders: return text("Remember folders");
    case FileAccessMode::noFiles: return text("No files");
    case FileAccessMode::allowEverything: return text("Allow everything");
    }
    return {};
}

QString fileAccessModeSummary(FileAccessMode mode)
{
    switch (mode) {
    case FileAccessMode::ask: return text("Asks before it lists or reads a folder you gave");
    case FileAccessMode::rememberFolders: return text("Asks once per folder, then not again");
    case FileAccessMode::noFiles: return text("The chat model does not see files on this computer");
    case FileAccessMode::allowEverything:
        return text("No questions in the folders you gave; hidden files and keys stay closed");
    }
    return {};
}

// Whatever cannot be understood, a value of another type included, ends in the mode that asks,
// never in one that allows without a question.
FileAccessMode storedFileAccessMode(const Defaults &defaults)
{
    const QVariant value = defaults.value(key(kModelFilesModeKey));
    if (value.typeId() != QMetaType::QString)
        return FileAccessMode::ask;
    return fileAccessModeFromRawValue(value.toString()).value_or(FileAccessMode::ask);
}

QString consentSubject(const QString &what)
{
    QString kept;
    kept.reserve(what.size());
    // Walks whole code points rather than UTF-16 units, so a character outside the basic plane is
    // judged by its own category and not as two surrogates.
    for (const char32_t code : what.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || isBidirectionalControl(code))
            continue;
        kept += QString::fromUcs4(&code, 1);
    }
    kept = kept.trimmed();
    constexpr qsizetype limit = 80;
    // The length is measured after the removal and the trimming, so characters that are not shown
    // do not use up the limit.
    if (kept.size() <= limit)
        return kept;
    // 39 characters, "…", 40 characters; a cut never splits a surrogate pair.
    qsizetype head = 39;
    // A high surrogate at the end of the head would lose its partner, so the head gives it up. For
    // 100 plain characters the head is 0 to 38 and the tail 60 to 99: 39 + 1 + 40 = 80.
    if (kept.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = kept.size() - 40;
    // A low surrogate at the start of the tail has its partner in the part cut out, so it is
    // skipped. Each adjustment makes the result one unit shorter, never longer.
    if (kept.at(tail).isLowSurrogate())
        ++tail;
    return kept.left(head) + QStringLiteral("…") + kept.mid(tail);
}

QString fileConsentTitle(const FileConsent &consent)
{
    // The sentence is localized with its placeholder still in it and filled afterwards; with the
    // name already inserted, the lookup text would differ for each file.
    const QString format =
        consent.reading ? text("Allow Vemaris's model to read %@?") : text("Allow Vemaris's model to list %@?");
    return mcp::fillFormat(format, {QStringLiteral("“") + consent.what + QStringLiteral("”")});
}

QString fileConsentDetail(const FileConsent &consent)
{
    return mcp::fillFormat(text("In %@. It only reads; it never changes or deletes files."), {consent.folder})
        + u' ' + text("Allow once covers this folder until this answer ends.");
}

// Keeps the order of the folders. Base64 lets the bookmark's raw bytes travel inside a JSON
// string.
QByteArray modelFoldersJSON(const std::vector<ModelFolder> &folders)
{
    QJsonArray array;
    for (const ModelFolder &folder : folders) {
        QJsonObject object{{QStringLiteral("name"), folder.name}, {QStringLiteral("path"), folder.path}};
        if (!folder.bookmark.isEmpty())
            object.insert(QStringLiteral("bookmark"), QString::fromLatin1(folder.bookmark.toBase64()));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// One bad entry refuses the whole list rather than being skipped. Skipping it would let the next
// save drop that folder for good, whereas a refusal makes loadFolders hold on to the raw value.
std::optional<std::vector<ModelFolder>> readModelFolders(const QVariant &stored)
{
    if (!stored.isValid())
        return std::vector<ModelFolder>{};
    if (stored.typeId() != QMetaType::QByteArray && stored.typeId() != QMetaType::QString)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::vector<ModelFolder> folders;
    for (const QJsonValue &entry : document.array()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject object = entry.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue path = object.value(QStringLiteral("path"));
        if (!name.isString() || !path.isString() || !QDir::isAbsolutePath(path.toString()))
            return std::nullopt;
        ModelFolder folder{name.toString(), QDir::cleanPath(path.toString()), {}};
        const QJsonValue bookmark = object.value(QStringLiteral("bookmark"));
        // Only a missing member means no bookmark; a null or a number is present but not a string,
        // and makes the list unreadable.
        if (!bookmark.isUndefined()) {
            if (!bookmark.isString())
                return std::nullopt;
            // Aborting on bad characters matters: a lenient decoder would skip them and yield
            // different bytes, which would then stand for the folder's identity.
            const auto decoded = QByteArray::fromBase64Encoding(
                bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            folder.bookmark = *decoded;
        }
        folders.push_back(std::move(folder));
    }
    return folders;
}

std::optional<QString> downloadsInReach(const QString &downloads, const QString &home)
{
    const QString resolved = canonical(downloads);
    if (resolved.isEmpty() || !QFileInfo(resolved).isDir())
        return std::nullopt;
    // Both sides have their links resolved, so a Downloads link that points to /home/u is
    // recognised as the home folder /home/u. If the home path is empty or does not exist, its side
    // is empty and never equals the resolved path.
    if (resolved == QStringLiteral("/") || resolved == canonical(home))
        return std::nullopt;
    return resolved;
}

// Calling it again returns the object already attached, so the waiting question and the folders
// allowed once are not split between two objects.
ChatFileAccess *ChatFileAccess::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *access = new ChatFileAccess(model);
    model.addFeature(access);
    return access;
}

ChatFileAccess *ChatFileAccess::of(const AppModel &model)
{
    return model.feature<ChatFileAccess>();
}

// Prefers the environment's standardDefaults and falls back to its defaults when there is none.
ChatFileAccess::ChatFileAccess(AppModel &model)
    : ChatFileAccess(model.environment().standardDefaults ? model.environment().standardDefaults
                                                          : model.environment().defaults,
          model.environment().fileChooser, model.environment().downloadsFolder, QDir::homePath())
{
}

// Missing defaults are replaced by a MemoryDefaults, which is why the other methods use m_defaults
// without a null check. The chooser may stay null; chooseFolder tests for it.
ChatFileAccess::ChatFileAccess(std::shared_ptr<Defaults> defaults, std::shared_ptr<FileChooser> chooser,
    QString downloadsFolder, QString homeFolder, QObject *parent)
    : ModelFileAccess(parent)
    , m_defaults(defaults ? std::move(defaults) : std::make_shared<MemoryDefaults>())
    , m_chooser(std::move(chooser))
    , m_downloadsFolder(std::move(downloadsFolder))
    , m_homeFolder(std::move(homeFolder))
{
    loadFolders();
}

ChatFileAccess::~ChatFileAccess()
{
    // The waiting tool call resumes exactly once; it checks that this object still exists before touching it.
    if (auto waiting = std::exchange(m_waiting, std::nullopt))
        waiting->complete(FileDecision::deny);
}

QString ChatFileAccess::downloadsPath() const
{
    return downloadsInReach(m_downloadsFolder, m_homeFolder).value_or(QString());
}

// Built anew at each call, so a Downloads folder that appears, vanishes or is relinked shows at
// once. An added folder with the same path is left out; the path therefore occurs once, and the
// Downloads entry, which has no bookmark, is the one that counts.
std::vector<ModelFolder> ChatFileAccess::folders() const
{
    std::vector<ModelFolder> list;
    const QString downloads = downloadsPath();
    if (!downloads.isEmpty())
        list.push_back(ModelFolder{downloadsName, downloads, {}});
    for (const ModelFolder &folder : m_added) {
        if (folder.path != downloads)
            list.push_back(folder);
    }
    return list;
}

FileAccessMode ChatFileAccess::mode() const
{
    return storedFileAccessMode(*m_defaults);
}

std::optional<OpenedFolder> ChatFileAccess::openChecked(const ModelFolder &folder) const
{
    // Only a folder still in reach, as it is recorded now: a removed folder is not read through an old copy.
    const std::vector<ModelFolder> current = folders();
    const auto found = std::find_if(
        current.begin(), current.end(), [&](const ModelFolder &each) { return each.path == folder.path; });
    if (found == current.end())
        return std::nullopt;
    // The folder is opened before its identity is compared, and that same opened folder is
    // returned. The check thus applies to what the caller will read, not to whatever the path
    // might lead to later.
    std::optional<OpenedFolder> opened = OpenedFolder::open(found->path);
    if (!opened)
        return std::nullopt;
    // The Downloads folder is whatever it is now; an added folder must be the one that was chosen.
    if (found->bookmark.isEmpty())
        return found->path == downloadsPath() ? std::move(opened) : std::nullopt;
    const std::optional<FolderIdentity> chosen = FolderIdentity::fromJSON(found->bookmark);
    if (!chosen || !chosen->matches(opened->identity()))
        return std::nullopt;
    return opened;
}

// Records the outcome for added folders only. A success also clears an earlier flag, so a folder
// that comes back with the right identity loses its mark.
std::optional<OpenedFolder> ChatFileAccess::open(const ModelFolder &folder)
{
    std::optional<OpenedFolder> opened = openChecked(folder);
    const bool listed = std::any_of(m_added.begin(), m_added.end(), [&](const ModelFolder &each) {
        return each.path == folder.path;
    });
    if (listed)
        setFlagged(folder.path, !opened);
    return opened;
}

// Runs the same check without recording it, so a foldersChanged handler can call it without
// setting off another signal.
bool ChatFileAccess::isUnreadable(const ModelFolder &folder) const
{
    return !openChecked(folder);
}

void ChatFileAccess::setFlagged(const QString &path, bool flagged)
{
    // Announces only a change of state; a folder that fails at each use is reported once, not at
    // each attempt.
    if (m_flagged.contains(path) == flagged)
        return;
    if (flagged)
        m_flagged.insert(path);
    else
        m_flagged.remove(path);
    Q_EMIT foldersChanged();
}

// Folder and text are taken by value because the coroutine outlives the caller's expression while
// it waits for the person.
QCoro::Task<bool> ChatFileAccess::mayUse(ModelFolder folder, QString what, bool reading)
{
    // The mode comes before the remembered folders: with noFiles even a folder allowed always is
    // refused, and with allowEverything the lists are not consulted.
    switch (mode()) {
    case FileAccessMode::noFiles: co_return false;
    case FileAccessMode::allowEverything: co_return true;
    case FileAccessMode::ask:
    case FileAccessMode::rememberFolders: break;
    }
    if (alwaysFolders(*m_defaults).contains(folder.path))
        co_return true;
    if (m_onceFolders.contains(folder.path))
        co_return true;

    // One question at a time: a newer one refuses the one waiting.
    if (auto earlier = std::exchange(m_waiting, std::nullopt))
        earlier->complete(FileDecision::deny);
    // One copy of the completion goes to m_waiting for answer to complete, while this coroutine
    // waits on the other. It is in place before the consent is announced, so a handler that
    // answers at once finds it.
    Completion<FileDecision> waiting;
    m_waiting = waiting;
    setConsent(FileConsent{QUuid::createUuid(), consentSubject(what), folder.name, reading});

    const QPointer<ChatFileAccess> self(this);
    const FileDecision decision = co_await waiting.take();
    if (!self)
        co_return false;
    switch (decision) {
    case FileDecision::once:
        // The mode is read again because it may have changed while the question was up. In
        // rememberFolders a plain "once" is stored like "always", which is how that mode asks a
        // single time per folder.
        if (mode() == FileAccessMode::rememberFolders)
            remember(folder.path);
        else
            m_onceFolders.insert(folder.path);
        co_return true;
    case FileDecision::always:
        remember(folder.path);
        co_return true;
    // Nothing to record for the folder: answer has already stored allowEverything.
    case FileDecision::everything:
        co_return true;
    case FileDecision::deny:
        break;
    }
    co_return false;
}

// The mode is stored before the waiting call is completed, so whatever runs after it already reads
// allowEverything. m_waiting is emptied before completing, so one question cannot be completed
// twice.
void ChatFileAccess::answer(FileDecision decision)
{
    if (decision == FileDecision::everything)
        m_defaults->setValue(key(kModelFilesModeKey), fileAccessModeRawValue(FileAccessMode::allowEverything));
    if (auto waiting = std::exchange(m_waiting, std::nullopt))
        waiting->complete(decision);
    setConsent(std::nullopt);
}

void ChatFileAccess::denyWaitingQuestion()
{
    if (m_waiting || m_consent)
        answer(FileDecision::deny);
}

void ChatFileAccess::clearOnceFolders()
{
    m_onceFolders.clear();
}

void ChatFileAccess::setConsent(std::optional<FileConsent> consent)
{
    if (m_consent == consent)
        return;
    m_consent = std::move(consent);
    Q_EMIT consentChanged();
}

// The pointer is a parameter and not a capture: the lambda object is gone after this statement,
// whereas parameters are copied into the coroutine and last as long as it does. The call returns
// at the first suspension, and the result of chooseFolder is dropped.
void ChatFileAccess::addFolder()
{
    // The task keeps itself alive until the panel (and the second question) are answered.
    [](QPointer<ChatFileAccess> self) -> QCoro::Task<> {
        if (self)
            co_await self->chooseFolder();
    }(this);
}

QCoro::Task<bool> ChatFileAccess::chooseFolder()
{
    if (!m_chooser)
        co_return false;
    FileChooserRequest request;
    request.prompt = text("Give access");
    request.message = text(kChooserMessage);
    // The local copy keeps the chooser alive while its panel is open, even if this object is
    // destroyed meanwhile. After each wait self is tested before a member is used.
    const std::shared_ptr<FileChooser> chooser = m_chooser;
    const QPointer<ChatFileAccess> self(this);
    const std::optional<QString> chosen = co_await chooser->chooseFolder(std::move(request));
    if (!self || !chosen)
        co_return false;
    // The folder itself, links resolved: the identity is taken of the folder the person meant.
    const QString path = canonical(*chosen);
    if (path.isEmpty())
        co_return false;
    const bool everything = path == QStringLiteral("/");
    if (everything || path == canonical(m_homeFolder)) {
        if (!confirmWideFolder)
            co_return false;
        // Copied for the same reason: the callback must outlast its own question even if the
        // member is replaced or this object goes away.
        const auto confirm = confirmWideFolder;
        // In a local of its own: GCC 12 destroys a temporary of a conditional inside co_await twice.
        QString message = everything
            ? text("This gives the model every file on this computer. Hidden files and keys stay closed.")
            : text("This gives the model every file in your home folder. Hidden files and keys stay closed.");
        QCoro::Task<bool> asking = confirm(std::move(message));
        const bool agreed = co_await asking;
        if (!self || !agreed)
            co_return false;
    }
    co_return self->add(path);
}

// Opening comes first, so a failure leaves the list and the stored value as they were. The
// question about wide folders belongs to chooseFolder and is not asked here.
bool ChatFileAccess::add(const QString &path)
{
    const QString folderPath = standardized(path);
    const std::optional<OpenedFolder> opened = OpenedFolder::open(folderPath);
    if (!opened)
        return false;
    // The file name of "/" is empty, so the root goes by its path.
    const QString name = folderPath == QStringLiteral("/") ? folderPath : QFileInfo(folderPath).fileName();
    // Adding a folder again moves it to the end with a fresh identity, which is how a replaced
    // folder becomes readable again.
    std::erase_if(m_added, [&](const ModelFolder &each) { return each.path == folderPath; });
    m_added.push_back(ModelFolder{name, folderPath, opened->identity().toJSON()});
    m_flagged.remove(folderPath);
    save();
    Q_EMIT foldersChanged();
    return true;
}

// Drops the permissions along with the entry, so a folder added again later starts without earlier
// answers.
void ChatFileAccess::removeFolder(const ModelFolder &folder)
{
    std::erase_if(m_added, [&](const ModelFolder &each) { return each.path == folder.path; });
    m_onceFolders.remove(folder.path);
    m_flagged.remove(folder.path);
    save();
    // Announces the change itself.
    forgetAlways(folder.path);
}

void ChatFileAccess::remember(const QString &path)
{
    QStringList paths = alwaysFolders(*m_defaults);
    paths.append(path);
    storeAlwaysFolders(*m_defaults, paths);
    Q_EMIT foldersChanged();
}

void ChatFileAccess::forgetAlways(const QString &path)
{
    QStringList paths = alwaysFolders(*m_defaults);
    paths.removeAll(path);
    storeAlwaysFolders(*m_defaults, paths);
    Q_EMIT foldersChanged();
}

// An unreadable value leaves the list empty, but the value itself is only held here; nothing is
// written until the first save.
void ChatFileAccess::loadFolders()
{
    const QVariant stored = m_defaults->value(key(kModelFoldersKey));
    const std::optional<std::vector<ModelFolder>> folders = readModelFolders(stored);
    if (folders) {
        m_added = *folders;
        m_unreadableStored.reset();
    } else {
        m_added.clear();
        m_unreadableStored = stored;
    }
}

void ChatFileAccess::save()
{
    // What could not be read is kept aside before the list is written over it.
    if (auto unreadable = std::exchange(m_unreadableStored, std::nullopt))
        m_defaults->setValue(key(kModelFoldersUnreadableKey), *unreadable);
    // Written after the unreadable value has been put aside under its own key. The exchange
    // empties m_unreadableStored, so the next save does not write over that kept copy.
    m_defaults->setValue(key(kModelFoldersKey), modelFoldersJSON(m_added));
    m_defaults->sync();
}

} // namespace tessary::GeneralChat
