#pragma once

#include "Tessary/editlab/jobs/EditLabMediaJobs.h"

namespace tessary::editlab {

// The media jobs of this computer: a clip reversed by the media layer (one-second chunks walked backwards, H.264 and
// AAC into an MP4) on a worker thread, its work files in the temporary folder.
class StandardMediaJobs final : public EditLabMediaJobs {
public:
    // `tempFolder`: where the decoded sound waits while it is read back; empty for the system's.
    explicit StandardMediaJobs(QString tempFolder = {});

    // Cancellation is checked between chunks; `progress` is called on the worker thread.
    QCoro::Task<> reverse(QString source, QString target, std::function<void(double)> progress,
                          CancellationToken cancel) override;

private:
    QString m_tempFolder;
};

} // namespace tessary::editlab
