#pragma once

#include <QString>

namespace tessary {

// The form in which a text that may come from a server (a thread, card or agent id, a derived scope) enters a
// defaults key: the text itself when it holds only ASCII letters, digits, ".", "_" and "-" (and is not empty), else
// the 64 lower-case hex digits of its UTF-8 SHA-256. Keys stay readable for ordinary ids, and a "/" or "\\" (group
// separators to QSettings) or any odd character can never reshape the key or make two keys meet.
[[nodiscard]] QString defaultsKeyPart(const QString &text);

} // namespace tessary
