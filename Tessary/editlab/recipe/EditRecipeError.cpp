#include "Tessary/editlab/recipe/EditRecipeError.h"

#include <utility>

namespace tessary {

EditRecipeError::EditRecipeError(Case errorCase, QString path, QString detail)
    : m_case(errorCase), m_path(std::move(path)), m_detail(std::move(detail))
{
    m_what = message().toStdString();
}

EditRecipeError EditRecipeError::tooLarge()
{
    return {Case::tooLarge, {}, {}};
}

EditRecipeError EditRecipeError::notJSON(const QString &detail)
{
    return {Case::notJSON, {}, detail};
}

EditRecipeError EditRecipeError::invalidMember(const QString &path, const QString &problem)
{
    return {Case::invalidMember, path, problem};
}

EditRecipeError EditRecipeError::notFinite(const QString &path)
{
    return {Case::notFinite, path, {}};
}

EditRecipeError EditRecipeError::fileNotRead(const QString &detail)
{
    return {Case::fileNotRead, {}, detail};
}

EditRecipeError EditRecipeError::fileNotWritten(const QString &detail)
{
    return {Case::fileNotWritten, {}, detail};
}

QString EditRecipeError::message() const
{
    switch (m_case) {
    case Case::tooLarge:
        return QStringLiteral("The project file is larger than 8 MB.");
    case Case::notJSON:
        return QStringLiteral("The project file is not valid JSON: ") + m_detail;
    case Case::invalidMember:
        return (m_path.isEmpty() ? QStringLiteral("(project)") : m_path) + QStringLiteral(": ") + m_detail;
    case Case::notFinite:
        return m_path + QStringLiteral(": a number that is not finite cannot be written");
    case Case::fileNotRead:
        return QStringLiteral("The project file could not be read: ") + m_detail;
    case Case::fileNotWritten:
        return QStringLiteral("The project file could not be written: ") + m_detail;
    }
    return {};
}

} // namespace tessary
