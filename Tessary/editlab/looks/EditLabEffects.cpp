#include "Tessary/editlab/looks/EditLabEffects.h"

namespace tessary::editlab {
namespace {

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

template<std::size_t N>
QList<EditLabEffects::Category> grouped(const std::array<EditLabEffects::Row, N> &rows)
{
    QList<EditLabEffects::Category> categories;
    for (const EditLabEffects::Row &row : rows) {
        const QString title = text(row.category);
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

QString EditLabEffects::effectName(const QString &id)
{
    return name(id, effects());
}

QString EditLabEffects::transitionName(const QString &id)
{
    return name(id, transitions());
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
