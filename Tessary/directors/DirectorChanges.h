#pragma once

#include "Tessary/directors/DirectorBrief.h"

#include <QObject>
#include <QPointer>

namespace tessary {

class AppModel;

// The director change counter of the signed-in program: the passport editor adds 1 after every save whose answer
// carried a readable director, and the views that show directors watch it and reload. A feature object. Main
// thread only.
class DirectorChanges final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once.
    static DirectorChanges *attach(AppModel &model);
    [[nodiscard]] static DirectorChanges *of(const AppModel &model);

    [[nodiscard]] qint64 agentRevision() const { return m_agentRevision; }
    void noteDirectorSaved();

    // A brief some screen asks the main window to open in the film workspace; the window takes it and clears it.
    [[nodiscard]] const std::optional<StoryChatBrief> &briefRequest() const { return m_briefRequest; }
    void setBriefRequest(std::optional<StoryChatBrief> brief);

signals:
    void agentRevisionChanged();
    void briefRequestChanged();

private:
    explicit DirectorChanges(AppModel &model);

    QPointer<AppModel> m_model;
    qint64 m_agentRevision = 0;
    std::optional<StoryChatBrief> m_briefRequest;
};

} // namespace tessary
