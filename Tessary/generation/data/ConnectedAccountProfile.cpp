/*
 * Reads and writes the account record of a provider and derives from it what a screen shows.
 * initials builds on displayName, so both follow one order of preference and the badge's letters
 * match the name beside it.
 */
#include "Tessary/generation/data/ConnectedAccountProfile.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"


namespace tessary {

// Only the provider's id and name are required; an account that shares neither name nor address
// still reads.
ConnectedAccountProfile ConnectedAccountProfile::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "ConnectedAccountProfile");
    ConnectedAccountProfile profile;
    profile.providerID = reader.uuid("providerID");
    profile.providerName = reader.string("providerName");
    profile.accountID = reader.optionalString("accountID");
    profile.email = reader.optionalString("email");
    profile.name = reader.optionalString("name");
    profile.avatarURL = reader.optionalURL("avatarURL");
    return profile;
}

QString ConnectedAccountProfile::displayName() const
{
    // The order of this list is the order of preference. A name of only spaces counts as missing,
    // so the e-mail address is tried next.
    for (const auto *text : {&name, &email}) {
        if (!*text)
            continue;
        const QString trimmed = (*text)->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return providerName;
}

QString ConnectedAccountProfile::initials() const
{
    // "north pier studio" gives "NP". Empty parts are skipped, so a double space yields no empty
    // word, and taking whole graphemes keeps a letter and its combining accent together.
    const QStringList words = displayName().split(u' ', Qt::SkipEmptyParts);
    QString letters;
    for (qsizetype index = 0; index < words.size() && index < 2; ++index)
        letters += graphemePrefix(words[index], 1);
    if (!letters.isEmpty())
        return letters.toUpper();
    return graphemePrefix(providerName, 1);
}

JSONValue ConnectedAccountProfile::toJSON() const
{
    JSONValue::Object object{
        {QStringLiteral("providerID"), uuidText(providerID)},
        {QStringLiteral("providerName"), providerName},
    };
    json::put(object, "accountID", accountID);
    json::put(object, "email", email);
    json::put(object, "name", name);
    json::put(object, "avatarURL", avatarURL);
    return JSONValue(std::move(object));
}

} // namespace tessary
