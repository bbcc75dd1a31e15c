#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/ui/SentTextField.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary {

class AppModel;
class SheetDialog;

// The music creation card: the mode row (Simple, Advanced and Sounds as the music tool's schema offers them) with
// the host's `version` view, the section of the mode, and the host's `action` view at its foot. Every control edits
// the model's one draft; a control is shown only when the tool's schema names its property, and texts are kept
// within their limits counted in user-perceived characters. In Sounds mode without a sound tool a "Coming soon"
// card stands in for the section. Outside Sounds mode, when the tool takes inspirations or a voice, a row under the
// modes holds the Inspo menu (My work, a picture or video from disk, a sound from disk) and a chip per inspiration,
// with the long-film note and the last refusal under it. The parts carry object names ("MusicStudioForm.mode.simple",
// ".songDescription", ".lyrics", ".tempo", ".inspoMenu", ".inspoChips", ".inspoNotice", ...).
class MusicStudioForm final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 430;

    MusicStudioForm(AppModel &model, QWidget *version = nullptr, QWidget *action = nullptr, QWidget *parent = nullptr);

    [[nodiscard]] JSONValue::Object musicProperties() const;
    [[nodiscard]] std::optional<JSONValue::Object> soundProperties() const;
    [[nodiscard]] std::vector<MusicMode> availableModes() const;
    [[nodiscard]] bool takesVoice() const;

    void selectMode(MusicMode mode);
    // Simple when the draft's mode is not offered; run when the mode row first comes on screen.
    void ensureAvailableMode();
    [[nodiscard]] bool moreOptions() const { return m_moreOptions; }
    void setMoreOptions(bool unfolded);
    // Adds a style suggestion to the styles (nothing when the styles would pass their limit).
    void addStyle(const QString &suggestion);
    // The BPM field's text as typed and left: the tempo it gives, or, when refused, the stored one shown again.
    void setTempoText(const QString &text);

    void retranslate();

    // The card's height at its width, wrapped rows (the style suggestions) included: no host cuts it short.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // --- Inspirations
    // Checks a file from disk and, when it passes, adds it to the draft, where it uploads. Its kind comes from its
    // name's extension (a sound when asked for as audio); a video's or sound's length is read on a worker first.
    // A refusal (full kind, wrong length, a file that is no picture, video or sound or whose length cannot be read)
    // becomes the notice; an addition clears it.
    QCoro::Task<> importFile(QString path, bool audio);
    // Adds one of the person's pictures or videos by its https address (nothing without one); a full kind becomes
    // the notice, an addition clears it.
    void addFromLibrary(const GeneratedAsset &asset);
    void removeInspo(const MusicInspo &inspo);
    // Opens the file panel for a sound (audio) or for a picture or video (the others); one panel at a time. The
    // chosen file goes through importFile.
    void chooseFile(MusicInspo::Kind kind);
    // Opens (or closes) the My work picker as a sheet over the form's window.
    void setPickingFromLibrary(bool picking);
    [[nodiscard]] bool pickingFromLibrary() const { return m_pickingFromLibrary; }
    [[nodiscard]] const std::optional<MusicInspo::Kind> &importing() const { return m_importing; }
    // The last refusal, in the interface language; none after an addition.
    [[nodiscard]] std::optional<QString> inspoNotice() const;

    // Seam: the length in seconds of a video or sound file, none when it cannot be read (measured on a worker
    // thread with the media library unless replaced).
    std::function<QCoro::Task<std::optional<double>>(QString path, MusicInspo::Kind kind)> measureDuration;

Q_SIGNALS:
    // "Write lyrics" was pressed: the host opens the lyrics writer.
    void lyricsRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What decides which controls exist; the controls are made again only when it changes.
    struct Shape {
        MusicMode mode = MusicMode::simple;
        std::vector<MusicMode> modes;
        QStringList musicKeys;
        std::optional<QStringList> soundKeys;
        bool inspoPresent = false;
        // A voice or lyrics the draft holds that the engine has no place for (they show so that they can go).
        bool voiceStranded = false;
        bool lyricsStranded = false;
        bool inspoRow = false;
        bool moreOptions = false;
        bool servesLyrics = false;
        QString language;
        bool operator==(const Shape &) const = default;
    };

    [[nodiscard]] Shape currentShape() const;
    void follow();
    void rebuild();
    void sync();
    void change(const std::function<void(GenerationDraft &)> &edit);
    [[nodiscard]] QString text(const char *key) const;

    QWidget *modeRow();
    QWidget *simpleSection();
    QWidget *advancedSection();
    QWidget *moreOptionsContent(const JSONValue::Object &properties);
    QWidget *soundSection(const JSONValue::Object &properties);
    QWidget *comingSoonCard();
    QWidget *inspoBlock();
    QWidget *inspoMenu(QWidget *parent);
    void setInspoNotice(std::optional<QString> key);
    // The notice of an inspiration of a kind the music tool has no place for; none when it takes the kind.
    [[nodiscard]] std::optional<QString> untakenInspoNotice(MusicInspo::Kind kind) const;

    // Field pieces.
    QWidget *labeledField(const QString &title, const char *name, QWidget *content, int limit);
    QWidget *limitedEditor(const char *name, const QString &placeholder, int minimumHeight, int limit,
        QString GenerationDraft::*field);
    QWidget *oneLineField(const char *name, const QString &accessibleName, const QString &placeholder, int limit,
        QString GenerationDraft::*field);
    QWidget *percentSlider(const char *name, const QString &title, const QString &hint,
        std::optional<double> GenerationDraft::*field);
    QWidget *pill(const char *name, const QString &title, std::function<bool()> selected, std::function<void()> action);
    QLabel *rowLabel(const QString &title);
    // The words under a field of what was cut of a text that came in at once ("Only the first 500 of 600 characters
    // were pasted."), shown while the cut is known.
    QLabel *pasteCutNote(const char *name, QWidget *parent);
    void notePasteCut(const char *name, const std::optional<PasteCut> &cut, bool cutNow);

    AppModel *m_model; // outlives its views
    QPointer<QWidget> m_version;
    QPointer<QWidget> m_action;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    std::optional<Shape> m_shape;
    bool m_moreOptions = false;
    bool m_ensured = false;
    // View state of the inspirations: the kind the open file panel was opened for, whether the picker shows, and
    // the last refusal (its English text).
    std::optional<MusicInspo::Kind> m_importing;
    bool m_pickingFromLibrary = false;
    std::optional<QString> m_inspoNotice;
    QPointer<SheetDialog> m_pickerSheet;
    // Refreshes of the controls' values from the draft, run after every change.
    std::vector<std::function<void()>> m_syncs;
    // The last cut of a text that came in at once into a field, by the field's name, until it is within its limit.
    std::map<QString, PasteCut> m_pasteCuts;
};

} // namespace tessary
