#pragma once

#include <QString>

#include <exception>
#include <string>
#include <utility>

namespace tessary {

// The error of the rendering side: sound that cannot be read or measured (audio), a source file, track or timeline
// that cannot be used (media), a film, sound file or frame that cannot be written (export). The message is shown as
// it stands.
class EditLabError final : public std::exception {
public:
    // `export` is a keyword: its case is spelled exportError.
    enum class Case { audio, media, exportError };

    static EditLabError audio(const QString &message) { return {Case::audio, message}; }
    static EditLabError media(const QString &message) { return {Case::media, message}; }
    static EditLabError exportError(const QString &message) { return {Case::exportError, message}; }

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

private:
    EditLabError(Case errorCase, QString message)
        : m_case(errorCase), m_message(std::move(message)), m_what(m_message.toStdString())
    {
    }

    Case m_case;
    QString m_message;
    std::string m_what;
};

} // namespace tessary
