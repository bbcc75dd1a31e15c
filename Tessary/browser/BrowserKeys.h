#pragma once

namespace tessary {

// The built-in browser's own user-defaults keys. (The chat model's sites lists sit with the settings row that
// shows them, ui/ModelAccessRows.h; its mode with the chat's interface, model/ModelBrowsing.h.)

// The browser panel's width in pixels (a number; missing or not positive: 520).
inline constexpr char kChatBrowserWidthKey[] = "chatBrowser.width";
// The recently visited sites, newest first (a list of absolute http and https addresses).
inline constexpr char kChatBrowserRecentKey[] = "chatBrowser.recent";
// The https page that receives a search typed into the address field as its query item "q" (a text; missing or
// unusable: kDefaultSearchAddress).
inline constexpr char kChatBrowserSearchAddressKey[] = "chatBrowser.searchAddress";
inline constexpr char kDefaultSearchAddress[] = "https://duckduckgo.com/";

} // namespace tessary
