#!/usr/bin/env bash
# Makes the local publisher's certificates (cached in DIR) and adds their authority to the
# system's trusted store, which is where the player's TLS stack looks (environment variables
# such as SSL_CERT_FILE are not consulted by it).   scripts/trust-local-ca.sh DIR
set -euo pipefail
dir=$1
bash "$(dirname "$0")/make-certs.sh" "$dir" lumbo.localhost
target=/usr/local/share/ca-certificates/lumbo-local.crt
if ! cmp -s "$dir/ca.pem" "$target"; then
  cp "$dir/ca.pem" "$target"
  update-ca-certificates >/dev/null 2>&1
fi
