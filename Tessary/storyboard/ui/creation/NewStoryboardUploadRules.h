#pragma once

#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"

#include <QString>
#include <QStringList>

#include <optional>

// The rules of the wizard's video to clone, apart from any screen: the length a clone may have, the answers that
// follow an upload and a removal, and the texts of the section.
namespace tessary {

// A video to clone may run this long, and no longer.
inline constexpr double kLongestCloneSeconds = 600;

// Whether a read length refuses the video: only a finite length above ten minutes does (an unread one never).
[[nodiscard]] bool isCloneTooLong(const std::optional<double> &seconds);
// A read length as the section keeps it: none unless finite and not negative.
[[nodiscard]] std::optional<double> usableCloneLength(double seconds);
// Whether a type the gate of chosen files gave is a video's.
[[nodiscard]] bool isVideoType(const QString &contentType);
// Why a chosen file cannot go up as the video to clone, from the type its content reads as and its length as read
// (none when unreadable): "The chosen file is not a video." for content that is no video, "The video is longer than
// 10 minutes." past ten minutes; none when it may go up (a video whose length cannot be read goes up without one).
// English texts of the section.
[[nodiscard]] std::optional<QString> cloneUploadRefusal(const QString &contentType, const std::optional<double> &seconds);

// The answers once `url` is the upload field's answer: the target length follows the video (the nearest whole
// second, halves away from zero, within the field's minimum, 10 when absent, and maximum, 3600 when absent), the
// language becomes "auto" where the field offers it, and the script model becomes the first one whose value begins
// with "gemini" unless the chosen one does.
[[nodiscard]] JSONValue::Object answersAfterUpload(JSONValue::Object answers,
    const std::vector<StoryboardCreationField> &fields, const StoryboardCreationField &uploadField, const QUrl &url,
    const std::optional<double> &seconds);
// The answers once the video is removed: the upload field back to its default, and a language still at "auto" back
// to its default (the caller then picks the person's language); the length and the model stay.
[[nodiscard]] JSONValue::Object answersAfterRemoval(JSONValue::Object answers,
    const std::vector<StoryboardCreationField> &fields, const StoryboardCreationField &uploadField,
    bool *languageReset = nullptr);

// "m:ss" of the whole seconds (the length cut toward zero).
[[nodiscard]] QString clonePillText(double seconds);
// "Max <size>, up to 10 min" with the size in the file style of `language`.
[[nodiscard]] QString cloneLimitNote(qint64 maximumBytes, const QString &language);

} // namespace tessary
