#pragma once

#include <functional>
#include <utility>

namespace tessary {

// A face of the main window that may hold work the person would lose by its going (the Studio's open project and its
// export). The shell asks it before every way out that can wait: the Go menu, Back, the account menu, closing the
// window, quitting. Where nothing can wait (the program told to stop) the face keeps what it can when it is destroyed.
class LeaveGuard {
public:
    virtual ~LeaveGuard() = default;

    // Whether going now would ask the person first. What waits to be written is written first, so a disk that
    // cannot take it shows now rather than when the face is gone.
    [[nodiscard]] virtual bool asksBeforeLeaving() = 0;
    // Runs `proceed` at once when nothing would be lost, else once the person's answer to the face's window-modal
    // question lets it go (the work saved, or given up); never when they chose to stay. A question already open
    // takes the newest way out. `proceed` runs on a later turn of the event loop than the answer, so it may take
    // the face down.
    virtual void leaveThen(std::function<void()> proceed) = 0;
    // The same for the program's end, which a face may ask about in its own words; by default as any way out.
    virtual void quitThen(std::function<void()> proceed) { leaveThen(std::move(proceed)); }
};

} // namespace tessary
