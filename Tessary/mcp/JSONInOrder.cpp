#include "Tessary/mcp/JSONInOrder.h"

#include "Tessary/mcp/JSONPullReader.h"

namespace tessary {

namespace json {

void collectWrittenMemberOrders(PullReader::Value &value, const QString &place, std::map<QString, QStringList> &orders)
{
    if (value.kind() == JSONValue::Kind::Object) {
        QStringList names;
        value.members([&](std::string_view name, PullReader::Value &member) {
            const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
            names.removeAll(text);
            names << text;
            collectWrittenMemberOrders(member, place + u'/' + text, orders);
        });
        orders[place] = std::move(names);
    } else if (value.kind() == JSONValue::Kind::Array) {
        qsizetype index = 0;
        value.elements([&](PullReader::Value &element) {
            collectWrittenMemberOrders(element, place + u'/' + QString::number(index), orders);
            ++index;
        });
    }
}

} // namespace json

std::map<QString, QStringList> ordersWithin(const std::map<QString, QStringList> &orders, const QString &place)
{
    std::map<QString, QStringList> within;
    for (auto found = orders.lower_bound(place); found != orders.end(); ++found) {
        const QString &at = found->first;
        if (!at.startsWith(place))
            break;
        if (at.size() == place.size() || at.at(place.size()) == u'/')
            within.emplace(at.mid(place.size()), found->second);
    }
    return within;
}

std::map<QString, QStringList> memberOrdersAsWritten(const QByteArray &json)
{
    std::map<QString, QStringList> orders;
    try {
        json::PullReader reader(json);
        reader.read([&](json::PullReader::Value &root) { json::collectWrittenMemberOrders(root, QString(), orders); });
    } catch (const JSONDecodeError &) {
        return {};
    }
    return orders;
}

} // namespace tessary
