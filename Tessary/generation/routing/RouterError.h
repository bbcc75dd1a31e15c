#pragma once

#include "Tessary/config/CreationKind.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

namespace tessary {

// The one error of the generation router: what stops a draft before anything is sent. Every case has a fixed
// text for the person (`message`); the caller shows it and starts nothing.
class RouterError final : public std::exception {
public:
    // In this order.
    enum class Case {
        noCompatibleTool,
        unreadableReference,
        referenceTooLarge,
        tooManyReferences,
        invalidKlingElement,
        unsupportedReferences,
        missingRequiredFields,
        uploadNotFillable,
        picturesOnlyReferences,
        textTooLong,
    };

    [[nodiscard]] static RouterError noCompatibleTool(CreationKind kind);
    // `name` is the file's base name (without its extension).
    [[nodiscard]] static RouterError unreadableReference(QString name);
    [[nodiscard]] static RouterError referenceTooLarge(QString name, qint64 byteLimit);
    [[nodiscard]] static RouterError tooManyReferences(QString toolName, qint64 attached, qint64 maximum);
    [[nodiscard]] static RouterError invalidKlingElement(QString text);
    // What the person gave that the tool has no place for (`labels`, in the person's words: "first frame",
    // "video inspirations", "voice", ...), and whether that is more than one thing. The text names the labels, never
    // the tool.
    [[nodiscard]] static RouterError unsupportedReferences(QString toolName, QStringList labels, bool several = true);
    [[nodiscard]] static RouterError missingRequiredFields(QStringList names);
    // The service's upload tool requires members the program cannot fill (`names`) for the file named `name`: the
    // tool is not called, and nothing is sent or charged.
    [[nodiscard]] static RouterError uploadNotFillable(QString name, QStringList names);
    // Files given as references (`names`, with their extensions) that are no pictures, where the engine (`engine`,
    // its title, empty for none) takes its references as pictures only.
    [[nodiscard]] static RouterError picturesOnlyReferences(QString engine, QStringList names);
    // What the person wrote (`label`, in the person's words: "“Avoid” words and styles to leave out") comes to
    // `length` characters where the engine takes `limit`: never sent cut.
    [[nodiscard]] static RouterError textTooLong(QString label, qint64 length, qint64 limit);

    [[nodiscard]] Case errorCase() const { return m_case; }
    // The carried values: the kind of `noCompatibleTool`, the names and labels of the others.
    [[nodiscard]] CreationKind kind() const { return m_kind; }
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const QStringList &names() const { return m_names; }
    [[nodiscard]] qint64 count() const { return m_count; }
    [[nodiscard]] qint64 limit() const { return m_limit; }
    [[nodiscard]] bool several() const { return m_several; }

    // The text shown to the person; never empty.
    [[nodiscard]] QString message() const;
    [[nodiscard]] const char *what() const noexcept override;

    bool operator==(const RouterError &other) const
    {
        return m_case == other.m_case && m_kind == other.m_kind && m_name == other.m_name && m_names == other.m_names
            && m_count == other.m_count && m_limit == other.m_limit && m_several == other.m_several;
    }

private:
    explicit RouterError(Case errorCase);

    Case m_case;
    CreationKind m_kind = CreationKind::image;
    QString m_name;
    QStringList m_names;
    qint64 m_count = 0;
    qint64 m_limit = 0;
    bool m_several = false;
    QByteArray m_what;
};

// A byte count as a file-size text in decimal units: "1 byte", "512 bytes", "20 KB", "20 MB", "1.5 MB", "2.25 GB".
[[nodiscard]] QString fileSizeText(qint64 bytes);

} // namespace tessary
