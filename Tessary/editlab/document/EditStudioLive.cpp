/*
 * Stores the live state of gestures and signals changes to it; advance and nudge signal on every
 * call, setState only when the new state differs.
 */
#include "Tessary/editlab/document/EditStudioLive.h"

namespace tessary::editlab {

void EditStudioCanvasLive::advance()
{
    ++m_tick;
    emit tickChanged(m_tick);
}

void EditStudioTrimLive::setState(const std::optional<State> &state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void EditStudioTrimLive::setEdgeFrame(const QImage &frame)
{
    // The last picture stays stored after a trim ends.
    if (!m_state)
        return;
    m_edgeFrame = frame;
    emit edgeFrameChanged();
}

void EditStudioTrimLive::nudge(double points)
{
    m_scrollNudge = ScrollNudge{QUuid::createUuid(), points};
    emit scrollNudged();
}

} // namespace tessary::editlab
