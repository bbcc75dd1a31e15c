#pragma once

#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/media/PlayerEngine.h"
#include "Tessary/ui/SheetDialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace tessary {

class StoryChatIdeaState;
class StyleCard;
class TessaryButton;

// The sheet in which the person writes a style of their own: a title, a hint, a 160 px editor on the surface
// colour and the buttons "Cancel" and "Choose style"; the latter only while the text is acceptable
// (isCustomStyleAcceptable).
class CustomStyleEditor final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 480;

    explicit CustomStyleEditor(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    [[nodiscard]] TessaryButton *chooseButton() const { return m_choose; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }

signals:
    void textChanged(const QString &text);
    void cancelled();
    void chosen();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();
    void refreshButton();

    QLabel *m_title;
    QLabel *m_hint;
    QPlainTextEdit *m_editor;
    TessaryButton *m_cancel;
    TessaryButton *m_choose;
};

// The visual-style section of the film settings: the title "Visual style", a horizontal strip with the custom card
// first and one card per style option, the chosen style's caption and a hint. It edits only the idea state's style
// setting (nothing is sent until the settings are saved). The strip centres the card of the style last read from
// the service when it is first shown and whenever that saved style changes; edits never scroll it.
class StyleChooser final : public QWidget {
    Q_OBJECT

public:
    // The label of a style option in the interface language (a key of the configuration's or the application's
    // tables).
    using Translate = std::function<QString(const QString &key)>;

    StyleChooser(StoryChatIdeaState &state, std::vector<StoryboardCreationOptionConfiguration> options,
        Translate translate, QWidget *parent = nullptr);
    ~StyleChooser() override;

    void setStyleOptions(std::vector<StoryboardCreationOptionConfiguration> options);
    [[nodiscard]] const std::vector<StoryboardCreationOptionConfiguration> &styleOptions() const { return m_options; }

    [[nodiscard]] StyleCard *customCard() const { return m_customCard; }
    // The cards of the style options, in order.
    [[nodiscard]] const QList<StyleCard *> &styleCards() const { return m_cards; }
    [[nodiscard]] QLabel *caption() const { return m_caption; }
    [[nodiscard]] QScrollArea *strip() const { return m_strip; }

    // The style becomes the option's value text (its label when the value gives none).
    void chooseStyle(const StoryboardCreationOptionConfiguration &option);
    // Opens the custom-style sheet with the current style (a preset's value included) as its text.
    void editCustomStyle();
    // The style becomes the sheet's text trimmed of white space and line breaks; the sheet closes.
    void chooseCustomStyle();
    [[nodiscard]] bool isCustomStyleShown() const { return m_sheet != nullptr; }
    [[nodiscard]] const QString &styleText() const { return m_styleText; }
    [[nodiscard]] CustomStyleEditor *customStyleEditor() const;
    // Centres the card of the first option whose value text is `style`; nothing when none is.
    void scrollToStyle(const QString &style);

    void setImagePipeline(ImagePipeline *pipeline);
    // The player engine of the cards' previews (Qt Multimedia's when empty).
    std::function<std::unique_ptr<PlayerEngine>()> makeLoopEngine;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void refresh();
    void retranslate();
    void restyle();
    void closeSheet();

    StoryChatIdeaState &m_state;
    std::vector<StoryboardCreationOptionConfiguration> m_options;
    Translate m_translate;
    QLabel *m_title;
    QScrollArea *m_strip;
    QWidget *m_row;
    StyleCard *m_customCard = nullptr;
    QList<StyleCard *> m_cards;
    QLabel *m_caption;
    QLabel *m_hint;
    QString m_styleText;
    QPointer<SheetDialog> m_sheet;
    QPointer<ImagePipeline> m_pipeline;
    QString m_scrolledTo;
    bool m_scrolledOnce = false;
};

} // namespace tessary
