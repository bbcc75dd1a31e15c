/*
 * Turns the constant rows into lists grouped by category and answers which name belongs to an id.
 * Each list is built on first use, and the hashes behind `effectName` and `transitionName` are
 * built from those lists in turn. `name` instead walks whatever catalogue it is handed.
 */
#include "Tessary/editlab/looks/EditLabEffects.h"

#include <QHash>

namespace tessary::editlab {
namespace {

QString text(std::string_view view)
{
    // A view need not end in a zero byte, so its length is passed along.
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

template<std::size_t N>
QList<EditLabEffects::Category> grouped(const std::array<EditLabEffects::Row, N> &rows)
{
    QList<EditLabEffects::Category> categories;
    for (const EditLabEffects::Row &row : rows) {
        const QString title = text(row.category);
        // A row is compared with the last category only, so rows of one category must stand
        // together: titles A, B, A would give three categories.
        if (categories.isEmpty() || categories.last().title != title)
            categories.append(EditLabEffects::Category{title, {}});
        categories.last().entries.append(EditLabEffects::Entry{text(row.id), text(row.name), text(row.symbol)});
    }
    return categories;
}

} // namespace

const QList<EditLabEffects::Category> &EditLabEffects::effects()
{
    static const QList<Category> built = grouped(effectRows);
    return built;
}

const QList<EditLabEffects::Category> &EditLabEffects::transitions()
{
    static const QList<Category> built = grouped(transitionRows);
    return built;
}

namespace {

// Every id of a catalogue with its name, the first entry of an id winning (as `name` walks them): the timeline asks
// for the name of every effect it draws.
QHash<QString, QString> namesOf(const QList<EditLabEffects::Category> &catalogue)
{
    QHash<QString, QString> names;
    for (const EditLabEffects::Category &category : catalogue)
        for (const EditLabEffects::Entry &entry : category.entries)
            if (!names.contains(entry.id))
                names.insert(entry.id, entry.name);
    return names;
}

} // namespace

QString EditLabEffects::effectName(const QString &id)
{
    // Filled on the first call and kept, so later calls cost one hash look-up instead of a walk.
    static const QHash<QString, QString> names = namesOf(effects());
    return names.value(id, id);
}

QString EditLabEffects::transitionName(const QString &id)
{
    static const QHash<QString, QString> names = namesOf(transitions());
    return names.value(id, id);
}

QString EditLabEffects::name(const QString &id, const QList<Category> &catalogue)
{
    for (const Category &category : catalogue)
        for (const Entry &entry : category.entries)
            if (entry.id == id)
                return entry.name;
    return id;
}

} // namespace tessary::editlab
