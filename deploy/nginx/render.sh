#!/usr/bin/env bash
# Writes lumbo-download.conf with this deployment's values to standard output.
#
#   render.sh [--media DIR] [--domain NAME] [--socket PATH] [--cert PEM] [--key PEM]
#             [--tokens FILE] [--access-log FILE] [--http ADDR:PORT]... [--https ADDR:PORT]...
#
# --domain is the download domain without a port (a ":port" part is dropped: nginx matches
# host names without it). --http/--https replace the shipped listeners (80 and 443 on every
# address) when given at least once; every --https listener also answers plain HTTP; with
# --http alone the certificate lines are left out. Values
# left out keep the shipped ones. Fails when the template no longer holds a value it replaces.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
template=$here/lumbo-download.conf
media=/srv/lumbo/media domain=dl.example.com socket=/run/lumbo-media.sock
cert=/etc/ssl/lumbo/download.crt key=/etc/ssl/lumbo/download.key
tokens=/etc/nginx/lumbo-tokens.conf accesslog=/var/log/nginx/lumbo-download.log
http=() https=()
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "render.sh: $1 needs a value" >&2; exit 2; }
  case $1 in
    --media) media=$2 ;; --domain) domain=${2%%:*} ;; --socket) socket=$2 ;;
    --cert) cert=$2 ;; --key) key=$2 ;; --tokens) tokens=$2 ;; --access-log) accesslog=$2 ;;
    --http) http+=("$2") ;; --https) https+=("$2") ;;
    *) echo "render.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
for v in "$media" "$domain" "$socket" "$cert" "$key" "$tokens" "$accesslog" ${http[@]+"${http[@]}"} ${https[@]+"${https[@]}"}; do
  # The values land inside nginx directives: keep them to plain path and host characters.
  [[ $v =~ ^[][A-Za-z0-9_./:@+-]+$ ]] || { echo "render.sh: unsafe value '$v'" >&2; exit 2; }
done

/usr/bin/python3 - "$template" "$media" "$domain" "$socket" "$cert" "$key" "$tokens" "$accesslog" \
    "${http[*]-}" "${https[*]-}" <<'PY'
import re, sys
template, media, domain, socket, cert, key, tokens, accesslog, http, https = sys.argv[1:]
text = open(template).read()

def swap(old, new, count=None):
    global text
    found = text.count(old)
    if found == 0 or (count is not None and found != count):
        sys.exit(f"render.sh: template holds {found} of {old!r}")
    text = text.replace(old, new)

swap("/srv/lumbo/media", media)
swap("/run/lumbo-media.sock", socket)
swap(r"dl\.example\.com$", re.escape(domain).replace("/", "") + "$")
swap("/etc/ssl/lumbo/download.crt", cert)
swap("/etc/ssl/lumbo/download.key", key)
swap("/etc/nginx/lumbo-tokens.conf", tokens)
swap("/var/log/nginx/lumbo-download.log", accesslog)
shipped = ("    listen 80;\n    listen [::]:80;\n"
           "    listen 443 ssl;\n    listen [::]:443 ssl;\n")
if http or https:
    lines = "".join(f"    listen {a};\n" for a in http.split())
    lines += "".join(f"    listen {a} ssl;\n" for a in https.split())
    swap(shipped, lines, 1)
    if not https:
        # No TLS listener: the certificate lines would only make nginx load files it never uses.
        text = "".join(l for l in text.splitlines(True) if not l.startswith("    ssl_"))
else:
    swap(shipped, shipped, 1)
sys.stdout.write(text)
PY
