#pragma once

// What the action tests stand on. Defaults that write every save and sync into a call log shared with the scripted tools, so a test sees a receipt
// stored before the request it protects; the sync can be told to fail.
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include <QStringList>

#include <exception>
#include <functional>
#include <map>

namespace tessary::test {

class LoggedDefaults final : public Defaults {
public:
    explicit LoggedDefaults(QStringList &log) : m_log(log) {}
    QVariant value(const QString &key, const QVariant &fallback) const override { return m_store.value(key, fallback); }
    void setValue(const QString &key, const QVariant &value) override
    {
        m_log.append(QStringLiteral("save ") + QString::fromUtf8(value.toByteArray()));
        m_store.setValue(key, value);
    }
    void remove(const QString &key) override { m_store.remove(key); }
    bool contains(const QString &key) const override { return m_store.contains(key); }
    QStringList keys() const override { return m_store.keys(); }
    bool sync() override
    {
        m_log.append(QStringLiteral("sync"));
        return !failSync;
    }
    bool failSync = false;

private:
    QStringList &m_log;
    MemoryDefaults m_store;
};

// Workspace tools answered by name from a table, every call logged as "<tool> <arguments>"; a tool may be told to
// throw, and every call to pause a moment first (so that a second call can come while one waits).
struct ScriptedActionTools {
    WorkspaceToolCaller caller()
    {
        return [this](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
            log.append(name + u' ' + QString::fromUtf8(JSONValue(arguments).serialized()));
            if (suspend) {
                auto pausing = QCoro::sleepFor(std::chrono::milliseconds(1));
                co_await pausing;
            }
            if (thrown.contains(name))
                std::rethrow_exception(thrown.at(name));
            co_return answers.at(name)(arguments);
        };
    }

    [[nodiscard]] int calls(const QString &tool) const { return int(sent(tool).size()); }
    // The arguments of the last call of a tool (null without one).
    [[nodiscard]] JSONValue lastArguments(const QString &tool) const
    {
        const QStringList calls = sent(tool);
        return calls.isEmpty() ? JSONValue() : JSONValue::parse(calls.last().mid(tool.size() + 1).toUtf8());
    }

    QStringList log;
    std::map<QString, std::function<JSONValue::Object(const JSONValue::Object &)>> answers;
    std::map<QString, std::exception_ptr> thrown;
    bool suspend = false;

private:
    [[nodiscard]] QStringList sent(const QString &tool) const
    {
        return log.filter(QRegularExpression(QStringLiteral("^") + tool + u' '));
    }
};

} // namespace tessary::test
