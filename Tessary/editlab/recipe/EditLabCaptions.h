#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <string>

namespace tessary::editlab {

// Captions as the caption tools hand them to the document, and the subtitle-file text they are read from and
// written to.
struct EditLabCaptions {
    // One timed line: seconds on the timeline and its text.
    struct Line {
        double start = 0;
        double end = 0;
        QString text;

        bool operator==(const Line &) const = default;
    };

    // Why speech could not become captions; the text is shown to the person as it stands.
    class Failure final : public std::exception {
    public:
        enum class Case { unavailable, language, noSpeech };

        // No speech recogniser (or no model for it) on this machine.
        static Failure unavailable();
        // The recogniser has no model for the language (its name as the person reads it).
        static Failure language(const QString &languageName);
        static Failure noSpeech();

        [[nodiscard]] Case failureCase() const { return m_case; }
        [[nodiscard]] const QString &message() const { return m_message; }
        [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

    private:
        Failure(Case failureCase, QString message);

        Case m_case;
        QString m_message;
        std::string m_what;
    };

    // Timed words grouped into caption lines: sorted by start (ties keep their order), a line closes before a word
    // after a pause of more than 0.6 s, a word that would make it longer than `maxCharacters` user-perceived
    // characters or last longer than `maxDuration` seconds, and after a sentence end; words starting with
    // punctuation join without a space. Each end is then settled to last at least 0.8 s without reaching within
    // 0.02 s of the next line's start (the last line: 0.38 s past its own end).
    [[nodiscard]] static QList<Line> lines(QList<Line> words, int maxCharacters = 42, double maxDuration = 3.2);

    // The cues of a subtitle file's text, in file order; cues it cannot read are skipped and an unreadable text
    // gives no cues. Never fails.
    [[nodiscard]] static QList<Line> readSRT(const QString &text);
    // The subtitle-file text of the lines, numbered from 1 ("00:00:10,000 --> 00:00:12,500").
    [[nodiscard]] static QString srt(const QList<Line> &lines);
    // How many caption lines there are, in the interface language: "1 caption", "3 captions".
    [[nodiscard]] static QString count(qsizetype lines);
};

} // namespace tessary::editlab
