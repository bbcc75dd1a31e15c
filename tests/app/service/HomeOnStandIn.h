#pragma once

// Home in the program on the stand-in: the program started with its window shown past the welcome and the
// first-film intro, on Home; and the hand-offs Home gives the general chat.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/create/home/HomeView.h"
#include "tests/app/service/ProgramOnStandIn.h"

#include <QTest>

#include <optional>

namespace tessary::test {

// Starts the program and returns the Home it opens on (none when the window did not show or opened elsewhere).
[[nodiscard]] inline HomeView *startOnHome(Program &program)
{
    program.start();
    if (!QTest::qWaitForWindowExposed(&program.window()))
        return nullptr;
    program.model()->setRequiresWelcome(false);
    program.model()->setShowsFirstFilmIntro(false);
    return qobject_cast<HomeView *>(program.window().root().detail());
}

// The last hand-off the general chat was given: the chat screen takes each one as soon as it opens, so it is read
// when it arrives.
class ChatHandoffWatch {
public:
    explicit ChatHandoffWatch(AppModel &model) : m_chat(GeneralChat::GeneralChatController::of(model))
    {
        if (!m_chat)
            return;
        QObject::connect(m_chat, &GeneralChat::GeneralChatController::handoffChanged, m_chat, [this] {
            if (m_chat->handoff())
                m_last = m_chat->handoff();
        });
    }
    [[nodiscard]] bool watching() const { return m_chat != nullptr; }
    [[nodiscard]] const std::optional<GeneralChat::ChatHandoff> &last() const { return m_last; }

private:
    GeneralChat::GeneralChatController *m_chat;
    std::optional<GeneralChat::ChatHandoff> m_last;
};

} // namespace tessary::test
