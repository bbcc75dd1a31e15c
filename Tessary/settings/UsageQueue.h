#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/AnalyticsQueue.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class Defaults;

// The usage-statistics queue. Until the person answered the consent question, events are held in memory (at most
// 50); after a refusal they are dropped; once allowed they are queued (at most 500, the oldest go first) and kept in
// an owner-only JSON file. Recording only appends in memory and schedules the write; the file is written and the
// batches are sent later on the main thread. Each row carries the account it was recorded for: a flush sends only
// rows of the signed-in account, and a sign-in of another account drops the rows of the previous one.
class UsageQueue final : public QObject, public AnalyticsQueue {
    Q_OBJECT
public:
    struct Row {
        QString name;
        JSONValue::Object props;
        QString at;
        // The account the row was recorded for; empty: none was signed in (the next sign-in adopts it).
        QString scope;
        bool operator==(const Row &other) const
        {
            return name == other.name && JSONValue(props) == JSONValue(other.props) && at == other.at
                && scope == other.scope;
        }
    };

    struct Services {
        Defaults *defaults = nullptr;
        // The queue file; an unreadable one is moved aside at start.
        QString filePath;
        // Sends one batch (app_event); throws on failure.
        std::function<QCoro::Task<>(JSONValue::Object)> sender;
        // The signed-in account, if any.
        std::function<std::optional<QString>()> accountScope;
        // The time of recording, ISO 8601 in UTC; the clock when empty.
        std::function<QString()> now;
        // The token of the download the program came from, sent with the first batch that holds "app_first_launch"
        // and with the first that holds "sign_in". A Linux install keeps no record of the download it came from, so
        // the program gives none and the token never goes out; an empty one or one longer than 32 characters is
        // none.
        std::optional<QString> installToken;
        // The version fields of a batch.
        QString appVersion = QStringLiteral("0");
        QString appBuild = QStringLiteral("0");
    };

    static constexpr qsizetype kHeldLimit = 50;
    static constexpr qsizetype kQueueLimit = 500;
    static constexpr qsizetype kBatchSize = 50;
    static constexpr int kFlushIntervalMs = 60'000;

    explicit UsageQueue(Services services, QObject *parent = nullptr);
    ~UsageQueue() override;

    QCoro::Task<> flush() override;
    // At start: "app_first_launch" once per install (again after a launch that ended before the consent question
    // was answered), then "app_launch".
    void recordLaunch();
    void record(const QString &event, const QVariantMap &properties) override;
    [[nodiscard]] bool consentPending() const override { return m_consentPending; }
    void setConsent(bool share) override;

    // The settings switch: on or off after the question was answered.
    void setEnabled(bool enabled);
    [[nodiscard]] bool enabled() const override { return m_enabled; }

    [[nodiscard]] const QList<Row> &held() const { return m_held; }
    [[nodiscard]] QList<Row> queued() const;
    // Whether a file write is scheduled and not done yet.
    [[nodiscard]] bool writePending() const { return m_writeTimer.isActive(); }
    // Writes a scheduled file write now (the quit and tests).
    void writeNow();

    // The property filter: what a value is sent as, or none when it is dropped (long texts, links, paths, e-mail
    // addresses, null, lists and maps).
    [[nodiscard]] static std::optional<JSONValue> filteredValue(const QVariant &value);
    // Whether a sender failure says the service has no app_event tool.
    [[nodiscard]] static bool isMissingToolError(const std::exception_ptr &error);

private:
    struct Entry {
        quint64 id = 0;
        Row row;
    };

    QCoro::Task<> flushOnce();
    void scheduleWrite();
    void load();
    [[nodiscard]] QString currentScope() const;
    [[nodiscard]] JSONValue::Object batchArguments(const QList<Entry> &batch) const;

    Services m_services;
    bool m_enabled = false;
    bool m_consentPending = true;
    QString m_installID;
    std::optional<QString> m_installToken;
    QList<Row> m_held;
    QList<Entry> m_queued;
    quint64 m_nextID = 1;
    bool m_flushing = false;
    bool m_flushAgain = false;
    QTimer m_writeTimer;
    QTimer m_flushTimer;
};

} // namespace tessary
