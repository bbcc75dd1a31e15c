# The service's site names that the stand-in answers for: sourced by certs.sh (certificate names) and in-netns.sh
# (the namespace's hosts file). One list, so the certificate and the name mapping always agree.
# shellcheck shell=bash
QASERVICE_SITE_DOMAINS=(vemaris.com vemaris.eu)
# Host names mapped to 127.0.0.1 inside the namespace (a hosts file has no wildcards).
QASERVICE_SITE_HOSTS=(vemaris.com www.vemaris.com vemaris.eu www.vemaris.eu)
# The media hosts: the content hosts and the regional storage host (Tessary/generation/data/CMakeLists.txt).
QASERVICE_SITE_HOSTS+=(media.vemaris.com bucket.vemaris.com cdn.vemaris.com storage.vemaris.com)
