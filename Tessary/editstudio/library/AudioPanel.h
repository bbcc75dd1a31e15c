#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

class StudioRail;

// The audio panel: a rail of three pages. "Project sounds": import sounds, choose the music bed, and a row per sound
// of the project to put at the playhead or make the music bed. "Voiceover": the record button over the document's
// recorder (a take starts at the playhead and is placed where it began), its time and level while recording, and
// its problem. "Extract audio": the selected clip's sound onto a sound lane of its own, or the sound of video files.
// Main thread.
class AudioPanel final : public QWidget {
    Q_OBJECT

public:
    explicit AudioPanel(editlab::EditLabDocument &document, QWidget *parent = nullptr);

    [[nodiscard]] const QString &rail() const { return m_rail; }
    void setRail(const QString &rail);
    // The project's sounds listed on the first page.
    [[nodiscard]] const QStringList &sounds() const { return m_sounds; }
    // The level meter's filled width, in points (0 while not recording).
    [[nodiscard]] double meterFill() const;

private:
    void rebuild();
    void refresh();
    void chooseSounds(bool music);
    void extractFromFiles();

    QPointer<editlab::EditLabDocument> m_document;
    QString m_rail = QStringLiteral("project");
    QStringList m_sounds;
    StudioRail *m_railView = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_page = nullptr;
    std::vector<std::function<void()>> m_pageRefresh;
};

} // namespace tessary::editstudio
