#pragma once

#include <QString>
#include <QUrl>

namespace tessary {

// A library item's link: the text it is written as (json::urlText, QUrl's fully encoded form) and its QUrl, made
// only when asked. A large library holds tens of thousands of links and shows a few dozen at a time, so a link read
// from a stored document keeps its checked text alone, often in a block shared with other texts of the same read,
// and makes its QUrl again on each use; a link made from a QUrl keeps that QUrl as well.
//
// It behaves as its QUrl does: links are equal when their URLs are (for the same text, without making either), it
// converts to its QUrl wherever one is taken (hashed, ordered, passed on), and a link read from `text` is the
// URL that QUrl(text, QUrl::StrictMode) reads.
class AssetLink {
public:
    // An empty link, as QUrl() is.
    AssetLink() = default;
    AssetLink(const QUrl &url); // NOLINT(google-explicit-constructor): a link is assigned from a QUrl

    // The link of `text`, which must be urlText() of a URL that QUrl's strict mode reads as valid from it: the
    // readers of stored links give it what they checked, or the link is not the URL the text names.
    [[nodiscard]] static AssetLink fromCheckedText(QString text);
    // The link of `url`, read with QUrl's strict mode from `text`: the text alone is kept when it is already the
    // URL's own.
    [[nodiscard]] static AssetLink fromStrictRead(const QUrl &url, const QString &text);

    // The text the link is written as: json::urlText(url()).
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] QUrl url() const;
    operator QUrl() const { return url(); } // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] bool isValid() const;
    [[nodiscard]] bool isLocalFile() const;
    [[nodiscard]] QString scheme() const;
    [[nodiscard]] QString host(QUrl::ComponentFormattingOptions options = QUrl::FullyDecoded) const;
    [[nodiscard]] QString path(QUrl::ComponentFormattingOptions options = QUrl::FullyDecoded) const;
    [[nodiscard]] QString fileName(QUrl::ComponentFormattingOptions options = QUrl::FullyDecoded) const;
    [[nodiscard]] QString toLocalFile() const;
    [[nodiscard]] QString toString(QUrl::FormattingOptions options = QUrl::FormattingOptions(QUrl::PrettyDecoded)) const;
    [[nodiscard]] QUrl adjusted(QUrl::FormattingOptions options) const;

    friend bool operator==(const AssetLink &left, const AssetLink &right);
    friend bool operator==(const AssetLink &left, const QUrl &right) { return left.url() == right; }

private:
    // Whether m_url is the link's URL; otherwise the text alone is kept and names a valid URL.
    [[nodiscard]] bool holdsURL() const { return m_text.isEmpty() || !m_url.isEmpty(); }

    QString m_text;
    QUrl m_url;
};

} // namespace tessary
