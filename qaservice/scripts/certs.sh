#!/usr/bin/env bash
# Makes the test CA and the stand-in's server certificate in DIR (once): ca.pem, server.pem, server-key.pem.
# Does nothing when they exist for the same names and stay valid for at least a week more.
#   certs.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=sites.sh
source "$here/sites.sh"

dir=${1:?usage: certs.sh DIR}
mkdir -p "$dir"

names="DNS:localhost,IP:127.0.0.1,IP:::1"
for domain in "${QASERVICE_SITE_DOMAINS[@]}"; do
  names+=",DNS:$domain,DNS:*.$domain"
done

if [ -f "$dir/ca.pem" ] && [ -f "$dir/server.pem" ] && [ -f "$dir/server-key.pem" ] &&
  [ "$(cat "$dir/names" 2>/dev/null)" = "$names" ] &&
  openssl x509 -checkend 604800 -noout -in "$dir/server.pem" >/dev/null 2>&1 &&
  openssl x509 -checkend 604800 -noout -in "$dir/ca.pem" >/dev/null 2>&1; then
  exit 0
fi

# Built in a scratch folder and moved in at the end, so a half-made set is never used.
work=$(mktemp -d "$dir/.certs.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -days 3650 \
  -keyout ca-key.pem -out ca.pem -subj "/CN=Tessary Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
  -keyout server-key.pem -out server.csr -subj "/CN=localhost" 2>/dev/null
cat >server.ext <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=$names
EXT
openssl x509 -req -sha256 -days 825 -in server.csr -CA ca.pem -CAkey ca-key.pem -set_serial "0x$(openssl rand -hex 16)" \
  -extfile server.ext -out server.pem 2>/dev/null
chmod 600 ca-key.pem server-key.pem
printf '%s' "$names" >names

for file in ca-key.pem ca.pem server-key.pem server.pem names; do
  mv -f "$file" "$dir/$file"
done
