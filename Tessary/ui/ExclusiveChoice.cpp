#include "Tessary/ui/ExclusiveChoice.h"

#include <QAbstractButton>

#include <algorithm>

namespace tessary {

namespace {

std::vector<const ExclusiveChoice::Kind *> &declaredKinds()
{
    static std::vector<const ExclusiveChoice::Kind *> kinds;
    return kinds;
}

QList<ExclusiveChoice *> &existingChoices()
{
    static QList<ExclusiveChoice *> choices;
    return choices;
}

} // namespace

ExclusiveChoice::Kind::Kind(const char *name, const char *where)
    : m_name(name)
    , m_where(where)
{
    declaredKinds().push_back(this);
}

const std::vector<const ExclusiveChoice::Kind *> &ExclusiveChoice::kinds()
{
    return declaredKinds();
}

QList<ExclusiveChoice *> ExclusiveChoice::existing()
{
    return existingChoices();
}

ExclusiveChoice::ExclusiveChoice(const Kind &kind, QObject *parent)
    : QButtonGroup(parent)
    , m_kind(&kind)
{
    setObjectName(QString::fromLatin1(kind.name()));
    setExclusive(true);
    existingChoices().append(this);
    // A change of the checked one, however it came: a press of the chosen one changes nothing, so says nothing.
    connect(this, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || m_showing)
            return;
        ++m_choicesMade;
        emit chose(id);
    });
}

ExclusiveChoice::~ExclusiveChoice()
{
    existingChoices().removeAll(this);
}

void ExclusiveChoice::addChoice(QAbstractButton *button, int id)
{
    if (!button)
        return;
    button->setCheckable(true);
    // The group keeps one checked; a button's own auto-exclusivity would fight it.
    button->setAutoExclusive(false);
    addButton(button, id);
    if (!checkedButton())
        show(id);
}

void ExclusiveChoice::show(int id)
{
    QAbstractButton *shown = button(id);
    if (!shown || shown->isChecked())
        return;
    m_showing = true;
    shown->setChecked(true);
    m_showing = false;
}

} // namespace tessary
