#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tessary {

// Why a project file could not be read or a recipe could not be written. The member path names where the fault
// lies ("segments[2].track"); the texts are shown as written (they quote member names of the file).
class EditRecipeError final : public std::exception {
public:
    enum class Case {
        tooLarge,      // the file is over the size limit; refused unread
        notJSON,       // the bytes are not one JSON value
        invalidMember, // a member is missing, null where required, or of the wrong JSON type
        notFinite,     // writing: a number is NaN or infinite
        fileNotRead,   // the file could not be opened or read
        fileNotWritten // the file could not be written (it is left as it was)
    };

    static EditRecipeError tooLarge();
    // `where`: where reading stopped ("line 3, column 14"), empty when that is not known.
    static EditRecipeError notJSON(const QString &where);
    static EditRecipeError invalidMember(const QString &path, const QString &problem);
    static EditRecipeError notFinite(const QString &path);
    static EditRecipeError fileNotRead(const QString &detail);
    static EditRecipeError fileNotWritten(const QString &detail);

    [[nodiscard]] Case errorCase() const { return m_case; }
    // The member path ("segments[2].track"; empty for the whole file).
    [[nodiscard]] const QString &path() const { return m_path; }
    // The same error naming the file it came from (its name, without the folders); the message of a member at fault
    // then says what the person can do.
    [[nodiscard]] EditRecipeError inFile(const QString &fileName) const;
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

private:
    EditRecipeError(Case errorCase, QString path, QString detail);

    Case m_case;
    QString m_path;
    QString m_detail;
    QString m_fileName;
    std::string m_what;
};

} // namespace tessary
