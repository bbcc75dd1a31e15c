#pragma once

#include "Tessary/platform/async/TaskSlot.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace tessary {

class StoryChatLists;
class TessaryButton;

// The line a films block shows in place of its rows when the first page of films could not be read: "Films could
// not be loaded." and "Try again", which reads the first page again. It shows itself only while that read failed
// and no film is held; an empty list after a good read is the block's own empty state. Main thread only.
class FilmsLoadFailure final : public QWidget {
    Q_OBJECT

public:
    FilmsLoadFailure(StoryChatLists *lists, std::function<QString(const char *)> text, QWidget *parent = nullptr);

    // Whether the lists are in the state this line stands for (not while the first page is read again).
    [[nodiscard]] static bool applies(const StoryChatLists *lists);

    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] TessaryButton *retryButton() const { return m_retry; }

    void retranslate();
    // Shows or hides the line as the lists stand.
    void follow();
    // Reads the first page of films again.
    void retry();

private:
    QPointer<StoryChatLists> m_lists;
    std::function<QString(const char *)> m_text;
    QLabel *m_message;
    TessaryButton *m_retry;
    TaskSlot m_retrySlot;
};

} // namespace tessary
