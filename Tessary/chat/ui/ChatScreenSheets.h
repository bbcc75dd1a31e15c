#pragma once

class QWidget;

namespace tessary {

class AppModel;

namespace GeneralChat {

class GeneralChatController;

// The rename sheet's form for the chat the controller is renaming: "Rename the chat", the title field (its text is
// the controller's newTitle), "Cancel" and "Save" (the default button, disabled while the title is blank).
[[nodiscard]] QWidget *makeRenameChatForm(GeneralChatController &controller, AppModel *model);

// The question before a chat generation is made again, for the controller's priced run: "Create again for … cr?",
// "The server confirms the price again before anything is charged.", "Create" and "Cancel" (the default). A price
// that cannot be shown reads "Price unknown" and "Create" stays disabled.
[[nodiscard]] // "Send this message?" over the chat while a priced send waits for the person: "Nothing is spent until you confirm."
// (or that the price is unknown), Cancel (the default) and the send button with its price.
[[nodiscard]] QWidget *makeSendQuestion(GeneralChatController &controller, AppModel *model);
QWidget *makeRepeatQuestion(GeneralChatController &controller, AppModel *model);
// The question before a proposal's card runs it: "Create for %1 cr?" with the price the card (or a dearer quote)
// names; Create runs it at that price, Cancel or Escape sends nothing.
QWidget *makeProposalQuestion(GeneralChatController &controller, AppModel *model);

} // namespace GeneralChat
} // namespace tessary
