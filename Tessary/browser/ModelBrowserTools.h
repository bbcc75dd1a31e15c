#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessary {

class BrowserTab;

// The six tools of the built-in browser offered to the chat model, by name.
inline constexpr char kBrowserOpenTool[] = "local_browser_open";
inline constexpr char kBrowserReadTool[] = "local_browser_read";
inline constexpr char kBrowserScreenshotTool[] = "local_browser_screenshot";
inline constexpr char kBrowserReadCurrentTool[] = "local_browser_read_current";
inline constexpr char kBrowserScreenshotCurrentTool[] = "local_browser_screenshot_current";
inline constexpr char kBrowserTabsTool[] = "local_browser_tabs";

// The most of a page's text the model is given (user-perceived characters), and the largest picture (JPEG bytes).
inline constexpr qsizetype kMostPageTextCharacters = 40000;
inline constexpr qint64 kMostPagePictureBytes = 1000000;

// What the model is told of the pages it may not read.
inline constexpr char kModelPrivatePageRefusal[] = "The model may not read pages on this computer or its local network.";
inline constexpr char kModelUncheckedPageRefusal[] = "The model may not read this page: its address could not be checked.";

// The script that reads a page: its title, a line break, its address, an empty line, then the body's visible text.
inline constexpr char kPageTextScript[] =
    "(document.title || '') + '\\n' + location.href + '\\n\\n' + (document.body ? document.body.innerText : '')";

// The definitions of the six tools, in the order open, read, screenshot, read current, screenshot current, tabs.
[[nodiscard]] std::vector<JSONValue> modelBrowserToolDefinitions();
// Whether `name` is one of the six.
[[nodiscard]] bool isModelBrowserTool(const QString &name);
// The text of an argument: a string as it is, a number in plain form, a Boolean as "true"/"false"; none for a
// missing argument and for any other kind.
[[nodiscard]] std::optional<QString> browserToolArgumentText(const JSONValue::Object &arguments, const QString &key);
// A tab's short id: the first 8 characters of its UUID, lower case.
[[nodiscard]] QString shortTabID(const QUuid &id);
// "- <short id> (<model's tab|person's tab>[, selected]): <host — title | empty (New tab)>".
[[nodiscard]] QString tabListLine(const BrowserTab &tab, bool selected);
// "No tabs are open." or "Open tabs:" and one line per tab.
[[nodiscard]] QString tabListText(const std::vector<BrowserTab *> &tabs, const std::optional<QUuid> &selectedID);

} // namespace tessary
