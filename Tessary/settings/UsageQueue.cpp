/*
 * Collects usage events, keeps them in a JSON file between runs and sends them in batches for the
 * account signed in. record puts a row in m_held while the consent question is open and in
 * m_queued once sharing is on; setConsent moves or discards the held ones. Changes to the queue
 * are saved through a zero-length timer, so a burst costs one write. A repeating timer starts
 * flush, which repeats flushOnce while m_flushAgain asks for it. A row's scope ties it to an
 * account, and its id lets a finished batch remove exactly its own rows.
 */
#include "Tessary/settings/UsageQueue.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/StoreFiles.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/OwnerOnlyFiles.h"
#include "Tessary/platform/ThrownText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tessary {

Q_LOGGING_CATEGORY(lcAnalytics, "tessary.analytics")

namespace {

const QString kEnabledKey = QStringLiteral("analytics.enabled");
const QString kInstallIDKey = QStringLiteral("analytics.installID");
const QString kSawFirstLaunchKey = QStringLiteral("analytics.sawFirstLaunch");
const QString kTokenFirstLaunchSentKey = QStringLiteral("analytics.installTokenFirstLaunchSent");
const QString kTokenSignInSentKey = QStringLiteral("analytics.installTokenSignInSent");
const QString kSignIn = QStringLiteral("sign_in");
const QString kFirstLaunch = QStringLiteral("app_first_launch");
constexpr qsizetype kLongestText = 64;
constexpr qsizetype kLongestToken = 32;
// 500 rows of a few short texts each; far more is not this queue's file.
constexpr qint64 kLargestUsageFileBytes = qint64(4) * 1024 * 1024;

// Leaves the scope out, because this form is also what gets sent; writeNow adds the scope for the
// file alone.
JSONValue rowJSON(const UsageQueue::Row &row)
{
    JSONValue::Object object;
    object.insert_or_assign(QStringLiteral("name"), JSONValue(row.name));
    object.insert_or_assign(QStringLiteral("props"), JSONValue(row.props));
    object.insert_or_assign(QStringLiteral("at"), JSONValue(row.at));
    return JSONValue(std::move(object));
}

QString errorText(const std::exception_ptr &error)
{
    return thrownText<>(error, QStringLiteral("unknown error"));
}

} // namespace

// Restores the saved answer and identity before loading the queue, and starts the periodic flush
// last, once the state it reads is in place.
UsageQueue::UsageQueue(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    const QVariant stored = m_services.defaults->value(kEnabledKey);
    // Only a real bool or the exact texts "true" and "false" count as an answer. Anything else,
    // such as "1", leaves the enabled and pending flags at their initial values, as if nothing had
    // been stored.
    if (stored.isValid() && (stored.typeId() == QMetaType::Bool || stored.toString() == QLatin1String("true")
                                || stored.toString() == QLatin1String("false"))) {
        m_enabled = stored.toBool();
        m_consentPending = false;
    }
    // The ID is made once and stored, so later runs report the same one.
    m_installID = m_services.defaults->string(kInstallIDKey);
    if (m_installID.isEmpty()) {
        m_installID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        m_services.defaults->setValue(kInstallIDKey, m_installID);
    }
    // A token that is empty or longer than 32 characters is ignored as a whole, not shortened.
    if (m_services.installToken && !m_services.installToken->isEmpty()
        && m_services.installToken->size() <= kLongestToken)
        m_installToken = m_services.installToken;
    load();
    m_writeTimer.setSingleShot(true);
    // Zero means the write happens when control returns to the event loop, after the code that
    // made the changes has finished.
    m_writeTimer.setInterval(0);
    connect(&m_writeTimer, &QTimer::timeout, this, &UsageQueue::writeNow);
    m_flushTimer.setInterval(kFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { flush(); });
    m_flushTimer.start();
}

// The event loop may not run again, so a write still waiting on the timer is done here; without it
// the last changes would be lost.
UsageQueue::~UsageQueue()
{
    if (m_writeTimer.isActive())
        writeNow();
}

// Fills m_queued from the file. A file that cannot be read as JSON, or whose root is not an array,
// is moved aside and the queue starts empty; no document at all simply means no rows. Single rows
// without a name or a time are skipped, and the others are kept.
void UsageQueue::load()
{
    std::optional<JSONValue> document;
    try {
        document = storefiles::readJSON(m_services.filePath, kLargestUsageFileBytes);
    } catch (const LocalStoreError &) {
        storefiles::moveAside(m_services.filePath, QDateTime::currentDateTimeUtc());
        return;
    }
    if (!document)
        return;
    const JSONValue::Array *rows = document->asArray();
    if (!rows) {
        storefiles::moveAside(m_services.filePath, QDateTime::currentDateTimeUtc());
        return;
    }
    // Rows from an earlier run belong to the account of that run, which is not known any more: the next sign-in
    // adopts them like rows recorded before it.
    for (const JSONValue &value : *rows) {
        const std::optional<QString> name = value["name"].asString();
        const std::optional<QString> at = value["at"].asString();
        if (!name || !at)
            continue;
        // A row saved without a scope gets an empty one, which marks it as free for the next
        // sign-in to adopt.
        Row row{*name, {}, *at, value["scope"].asString().value_or(QString())};
        if (const JSONValue::Object *props = value["props"].asObject())
            row.props = *props;
        m_queued.append(Entry{m_nextID++, std::move(row)});
    }
    // The front holds the oldest loaded rows, so those are the ones given up when the file has
    // more than the limit.
    while (m_queued.size() > kQueueLimit)
        m_queued.removeFirst();
}

