#pragma once

#include "Tessary/editlab/recipe/EditLabColor.h"
#include "Tessary/editlab/speech/SpeechVoices.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {
class Defaults;
}

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class InspectorBindings;

// Where the person's voice for spoken titles is kept, shared by every title: a voice identifier, empty for the
// synthesiser's default.
inline constexpr char kStudioVoiceKey[] = "EditStudio.voice";

// The key of a title's control: "text-size-3".
[[nodiscard]] QString textStyleKey(const QString &name, qsizetype index);
// Bold reads on while unset: a press turns an unset or true flag to false, false to true.
[[nodiscard]] bool toggledBold(std::optional<bool> bold);
// Italic and underline: a press turns true to unset, anything else to true.
[[nodiscard]] std::optional<bool> toggledFlag(std::optional<bool> flag);
// "Letter spacing": none nearer 0 than 0.2, else a whole number. "Thickness": none below 0.2, else to 0.1.
[[nodiscard]] std::optional<double> letterSpacingValue(double value);
[[nodiscard]] std::optional<double> strokeWidthValue(double value);
// A box colour from the well: its digits and 80 % opacity ("#FF0000CC").
[[nodiscard]] QString boxColour(const editlab::RGBAColor &colour);
// The voice a title is spoken with: the stored one while the synthesiser still offers it, else the default (none).
[[nodiscard]] std::optional<QString> spokenVoice(const QString &stored, const QList<editlab::SpeechVoice> &voices);
// The font menu: "System" (no font), the program's own face, then every other family of this computer, sorted.
[[nodiscard]] QStringList textFontChoices();

// The Text tab of a title or caption: its words, font, size, style and alignment, colour, letter spacing; its
// outline, box and shadow; its place, turn, opacity and length at the playhead (keyframes as the Video tab's); the
// voice it is spoken with and "Speak"; for a caption whether all captions share one style. While captions are linked
// every change but the words and the timing reaches all of them. Empty while the index names no title. Main thread.
class TextTab final : public QWidget {
    Q_OBJECT

public:
    using VoiceSource = std::function<QList<editlab::SpeechVoice>()>;

    // `defaults` keeps the chosen voice (none: the choice lasts while the tab does).
    TextTab(editlab::EditLabDocument &document, InspectorBindings &bindings, qsizetype index,
            std::shared_ptr<Defaults> defaults, QWidget *parent = nullptr);

    // Where the voices come from (read off the main thread); none restores the synthesiser's. For tests.
    static void setVoiceSource(VoiceSource source);

    [[nodiscard]] bool voicesLoaded() const { return m_voicesLoaded; }

private:
    QWidget *basicBlock();
    QWidget *strokeBlock();
    QWidget *boxBlock();
    QWidget *shadowBlock();
    QWidget *transformBlock();
    QWidget *speechBlock();
    QWidget *captionsBlock();

    QPointer<editlab::EditLabDocument> m_document;
    InspectorBindings &m_bindings;
    qsizetype m_index;
    std::shared_ptr<Defaults> m_defaults;
    QString m_voice;
    QList<editlab::SpeechVoice> m_voices;
    bool m_voicesLoaded = false;
};

} // namespace tessary::editstudio
