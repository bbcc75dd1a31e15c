#pragma once

// An in-process stand-in of the workspace's production tools for the reader's tests: every call is logged with its
// arguments and answered by the test's function (which may throw, as a failing call does).
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessary::test {

inline JSONValue::Object objectOf(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

struct FakeProductionTools {
    struct Call {
        QString name;
        JSONValue::Object arguments;

        [[nodiscard]] const JSONValue &operator[](const char *key) const
        {
            static const JSONValue null;
            const auto found = arguments.find(QString::fromLatin1(key));
            return found == arguments.end() ? null : found->second;
        }
        [[nodiscard]] bool has(const char *key) const { return arguments.contains(QString::fromLatin1(key)); }
    };
    // The answer to the call numbered `index` (from 0).
    using Answer = std::function<JSONValue::Object(const Call &call, int index)>;

    WorkspaceToolCaller caller()
    {
        return [this](QString name, JSONValue::Object arguments) { return respond(this, name, arguments); };
    }

    static QCoro::Task<JSONValue::Object> respond(FakeProductionTools *tools, QString name, JSONValue::Object arguments)
    {
        tools->calls.push_back({name, std::move(arguments)});
        co_return tools->answer(tools->calls.back(), int(tools->calls.size()) - 1);
    }

    [[nodiscard]] std::vector<double> offsets() const
    {
        std::vector<double> list;
        for (const Call &call : calls)
            list.push_back(call["offset"].asNumber().value_or(-1));
        return list;
    }

    Answer answer;
    std::vector<Call> calls;
};

// One page of a production document.
inline JSONValue::Object productionPage(const QString &content, const QString &version,
    std::optional<JSONValue> nextOffset = std::nullopt)
{
    JSONValue::Object page{{QStringLiteral("content"), JSONValue(content)}, {QStringLiteral("version"), JSONValue(version)}};
    if (nextOffset)
        page.insert_or_assign(QStringLiteral("next_offset"), *nextOffset);
    return page;
}

// Serves `text` in pieces of `pieceLength` characters, cut at the offset each call asks for, all of `version`.
inline FakeProductionTools::Answer servedDocument(QString text, qsizetype pieceLength, QString version = QStringLiteral("v1"))
{
    return [text, pieceLength, version](const FakeProductionTools::Call &call, int) {
        const auto offset = qsizetype(call["offset"].asNumber().value_or(0));
        const qsizetype end = offset + pieceLength;
        return productionPage(text.mid(offset, pieceLength), version,
            end < text.size() ? std::optional<JSONValue>(JSONValue(double(end))) : std::nullopt);
    };
}

} // namespace tessary::test
