#pragma once

#include "Tessary/chat/ui/ChatGenerationFrame.h"

#include <functional>

namespace tessary {

class AppModel;

// The chat's generation frames as the program runs them: Download copies the media into the downloads folder under a
// free name (the library's naming), Copy link takes the media's page on the site in use and tells the site once per
// copy, Show in Folder asks the desktop's file manager, Animate opens a clip draft of the picture on the Create
// screen (nothing is paid there); the media's context menu holds the library's file actions and the media drags out
// as a file. Opening the media and running the proposal again are the chat's own.
[[nodiscard]] GeneralChat::ChatGenerationFrameServices generationFrameServices(AppModel &model,
    std::function<void(const GeneratedAsset &asset)> open = {}, std::function<void()> retry = {});

} // namespace tessary
