#pragma once

#include <QObject>

#include <memory>

namespace tessary {
class AppModel;
}

namespace tessary::editlab {

class EditLabDocument;

// The hand-over of a document to the Studio from anywhere else in the program: one slot for one document. A poster
// puts its document in with `post` (replacing one that was never taken) and asks the shell for the Studio; the
// Studio's entry takes it out with `take` when it comes on screen and on every `openRequested`, so a document is
// opened exactly once. Main thread only.
class EditStudioHandOff final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and returns it (the one attached before, when there is one).
    static EditStudioHandOff *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static EditStudioHandOff *of(const AppModel &model);

    explicit EditStudioHandOff(QObject *parent = nullptr);
    ~EditStudioHandOff() override;

    // Fills the slot (a document waiting there is closed and dropped) and announces it.
    void post(std::unique_ptr<EditLabDocument> document);
    // Empties the slot; none when it was empty.
    [[nodiscard]] std::unique_ptr<EditLabDocument> take();
    [[nodiscard]] bool isPending() const { return bool(m_pending); }

signals:
    void openRequested();

private:
    std::unique_ptr<EditLabDocument> m_pending;
};

} // namespace tessary::editlab
