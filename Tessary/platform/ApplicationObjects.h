#pragma once

class QObject;

namespace tessary {

// The program's shared objects that live as long as the application (the media caches and their network access):
// each is made a child of the application and handed here when it is made.
//
// `releaseApplicationObjects` destroys those still alive, newest first, while the application, its event dispatcher
// and Qt's TLS backend still work, then runs what their going leaves: the resumptions of the loads they cancelled,
// the deferred deletions they and their replies posted. Left to the application's own destructor, a network access
// manager goes after all of that: its connection thread then ends by setting TLS up anew, which can outlast the
// manager's wait, and whatever it or its loads hand to the event loop is never freed.
//
// Call it once the last window and program are gone (the end of main). A shared object asked for again afterwards
// is simply made anew. Main thread only.
void keepForApplication(QObject *object);
void releaseApplicationObjects();

} // namespace tessary
