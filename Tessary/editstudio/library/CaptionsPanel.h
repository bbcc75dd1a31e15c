#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

// The spoken languages the captions can be made from on this computer (the recogniser understands English only), as
// code and name: "en-US" "English".
[[nodiscard]] const QList<std::pair<QString, QString>> &captionLanguages();

// The library's Captions panel: automatic captions from the film's speech in a spoken language, with the job's
// progress; import and export of .srt files; and, while the film has captions, their count, "Delete all" (one step)
// and one row per caption — its start (a click selects it and goes there) and its words, edited in place. Main thread.
class CaptionsPanel final : public QWidget {
    Q_OBJECT

public:
    explicit CaptionsPanel(editlab::EditLabDocument &document, QWidget *parent = nullptr);

private:
    void refresh();
    void rebuildRows();

    QPointer<editlab::EditLabDocument> m_document;
    QWidget *m_generate = nullptr;
    QWidget *m_export = nullptr;
    class StudioLabel *m_status = nullptr;
    QWidget *m_listHead = nullptr;
    class StudioLabel *m_count = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<qsizetype> m_shown;
};

} // namespace tessary::editstudio
