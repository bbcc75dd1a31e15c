#pragma once

#include <QLayout>
#include <QWidget>

namespace tessary {

// Makes `content` the one content of `holder`, kept in `held` (a plain or guarded widget pointer): the former
// content is deleted and the new one added to the holder's layout; giving the content already held changes nothing.
// The holder takes the content. Main thread.
template <typename Held>
void replaceLayoutContent(QWidget &holder, Held &held, QWidget *content)
{
    if (held == content)
        return;
    delete held;
    held = content;
    if (content)
        holder.layout()->addWidget(content);
}

} // namespace tessary