QList<UsageQueue::Row> UsageQueue::queued() const
{
    QList<Row> rows;
    rows.reserve(m_queued.size());
    for (const Entry &entry : m_queued)
        rows.append(entry.row);
    return rows;
}

// Empty stands for no account, whether the callback is missing or has no value. flushOnce sends
// nothing in that case.
QString UsageQueue::currentScope() const
{
    if (!m_services.accountScope)
        return QString();
    return m_services.accountScope().value_or(QString());
}

// Decides which property values may be recorded; none means that record drops the property but
// still keeps the event. Only booleans, finite numbers and short texts pass, so lists, maps and
// dates are left out.
std::optional<JSONValue> UsageQueue::filteredValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return JSONValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        // All number types become a double, so whole numbers beyond 2^53 may be rounded.
        const double number = value.toDouble();
        // JSON has no form for NaN or infinity.
        if (!std::isfinite(number))
            return std::nullopt;
        return JSONValue(number);
    }
    case QMetaType::QString: {
        static const QRegularExpression email(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+"));
        const QString text = value.toString();
        if (text.size() > kLongestText || text.contains(QLatin1String("http"), Qt::CaseInsensitive)
            || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('~')) || email.match(text).hasMatch())
            return std::nullopt;
        return JSONValue(text);
    }
    default:
        return std::nullopt;
    }
}

// Adds one event under the current account. A sign-in first settles who owns the rows already
// waiting, then is recorded itself like any other event, so it follows the rows it adopted.
void UsageQueue::record(const QString &event, const QVariantMap &properties)
{
    if (!m_enabled && !m_consentPending)
        return;
    const QString scope = currentScope();
    // Example: on a sign-in to account B, waiting rows with the scopes A, empty and B end up as
    // two rows, both with scope B.
    if (event == kSignIn && !scope.isEmpty()) {
        // Rows of another account never go out under this one; rows without an account are this account's.
        const auto foreign = [&scope](const Row &row) { return !row.scope.isEmpty() && row.scope != scope; };
        // Foreign rows must go before the empty scopes are filled in; afterwards each remaining
        // row belongs to this account.
        m_held.removeIf(foreign);
        const qsizetype before = m_queued.size();
        m_queued.removeIf([&foreign](const Entry &entry) { return foreign(entry.row); });
        for (Row &row : m_held) {
            if (row.scope.isEmpty())
                row.scope = scope;
        }
        for (Entry &entry : m_queued) {
            if (entry.row.scope.isEmpty())
                entry.row.scope = scope;
        }
        if (m_queued.size() != before)
            scheduleWrite();
    }
    Row row{event, {}, {}, scope};
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (std::optional<JSONValue> value = filteredValue(it.value()))
            row.props.insert_or_assign(it.key(), std::move(*value));
    }
    row.at = m_services.now ? m_services.now()
                            : QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    if (m_consentPending) {
        // A full held list refuses new rows and so keeps the earliest, among them the first
        // launch; the queue below does the opposite and drops its oldest.
        if (m_held.size() < kHeldLimit)
            m_held.append(std::move(row));
        return;
    }
    m_queued.append(Entry{m_nextID++, std::move(row)});
    while (m_queued.size() > kQueueLimit)
        m_queued.removeFirst();
    scheduleWrite();
}

// With the question already answered, the flag is set even if sharing is off, so turning sharing
// on later does not report a first launch.
void UsageQueue::recordLaunch()
{
    if (!m_services.defaults->boolean(kSawFirstLaunchKey)) {
        // While the question is open the row is only held: when the program ends before the answer, the next
        // launch records it again.
        if (!m_consentPending)
            m_services.defaults->setValue(kSawFirstLaunchKey, true);
        record(kFirstLaunch, {});
    }
    record(QStringLiteral("app_launch"), {});
}

