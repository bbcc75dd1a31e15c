#pragma once

#include <QString>

class QMessageBox;

namespace tessary {

// The small window by which a launch that cannot go on says why, for a person who started it from a menu and sees no
// terminal: the sentence and an OK button. Shown at once, without a parent; it deletes itself when closed.
[[nodiscard]] QMessageBox *showLaunchRefusal(const QString &sentence);

// Says `line` on stderr (for a terminal), shows the launch's refusal and runs the event loop until the person closes
// it or the program is told to stop (SIGTERM, SIGINT, SIGHUP; heard from before the line is said); then the launch's
// exit status: 1, or 128 + the signal that ended it. Main thread, with the application made.
[[nodiscard]] int refuseLaunch(const QString &sentence, const QString &line);

} // namespace tessary
