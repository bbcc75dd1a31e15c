#pragma once

#include <QList>
#include <QString>

namespace tessary::editlab {

// One voice of the synthesiser as it describes itself: its identifier (what speak() takes), its name and its first
// language tag ("en-gb").
struct InstalledVoice {
    QString identifier;
    QString name;
    QString language;
    bool operator==(const InstalledVoice &) const = default;
};

// A voice as the voice menu offers it: the identifier handed to speak() and the text shown, "name · tag".
struct SpeechVoice {
    QString id;
    QString label;
    bool operator==(const SpeechVoice &) const = default;
};

// The voices offered for `language` (an interface language identifier, "en", "pt-br"): those whose tag begins with
// "en" or "ru" or equals `language` exactly, sorted by tag and then by name in plain character order (the
// synthesiser grades no voice above another), each labelled with its name, " · " and its tag. Duplicates stay.
[[nodiscard]] QList<SpeechVoice> speechVoices(const QList<InstalledVoice> &installed, const QString &language);

// The voices of this computer's synthesiser for the interface language in use. Waits for the synthesiser to start
// the first time (a few milliseconds); any thread.
[[nodiscard]] QList<SpeechVoice> speechVoices();

} // namespace tessary::editlab