// Applies the answer to the consent question. The held rows join the queue on a yes and vanish on
// a no; either way m_held ends empty and record stops using it.
void UsageQueue::setConsent(bool share)
{
    // Comes first because a no also empties the queue and stores the choice.
    setEnabled(share);
    m_consentPending = false;
    // The held first launch met the answer, whichever it was.
    if (std::any_of(m_held.cbegin(), m_held.cend(), [](const Row &row) { return row.name == kFirstLaunch; }))
        m_services.defaults->setValue(kSawFirstLaunchKey, true);
    if (share && !m_held.isEmpty()) {
        QList<Entry> entries;
        entries.reserve(m_held.size() + m_queued.size());
        // Held rows go ahead of the queued ones although they get higher ids: an id only
        // identifies a row and says nothing about its position.
        for (Row &row : m_held)
            entries.append(Entry{m_nextID++, std::move(row)});
        entries.append(m_queued);
        m_queued = std::move(entries);
        scheduleWrite();
    }
    m_held.clear();
}

// Stores the choice for the next run. Switching off also empties the queue, and the write that
// follows replaces the saved rows with an empty array. Held rows are not touched here; setConsent
// deals with them.
void UsageQueue::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_services.defaults->setValue(kEnabledKey, enabled);
    if (!enabled) {
        m_queued.clear();
        scheduleWrite();
    }
}

void UsageQueue::scheduleWrite()
{
    // A timer that is already running is left alone, since writeNow saves whatever the queue holds
    // when it fires.
    if (!m_writeTimer.isActive())
        m_writeTimer.start();
}

// Saves the whole queue, not just the changes. It never throws a standard exception from the write
// itself: a failure there is logged, which matters because the destructor calls this too.
void UsageQueue::writeNow()
{
    m_writeTimer.stop();
    JSONValue::Array rows;
    rows.reserve(size_t(m_queued.size()));
    for (const Entry &entry : m_queued) {
        // The object is copied out within this statement, while the temporary value that owns it
        // still exists.
        JSONValue::Object object = *rowJSON(entry.row).asObject();
        if (!entry.row.scope.isEmpty())
            object.insert_or_assign(QStringLiteral("scope"), JSONValue(entry.row.scope));
        rows.push_back(JSONValue(std::move(object)));
    }
    const QString folder = QFileInfo(m_services.filePath).absolutePath();
    if (!makeOwnerOnlyFolder(folder))
        return;
    try {
        storefiles::writeBytes(m_services.filePath, JSONValue(std::move(rows)).serialized(), true);
    } catch (const std::exception &error) {
        // The rows stay in memory; the next change writes them again.
        qCWarning(lcAnalytics) << "queue not written:" << error.what();
    }
}

// Builds the call's arguments: the facts about the program and system appear once for the batch,
// next to the list of events. The install token is not added here because flushOnce decides on it
// per batch.
JSONValue::Object UsageQueue::batchArguments(const QList<Entry> &batch) const
{
    JSONValue::Array events;
    events.reserve(size_t(batch.size()));
    for (const Entry &entry : batch)
        events.push_back(rowJSON(entry.row));
    JSONValue::Object arguments;
    arguments.insert_or_assign(QStringLiteral("app"), JSONValue("linux"));
    arguments.insert_or_assign(QStringLiteral("app_version"), JSONValue(m_services.appVersion));
    arguments.insert_or_assign(QStringLiteral("build"), JSONValue(m_services.appBuild));
    arguments.insert_or_assign(QStringLiteral("os_version"), JSONValue(QSysInfo::prettyProductName()));
    arguments.insert_or_assign(QStringLiteral("locale"), JSONValue(QLocale().name()));
    arguments.insert_or_assign(QStringLiteral("install_id"), JSONValue(m_installID));
    arguments.insert_or_assign(QStringLiteral("events"), JSONValue(std::move(events)));
    return arguments;
}

// Lets one flush run at a time. Without m_flushing, a second call during the wait for the sender
// would pick the same rows, still queued, and send them twice.
QCoro::Task<> UsageQueue::flush()
{
    if (m_flushing) {
        // The running flush goes round once more for what was recorded meanwhile.
        m_flushAgain = true;
        co_return;
    }
    m_flushing = true;
    // The object may be destroyed while the coroutine waits, so this pointer is checked before a
    // member is touched again.
    QPointer<UsageQueue> self(this);
    do {
        // Cleared before the round, so that a request arriving during the wait, or made by
        // flushOnce itself, is still seen by the loop condition.
        m_flushAgain = false;
        co_await flushOnce();
        if (!self)
            co_return;
    } while (m_flushAgain);
    m_flushing = false;
}

