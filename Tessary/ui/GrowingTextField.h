#pragma once

#include "Tessary/ui/SentTextField.h"

namespace tessary {

// A frameless plain text field that grows with its text from one line to `maxLines` (wrapped lines count), then
// keeps that height and scrolls. Tab moves the focus on; the background is whatever lies beneath.
class GrowingTextField : public SentTextField {
    Q_OBJECT

public:
    // `sentLimit`: the limit of the text it sends (what is pasted into it is cut at twice that, SentTextField).
    GrowingTextField(int maxLines, qsizetype sentLimit, QWidget *parent = nullptr);

    [[nodiscard]] int maxLines() const { return m_maxLines; }
    // The lines the text takes at the field's width now.
    [[nodiscard]] int lineCount() const;
    // Room left free above and below the text.
    void setVerticalPadding(int padding);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Sets the height for the lines the text takes now (after a change of the document's margin, say).
    void fitHeight();
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitHeightLater();

    int m_maxLines;
    int m_padding = 0;
    bool m_fitQueued = false;
};

} // namespace tessary
