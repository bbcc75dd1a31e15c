#pragma once

#include "Tessary/editlab/film/FilmNarration.h"

#include <QPointer>

namespace tessary {

class FilmNarrations;

// The film narrations as the film bridge reaches them: a film's settings read from its project settings' "metadata"
// as the narration feature reads them, its state read again, and a narration action sent under a busy key. Without
// the feature (torn down) the settings are the defaults, a reload does nothing and an action is not sent.
class StudioNarrationAccess final : public editlab::FilmNarrationAccess {
public:
    explicit StudioNarrationAccess(FilmNarrations *narrations);

    [[nodiscard]] editlab::FilmNarration settings(const JSONValue::Object &metadata) const override;
    QCoro::Task<> reload(QString storyboardID) override;
    QCoro::Task<std::optional<QString>> runAction(QString storyboardID, JSONValue::Object arguments,
                                                  QString busyKey) override;

private:
    QPointer<FilmNarrations> m_narrations;
};

} // namespace tessary
