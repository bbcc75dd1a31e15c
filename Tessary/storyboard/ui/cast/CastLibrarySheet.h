#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/ui/cast/CastLibraryState.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class CastPortrait;
class ImagePipeline;

// The sheet that takes a character of another of the person's films into the open project: "Characters from your
// films" with Close, a spinner while the library is read, the message of a failed read or import, and one row per
// character (its round picture, name and film, and "Use · free", or "Resume checking" for an import still under
// way). It reads the library when first shown and closes itself after a completed import (dismissRequested).
class CastLibrarySheet final : public QWidget {
    Q_OBJECT

public:
    // Over the model's services.
    CastLibrarySheet(AppModel &model, const QString &projectID, QWidget *parent = nullptr);
    // Over the given services (tests).
    CastLibrarySheet(const QString &projectID, CastLibraryServices services, QWidget *parent = nullptr);

    [[nodiscard]] CastLibraryState &state() const { return *m_state; }
    // Where the pictures are loaded from; none: the program's pipeline.
    void setPipeline(ImagePipeline *pipeline);

    // The parts, for tests and the gallery.
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    [[nodiscard]] QWidget *spinner() const { return m_spinner; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] qsizetype rowCount() const { return qsizetype(m_rows.size()); }
    [[nodiscard]] QPushButton *importButton(qsizetype row) const;
    [[nodiscard]] QLabel *nameLabel(qsizetype row) const;
    [[nodiscard]] QLabel *filmLabel(qsizetype row) const;
    [[nodiscard]] CastPortrait *picture(qsizetype row) const;

    static constexpr QSize kSize{620, 540};

Q_SIGNALS:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Row {
        QWidget *card = nullptr;
        CastPortrait *picture = nullptr;
        QLabel *name = nullptr;
        QLabel *film = nullptr;
        QPushButton *import = nullptr;
    };

    void build();
    void rebuildRows();
    void sync();
    void retranslate();

    CastLibraryState *m_state;
    bool m_loadStarted = false;
    ImagePipeline *m_pipeline = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_close = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    std::vector<Row> m_rows;
    qsizetype m_shownCharacters = -1;
};

} // namespace tessary
