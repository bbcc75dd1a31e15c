#include "Tessary/platform/ApplicationObjects.h"

#include "Tessary/platform/async/Resumptions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <vector>

namespace tessary {

namespace {

std::vector<QPointer<QObject>> &keptObjects()
{
    static std::vector<QPointer<QObject>> objects;
    return objects;
}

// Rounds of posted work run after the objects went: a cancelled load's frame unwinds in one, and may post the
// deletion of its reply or the resumption of its caller for the next.
constexpr int kSettleRounds = 16;
constexpr int kPasses = 4;

} // namespace

void keepForApplication(QObject *object)
{
    if (object)
        keptObjects().emplace_back(object);
}

void releaseApplicationObjects()
{
    std::vector<QPointer<QObject>> &kept = keptObjects();
    // A frame that unwinds as they go may ask for a shared object again: that one goes in the next pass.
    for (int pass = 0; pass < kPasses && !kept.empty(); ++pass) {
        while (!kept.empty()) {
            const QPointer<QObject> object = kept.back();
            kept.pop_back();
            delete object.data();
        }
        if (!QCoreApplication::instance())
            return;
        for (int round = 0; round < kSettleRounds; ++round) {
            (void)finishPendingResumptions();
            // Posted outside any event loop: only a call for this one type runs them there.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents();
        }
    }
}

} // namespace tessary
