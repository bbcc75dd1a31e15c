#pragma once

#include "Tessary/platform/async/TaskSlot.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace tessary {

class StoryChatLists;
class TessaryButton;

// The line a films block shows when a page of films could not be read. For the first page, in place of the rows:
// "Films could not be loaded." and "Try again", which reads the first page again; it shows itself only while that
// read failed and no film is held (an empty list after a good read is the block's own empty state). For a later
// page, under the rows held: "More films could not be loaded." and "Try again", which reads that page again.
// Main thread only.
class FilmsLoadFailure final : public QWidget {
    Q_OBJECT

public:
    enum class Page { first, later };

    FilmsLoadFailure(StoryChatLists *lists, std::function<QString(const char *)> text, QWidget *parent = nullptr,
        Page page = Page::first);

    // Whether the lists are in the state this line stands for (not while the page is read again).
    [[nodiscard]] static bool applies(const StoryChatLists *lists, Page page = Page::first);

    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] TessaryButton *retryButton() const { return m_retry; }

    void retranslate();
    // Shows or hides the line as the lists stand.
    void follow();
    // Reads the page that failed again.
    void retry();

private:
    QPointer<StoryChatLists> m_lists;
    Page m_page;
    std::function<QString(const char *)> m_text;
    QLabel *m_message;
    TessaryButton *m_retry;
    TaskSlot m_retrySlot;
};

} // namespace tessary
