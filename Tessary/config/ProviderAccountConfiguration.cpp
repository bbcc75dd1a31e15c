/*
 * Converts the account sign-in records to and from JSON. Each record has one table of keys and
 * members, which its fromJSON hands to recordfields::read and its toJSON to recordfields::write,
 * so the two directions cannot drift apart. Nested records are reached through their own fromJSON
 * and toJSON, starting from the provider account. Addresses, header names and callback schemes are
 * not judged here but in ManagedProviderConfiguration::refusal.
 */
#include "Tessary/config/ProviderAccountConfiguration.h"

#include "Tessary/config/RecordFields.h"

namespace tessary {

using recordfields::field;

// No member here is optional, so an exchange record lacking one of the six keys fails to decode,
// and with it the sign-in record around it.
constexpr std::tuple kOAuthExchangeFields{
    field(u"endpoint", &OAuthExchangeConfiguration::endpoint),
    field(u"codeField", &OAuthExchangeConfiguration::codeField),
    field(u"verifierField", &OAuthExchangeConfiguration::verifierField),
    field(u"stateField", &OAuthExchangeConfiguration::stateField),
    field(u"credentialKeys", &OAuthExchangeConfiguration::credentialKeys),
    field(u"errorKeys", &OAuthExchangeConfiguration::errorKeys)};

OAuthExchangeConfiguration OAuthExchangeConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<OAuthExchangeConfiguration>(json, path, kOAuthExchangeFields);
}

JSONValue OAuthExchangeConfiguration::toJSON() const
{
    return recordfields::write(*this, kOAuthExchangeFields);
}

// maxStateBytes, codeKeys and exchange may be absent. An absent maxStateBytes is not replaced by
// kDefaultMaxStateBytes while reading, so writing the record back does not add the key; whoever
// uses the limit has to apply the default.
constexpr std::tuple kNativeOAuthFields{
    field(u"authorizationURL", &NativeOAuthConfiguration::authorizationURL),
    field(u"callbackURL", &NativeOAuthConfiguration::callbackURL),
    field(u"callbackScheme", &NativeOAuthConfiguration::callbackScheme),
    field(u"stateParameter", &NativeOAuthConfiguration::stateParameter),
    field(u"statePayload", &NativeOAuthConfiguration::statePayload),
    field(u"maxStateBytes", &NativeOAuthConfiguration::maxStateBytes),
    field(u"credentialKeys", &NativeOAuthConfiguration::credentialKeys),
    field(u"codeKeys", &NativeOAuthConfiguration::codeKeys),
    field(u"errorKeys", &NativeOAuthConfiguration::errorKeys),
    field(u"exchange", &NativeOAuthConfiguration::exchange)};

NativeOAuthConfiguration NativeOAuthConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<NativeOAuthConfiguration>(json, path, kNativeOAuthFields);
}

JSONValue NativeOAuthConfiguration::toJSON() const
{
    return recordfields::write(*this, kNativeOAuthFields);
}

// additionalFields is kept as raw JSON, so its kind is not checked while decoding: null or a plain
// number is accepted as readily as an object.
constexpr std::tuple kPasswordLoginFields{
    field(u"endpoint", &PasswordLoginConfiguration::endpoint),
    field(u"emailField", &PasswordLoginConfiguration::emailField),
    field(u"passwordField", &PasswordLoginConfiguration::passwordField),
    field(u"additionalFields", &PasswordLoginConfiguration::additionalFields),
    field(u"credentialKeys", &PasswordLoginConfiguration::credentialKeys),
    field(u"errorKeys", &PasswordLoginConfiguration::errorKeys)};

PasswordLoginConfiguration PasswordLoginConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<PasswordLoginConfiguration>(json, path, kPasswordLoginFields);
}

JSONValue PasswordLoginConfiguration::toJSON() const
{
    return recordfields::write(*this, kPasswordLoginFields);
}

// Only cookieName is optional. `variables` is raw JSON and keeps whatever value it was given,
// including null.
constexpr std::tuple kAPIKeyProvisioningFields{
    field(u"endpoint", &APIKeyProvisioningConfiguration::endpoint),
    field(u"query", &APIKeyProvisioningConfiguration::query),
    field(u"variables", &APIKeyProvisioningConfiguration::variables),
    field(u"authorizationHeader", &APIKeyProvisioningConfiguration::authorizationHeader),
    field(u"authorizationPrefix", &APIKeyProvisioningConfiguration::authorizationPrefix),
    field(u"cookieName", &APIKeyProvisioningConfiguration::cookieName),
    field(u"rawKeyPath", &APIKeyProvisioningConfiguration::rawKeyPath),
    field(u"errorsPath", &APIKeyProvisioningConfiguration::errorsPath)};

APIKeyProvisioningConfiguration APIKeyProvisioningConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<APIKeyProvisioningConfiguration>(json, path, kAPIKeyProvisioningFields);
}

JSONValue APIKeyProvisioningConfiguration::toJSON() const
{
    return recordfields::write(*this, kAPIKeyProvisioningFields);
}

// The three sign-in records are independent optionals: an account decodes with none of them or
// with several. The plain members come first, so a missing title is reported before a fault inside
// nativeOAuth.
constexpr std::tuple kProviderAccountFields{
    field(u"title", &ProviderAccountConfiguration::title),
    field(u"instructions", &ProviderAccountConfiguration::instructions),
    field(u"signInURL", &ProviderAccountConfiguration::signInURL),
    field(u"keyManagementURL", &ProviderAccountConfiguration::keyManagementURL),
    field(u"keyHelpLabel", &ProviderAccountConfiguration::keyHelpLabel),
    field(u"nativeOAuth", &ProviderAccountConfiguration::nativeOAuth),
    field(u"passwordLogin", &ProviderAccountConfiguration::passwordLogin),
    field(u"apiKeyProvisioning", &ProviderAccountConfiguration::apiKeyProvisioning)};

// The path is passed down into the nested records, so a fault deep inside, for instance in the
// exchange's endpoint, can be reported where it lies.
ProviderAccountConfiguration ProviderAccountConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<ProviderAccountConfiguration>(json, path, kProviderAccountFields);
}

JSONValue ProviderAccountConfiguration::toJSON() const
{
    return recordfields::write(*this, kProviderAccountFields);
}

} // namespace tessary
