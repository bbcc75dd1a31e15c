#pragma once

namespace tessary {

// Turns every open window to the interface language in force: the application's layout direction follows the
// language's reading direction, and every widget gets QEvent::LanguageChange (views set their texts again in
// `retranslate()` from `changeEvent`).
void applyInterfaceLanguageToWindows();

// Runs applyInterfaceLanguageToWindows after every language switch (AppLanguageState), from now on. Once per
// process; a second call changes nothing.
void followInterfaceLanguage();

} // namespace tessary
