#pragma once

// Wire values that describe the platform. They live here and nowhere else.
namespace tessary::platform {

// The platform named in the configuration request's User-Agent and X-Tessary-Platform header.
inline constexpr char kPlatformName[] = "Linux";
// The `app` value of analytics events.
inline constexpr char kAnalyticsApp[] = "linux";
// The client name sent with OAuth dynamic client registration.
inline constexpr char kOAuthClientName[] = "Vemaris for Linux";
// The `client` value of the account sign-up request.
inline constexpr char kSignUpClient[] = "linux_app";

} // namespace tessary::platform
