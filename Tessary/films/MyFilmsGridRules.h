#pragma once

#include "Tessary/storychat/StoryChatValues.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class StoryChatLists;

// The rules of the films grid on the Create screen's films page, apart from its view.
namespace myfilmsgrid {

// The least width of a card; the grid shares the rest of a row out between its cards.
inline constexpr int kMinimumCardWidth = 210;

// The films newest first: by their last change (`updated_at`, an ISO 8601 time), a film without a readable time after
// those with one; films of one time, and those without, keep the list's order.
[[nodiscard]] std::vector<StoryChatConversation> newestFirst(const std::vector<StoryChatConversation> &films);

// The picture a card shows: the film's cover, else its project's thumbnail; none when it has neither.
[[nodiscard]] std::optional<QUrl> posterURL(const StoryChatConversation &film);

// The card's line under the title: the length and the format ("0:30 · 9:16"), each only when the list says it; the
// number of scenes when it says neither ("1 scene", "3 scenes"). `text` looks an English key up.
[[nodiscard]] QString detailsLine(const StoryChatConversation &film, const std::function<QString(const QString &)> &text);

// Where a film stands: ready once every scene has its clip (at least one scene), else in production, with the share
// of scenes shot (0 to 1) while it is.
struct FilmState {
    bool ready = false;
    double progress = 0;
    // "Ready", or "In production · 2 of 3 scenes shot" (looked up through `text`).
    QString label;
    bool operator==(const FilmState &) const = default;
};
[[nodiscard]] FilmState filmState(const StoryboardProject &project, const std::function<QString(const QString &)> &text);

// What the grid shows in place of its cards, or `cards`.
enum class GridFace { loading, failed, empty, cards };
[[nodiscard]] GridFace gridFace(const StoryChatLists *lists);

// Whether another page should be read now: the service has one, none is being read, the last read of one did not
// fail (then only the person's Try again reads it), and the end of the cards is within `reach` pixels of the bottom of the view (`cardsBottom` and `viewBottom` in one coordinate system).
[[nodiscard]] bool wantsNextPage(const StoryChatLists *lists, int cardsBottom, int viewBottom, int reach);

} // namespace myfilmsgrid

} // namespace tessary