// Sends at most one batch for the current account and handles the outcome. The scope is read once
// at the start, so an account change during the wait does not alter which rows this round
// concerns.
QCoro::Task<> UsageQueue::flushOnce()
{
    const QString scope = currentScope();
    if (!m_enabled || !m_services.sender || scope.isEmpty())
        co_return;
    // The batch holds copies, so the queue may be changed, trimmed or cleared while the call is
    // running.
    QList<Entry> batch;
    for (const Entry &entry : m_queued) {
        // With scope A and queued rows A, empty, B, A, the first and last go out; the other two
        // stay where they are.
        if (entry.row.scope == scope) {
            batch.append(entry);
            if (batch.size() == kBatchSize)
                break;
        }
    }
    if (batch.isEmpty())
        co_return;
    const auto holds = [&batch](const QString &name) {
        return std::any_of(batch.cbegin(), batch.cend(), [&name](const Entry &entry) { return entry.row.name == name; });
    };
    const bool firstLaunchDue = holds(kFirstLaunch) && !m_services.defaults->boolean(kTokenFirstLaunchSentKey);
    const bool signInDue = holds(kSignIn) && !m_services.defaults->boolean(kTokenSignInSentKey);
    JSONValue::Object arguments = batchArguments(batch);
    // The token goes along only with a first launch or sign-in whose own flag is not set yet. A
    // batch holding both events settles both flags at once, and later batches go without it.
    const bool carriesToken = m_installToken && (firstLaunchDue || signInDue);
    if (carriesToken)
        arguments.insert_or_assign(QStringLiteral("install_token"), JSONValue(*m_installToken));
    QPointer<UsageQueue> self(this);
    // The error is kept for later, so that success and failure both pass the check below before
    // any member is used.
    std::exception_ptr failure;
    try {
        co_await m_services.sender(std::move(arguments));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The flags and the queue change only after a successful call; a failed batch therefore goes
    // out again with its token.
    if (!failure) {
        // Set from what was built, also when the sender left the token out for a service that does not take it.
        if (carriesToken && firstLaunchDue)
            m_services.defaults->setValue(kTokenFirstLaunchSentKey, true);
        if (carriesToken && signInDue)
            m_services.defaults->setValue(kTokenSignInSentKey, true);
        // Exactly the rows that went out leave the queue, whatever was recorded or trimmed meanwhile.
        QSet<quint64> sent;
        for (const Entry &entry : batch)
            sent.insert(entry.id);
        // Matching by id matters because positions may have shifted during the wait, and two rows
        // may have equal content.
        m_queued.removeIf([&sent](const Entry &entry) { return sent.contains(entry.id); });
        scheduleWrite();
        qCInfo(lcAnalytics) << "sent" << batch.size() << "events";
        // What is left of this account's rows goes out in the next batch at once.
        for (const Entry &entry : m_queued) {
            if (entry.row.scope == scope) {
                m_flushAgain = true;
                break;
            }
        }
        co_return;
    }
    // A service that does not know the tool would refuse each later batch as well, so the whole
    // queue is emptied, not just this batch.
    if (isMissingToolError(failure)) {
        qCWarning(lcAnalytics).noquote() << "app_event failed (no such tool, queue dropped):" << errorText(failure);
        m_queued.clear();
        scheduleWrite();
    } else {
        // This branch does not ask for another round, so the rows wait for a later flush instead
        // of being retried in a tight loop.
        qCWarning(lcAnalytics).noquote() << "app_event failed (kept for later):" << errorText(failure);
    }
}

// Tells a service without the tool from a passing failure. This decides between dropping and
// keeping the rows, so an error of another type, or one that cannot be read, counts as passing.
bool UsageQueue::isMissingToolError(const std::exception_ptr &error)
{
    try {
        // Rethrowing is the way to get at the type of an exception held in an exception_ptr.
        std::rethrow_exception(error);
    } catch (const MCPClientError &clientError) {
        if (clientError.errorCase() == MCPClientError::Case::transport) {
            const std::optional<MCPClientError::ServerError> server =
                MCPClientError::ServerError::fromText(clientError.text());
            if (!server)
                return false;
            // The code is compared in upper case, so "tool_not_found" matches too. An unrecognised
            // code is not final: the detail text is still examined.
            if (server->code) {
                const QString code = server->code->toUpper();
                if (code == QLatin1String("UNKNOWN_TOOL") || code == QLatin1String("TOOL_NOT_FOUND")
                    || code == QLatin1String("METHOD_NOT_FOUND"))
                    return true;
            }
            const QString detail = server->detail.toLower();
            // Only the start counts: "Unknown tool: x" matches, while a longer message that merely
            // mentions an unknown tool further on does not.
            return detail.startsWith(QLatin1String("unknown tool")) || detail.startsWith(QLatin1String("tool not found"))
                || detail.startsWith(QLatin1String("no such tool"));
        }
        if (clientError.errorCase() == MCPClientError::Case::rpc && clientError.payload()) {
            // -32601 is JSON-RPC's code for a method that was not found. With other codes the
            // message decides, and here the phrase may stand anywhere in it.
            if (clientError.payload()->code == -32601)
                return true;
            return clientError.payload()->message.toLower().contains(QLatin1String("unknown tool"));
        }
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace tessary
