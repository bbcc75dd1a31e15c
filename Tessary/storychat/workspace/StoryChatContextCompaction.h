#pragma once

#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace tessary {

class StoryChatWorkspaceState;

// The free compaction of the director's context on the open film's thread: `compact_context` through the screen's
// SceneFreeAction (no price, no question), its receipt removed once done, the note of what it folded shown for six
// seconds, and the context size forgotten until the thread is read again. A child of the state; main thread only.
class StoryChatContextCompaction final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kNoteTime{6};
    static inline const QString kAction = QStringLiteral("compact_context");
    static inline const QString kKey = QStringLiteral("thread");

    static StoryChatContextCompaction *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatContextCompaction *of(const StoryChatWorkspaceState &state);

    // The note of the last compaction while it shows.
    [[nodiscard]] const std::optional<QString> &note() const { return m_note; }
    // Nothing without an account or an open film; a failure stays in the action's error.
    QCoro::Task<> compactContext();

    // How the action's tools are called under an account (the model's workspace tools unless set).
    std::function<WorkspaceToolCaller(const QString &scope)> toolCaller;

signals:
    void noteChanged();

private:
    explicit StoryChatContextCompaction(StoryChatWorkspaceState &state);

    void setNote(std::optional<QString> note);
    // Removes the note after six seconds, unless a later one replaced it.
    void clearNoteLater();

    QPointer<StoryChatWorkspaceState> m_state;
    std::optional<QString> m_note;
    quint64 m_noteSerial = 0;
};

} // namespace tessary
