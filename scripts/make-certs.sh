#!/usr/bin/env bash
# Makes a certificate authority and a server certificate for the local publisher:
#   scripts/make-certs.sh OUTDIR DOMAIN_HOST
# The certificate lists every host name the player asks for (dl0..dl19, app, www, vendor of the
# domain host) in subjectAltName; wildcards are refused by the player's TLS stack. Cached: an
# existing set in OUTDIR is kept.
set -euo pipefail
out=$1; host=$2
[ -f "$out/ca.pem" ] && [ -f "$out/server.pem" ] && [ -f "$out/server.key" ] && exit 0
mkdir -p "$out"
work=$(mktemp -d "$out/.tmp.XXXXXX")
san="DNS:$host,DNS:localhost,IP:127.0.0.1,IP:::1"
for i in $(seq 0 19); do san="$san,DNS:dl$i.$host"; done
for n in app www vendor; do san="$san,DNS:$n.$host"; done
printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > "$work/ext.cnf"
( cd "$work"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/CN=LumboPlayer Local CA" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=$host" 2>/dev/null
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 3650 -extfile ext.cnf 2>/dev/null )
mv "$work/ca.pem" "$work/server.pem" "$work/server.key" "$out/"
rm -rf "$work"
