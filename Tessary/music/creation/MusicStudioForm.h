#pragma once

#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/mcp/JSONValue.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary {

class AppModel;

// The music creation card: the mode row (Simple, Advanced and Sounds as the music tool's schema offers them) with
// the host's `version` view, the section of the mode, and the host's `action` view at its foot. Every control edits
// the model's one draft; a control is shown only when the tool's schema names its property, and texts are kept
// within their limits counted in user-perceived characters. In Sounds mode without a sound tool a "Coming soon"
// card stands in for the section. The parts carry object names ("MusicStudioForm.mode.simple", ".songDescription",
// ".lyrics", ".tempo", ...).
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

    // Field pieces.
    QWidget *labeledField(const QString &title, const char *name, QWidget *content, int limit);
    QWidget *limitedEditor(const char *name, const QString &placeholder, int minimumHeight, int limit,
        QString GenerationDraft::*field);
    QWidget *oneLineField(const char *name, const QString &placeholder, int limit, QString GenerationDraft::*field);
    QWidget *percentSlider(const char *name, const QString &title, const QString &hint,
        std::optional<double> GenerationDraft::*field);
    QWidget *pill(const char *name, const QString &title, std::function<bool()> selected, std::function<void()> action);
    QLabel *rowLabel(const QString &title);

    AppModel *m_model; // outlives its views
    QPointer<QWidget> m_version;
    QPointer<QWidget> m_action;
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
    std::optional<Shape> m_shape;
    bool m_moreOptions = false;
    bool m_ensured = false;
    // Refreshes of the controls' values from the draft, run after every change.
    std::vector<std::function<void()>> m_syncs;
};

} // namespace tessary
