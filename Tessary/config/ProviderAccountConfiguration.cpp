#include "Tessary/config/ProviderAccountConfiguration.h"

namespace tessary {

OAuthExchangeConfiguration OAuthExchangeConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.url(u"endpoint"), r.string(u"codeField"), r.string(u"verifierField"), r.string(u"stateField"),
        r.stringArray(u"credentialKeys"), r.stringArray(u"errorKeys")};
}

JSONValue OAuthExchangeConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("endpoint"), endpoint)
        .set(QStringLiteral("codeField"), codeField)
        .set(QStringLiteral("verifierField"), verifierField)
        .set(QStringLiteral("stateField"), stateField)
        .set(QStringLiteral("credentialKeys"), credentialKeys)
        .set(QStringLiteral("errorKeys"), errorKeys);
}

NativeOAuthConfiguration NativeOAuthConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    NativeOAuthConfiguration c;
    c.authorizationURL = r.url(u"authorizationURL");
    c.callbackURL = r.url(u"callbackURL");
    c.callbackScheme = r.string(u"callbackScheme");
    c.stateParameter = r.string(u"stateParameter");
    c.statePayload = r.value(u"statePayload");
    c.maxStateBytes = r.optionalInteger(u"maxStateBytes");
    c.credentialKeys = r.stringArray(u"credentialKeys");
    c.codeKeys = r.optionalStringArray(u"codeKeys");
    c.errorKeys = r.stringArray(u"errorKeys");
    c.exchange = r.optionalRecord(u"exchange", &OAuthExchangeConfiguration::fromJSON);
    return c;
}

JSONValue NativeOAuthConfiguration::toJSON() const
{
    ObjectWriter w;
    w.set(QStringLiteral("authorizationURL"), authorizationURL)
        .set(QStringLiteral("callbackURL"), callbackURL)
        .set(QStringLiteral("callbackScheme"), callbackScheme)
        .set(QStringLiteral("stateParameter"), stateParameter)
        .set(QStringLiteral("statePayload"), statePayload)
        .setOptional(QStringLiteral("maxStateBytes"), maxStateBytes)
        .set(QStringLiteral("credentialKeys"), credentialKeys)
        .setOptional(QStringLiteral("codeKeys"), codeKeys)
        .set(QStringLiteral("errorKeys"), errorKeys);
    if (exchange)
        w.set(QStringLiteral("exchange"), exchange->toJSON());
    return w;
}

PasswordLoginConfiguration PasswordLoginConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.url(u"endpoint"), r.string(u"emailField"), r.string(u"passwordField"), r.value(u"additionalFields"),
        r.stringArray(u"credentialKeys"), r.stringArray(u"errorKeys")};
}

JSONValue PasswordLoginConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("endpoint"), endpoint)
        .set(QStringLiteral("emailField"), emailField)
        .set(QStringLiteral("passwordField"), passwordField)
        .set(QStringLiteral("additionalFields"), additionalFields)
        .set(QStringLiteral("credentialKeys"), credentialKeys)
        .set(QStringLiteral("errorKeys"), errorKeys);
}

APIKeyProvisioningConfiguration APIKeyProvisioningConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    return {r.url(u"endpoint"), r.string(u"query"), r.value(u"variables"), r.string(u"authorizationHeader"),
        r.string(u"authorizationPrefix"), r.optionalString(u"cookieName"), r.stringArray(u"rawKeyPath"),
        r.stringArray(u"errorsPath")};
}

JSONValue APIKeyProvisioningConfiguration::toJSON() const
{
    return ObjectWriter()
        .set(QStringLiteral("endpoint"), endpoint)
        .set(QStringLiteral("query"), query)
        .set(QStringLiteral("variables"), variables)
        .set(QStringLiteral("authorizationHeader"), authorizationHeader)
        .set(QStringLiteral("authorizationPrefix"), authorizationPrefix)
        .setOptional(QStringLiteral("cookieName"), cookieName)
        .set(QStringLiteral("rawKeyPath"), rawKeyPath)
        .set(QStringLiteral("errorsPath"), errorsPath);
}

ProviderAccountConfiguration ProviderAccountConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    ProviderAccountConfiguration c;
    c.title = r.string(u"title");
    c.instructions = r.string(u"instructions");
    c.signInURL = r.url(u"signInURL");
    c.keyManagementURL = r.url(u"keyManagementURL");
    c.keyHelpLabel = r.string(u"keyHelpLabel");
    c.nativeOAuth = r.optionalRecord(u"nativeOAuth", &NativeOAuthConfiguration::fromJSON);
    c.passwordLogin = r.optionalRecord(u"passwordLogin", &PasswordLoginConfiguration::fromJSON);
    c.apiKeyProvisioning = r.optionalRecord(u"apiKeyProvisioning", &APIKeyProvisioningConfiguration::fromJSON);
    return c;
}

JSONValue ProviderAccountConfiguration::toJSON() const
{
    ObjectWriter w;
    w.set(QStringLiteral("title"), title)
        .set(QStringLiteral("instructions"), instructions)
        .set(QStringLiteral("signInURL"), signInURL)
        .set(QStringLiteral("keyManagementURL"), keyManagementURL)
        .set(QStringLiteral("keyHelpLabel"), keyHelpLabel);
    if (nativeOAuth)
        w.set(QStringLiteral("nativeOAuth"), nativeOAuth->toJSON());
    if (passwordLogin)
        w.set(QStringLiteral("passwordLogin"), passwordLogin->toJSON());
    if (apiKeyProvisioning)
        w.set(QStringLiteral("apiKeyProvisioning"), apiKeyProvisioning->toJSON());
    return w;
}

} // namespace tessary
