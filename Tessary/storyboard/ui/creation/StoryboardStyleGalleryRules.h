#pragma once

#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The rules of the wizard's style strip, apart from any screen: the person's own styles and their stored form, the
// styles offered after them, the strip's identities and its paging, and the style a hand-over asks to reveal.
namespace tessary {

class Defaults;

// Where the person's own styles are kept: a JSON array, newest first, of {"name", "description"} (both strings).
inline constexpr char kCustomStylesKey[] = "storyboard.customStyles";
// Where a stored text that could not be read is kept, once, before the first write over it.
inline constexpr char kCustomStylesBackupKey[] = "storyboard.customStyles.unreadable";
// Names and descriptions are cut to this many characters (as a person counts them).
inline constexpr int kCustomStyleTextLimit = 500;

// One style of the person's own; its name is its identity in the strip.
struct CustomStyle {
    QString name;
    QString description;
    bool operator==(const CustomStyle &) const = default;
};

// What choosing the style stores and sends: the name alone without a description, else "name: description".
[[nodiscard]] QString customStyleText(const CustomStyle &style);

// The stored list; none when the text is not such an array (not JSON, an element that is not an object, a member
// missing or not a string): nothing of it is taken then. An absent key reads as "[]".
[[nodiscard]] std::optional<std::vector<CustomStyle>> decodeCustomStyles(const QString &raw);
[[nodiscard]] QString encodeCustomStyles(const std::vector<CustomStyle> &styles);

// The list with `style` first and every other entry of the same name (case aside) gone.
[[nodiscard]] std::vector<CustomStyle> withCustomStyle(std::vector<CustomStyle> styles, const CustomStyle &style);
// The list without the entries equal to `style` (name and description).
[[nodiscard]] std::vector<CustomStyle> withoutCustomStyle(std::vector<CustomStyle> styles, const CustomStyle &style);
// A style as the entry sheet makes it: both texts trimmed at their ends and cut to the limit; none for a blank name.
[[nodiscard]] std::optional<CustomStyle> enteredCustomStyle(const QString &name, const QString &description);

// The person's styles in the user defaults. A stored text that cannot be read shows no styles and is copied to the
// backup key (unless a backup is there already) before anything is written over it, so an add never loses it.
class CustomStyleStore {
public:
    explicit CustomStyleStore(Defaults *defaults)
        : m_defaults(defaults)
    {
    }

    [[nodiscard]] std::vector<CustomStyle> styles() const;
    // Whether the stored text could not be read (or was kept aside as unreadable and not replaced by a good list).
    [[nodiscard]] bool isUnreadable() const;
    // Whether an unreadable text has been kept under the backup key.
    [[nodiscard]] bool hasBackup() const;
    void add(const CustomStyle &style);
    void remove(const CustomStyle &style);

private:
    void save(const std::vector<CustomStyle> &styles);

    Defaults *m_defaults;
};

// The styles shown after the person's own: the service's when it lists more than the field's options, else those.
[[nodiscard]] std::vector<StoryboardCreationOption> galleryStyleOptions(const StoryboardCreationField &field,
    const std::vector<StoryboardCreationOption> &serverStyles);

// The identities of the strip's cards in order: "custom" for the add card, "c:" + name per own style, then each
// offered style's id.
[[nodiscard]] QStringList styleStripIdentities(const std::vector<CustomStyle> &customs,
    const std::vector<StoryboardCreationOption> &options);

// A page is three cards; `count` is the number of cards.
inline constexpr int kStylePage = 3;
[[nodiscard]] int previousStylePage(int index, int count);
[[nodiscard]] int nextStylePage(int index, int count);
[[nodiscard]] inline bool showsPreviousStyles(int index) { return index > 0; }
[[nodiscard]] inline bool showsNextStyles(int index, int count) { return index + kStylePage < count; }

// The position in the strip of the first offered style whose value is the answer; none without an answer, when no
// offered style has it (an own style's text among them), or when its id is not in the strip.
[[nodiscard]] std::optional<int> revealedStyleIndex(const JSONValue &answer,
    const std::vector<StoryboardCreationOption> &options, const QStringList &identities);

} // namespace tessary
