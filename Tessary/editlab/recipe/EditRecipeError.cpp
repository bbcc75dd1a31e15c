/*
 * Builds the errors of reading and writing a project file and words them for the person. The named
 * constructors fill one case with the path and detail it needs, and message() turns these into
 * text, which is kept as bytes for what(). An error starts without a file name; inFile() makes a
 * copy that has one, which changes the wording of the notJSON and invalidMember cases.
 */
#include "Tessary/editlab/recipe/EditRecipeError.h"

#include <utility>

namespace tessary {

namespace {

// A reader's problem ("expected a text", "is missing") as it follows the member's path in a sentence.
QString sentencePart(const QString &problem)
{
    // "expected a text" becomes "should be a text": 9 is the length of "expected " with its space.
    // The prefix ties this function to the problem texts given by the reader.
    if (problem.startsWith(QLatin1String("expected ")))
        return QStringLiteral("should be ") + problem.mid(9);
    if (problem == QLatin1String("the number is out of range"))
        return QStringLiteral("holds a number out of range");
    // Texts such as "is missing" and "must not be null" already read on from a path.
    return problem;
}

} // namespace

EditRecipeError::EditRecipeError(Case errorCase, QString path, QString detail)
    : m_case(errorCase), m_path(std::move(path)), m_detail(std::move(detail))
{
    // what() may not throw and returns a pointer into this string, so the text is made now and
    // lives as long as the error. message() reads the members set above, hence the call in the
    // body.
    m_what = message().toStdString();
}

EditRecipeError EditRecipeError::tooLarge()
{
    return {Case::tooLarge, {}, {}};
}

EditRecipeError EditRecipeError::notJSON(const QString &where)
{
    return {Case::notJSON, {}, where};
}

EditRecipeError EditRecipeError::inFile(const QString &fileName) const
{
    EditRecipeError named = *this;
    named.m_fileName = fileName;
    // The copied m_what still holds the text without the file name, so it has to be made again
    // once the name is set.
    named.m_what = named.message().toStdString();
    return named;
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
    // There is no default label, which lets a compiler warn about a case without a text.
    switch (m_case) {
    case Case::tooLarge:
        return QStringLiteral("The project file is larger than 8 MB.");
    case Case::notJSON:
    {
        // One sentence: which file, and where reading stopped when that is known.
        QString text = m_fileName.isEmpty() ? QStringLiteral("The project file is not valid JSON")
                                            : QStringLiteral("The project file “%1” is not valid JSON").arg(m_fileName);
        if (!m_detail.isEmpty())
            text += QStringLiteral(": reading stopped at ") + m_detail;
        return text + u'.';
    }
    case Case::invalidMember:
    {
        // Without a file name the short form is "segments[2].track: expected an integer". With
        // one, the same error says that the file cannot be opened because "segments[2].track
        // should be an integer".
        if (m_fileName.isEmpty())
            return (m_path.isEmpty() ? QStringLiteral("(project)") : m_path) + QStringLiteral(": ") + m_detail;
        // Read from disk: which file, where in it and what is wrong, and what the person can do about it.
        return QStringLiteral("The project file “%1” cannot be opened: %2 %3. Correct it in a text editor, or open "
                              "another project.")
            .arg(m_fileName, m_path.isEmpty() ? QStringLiteral("its top level") : m_path, sentencePart(m_detail));
    }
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
