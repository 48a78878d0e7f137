#!/usr/bin/env bash
# Installs what building and testing Quillborne needs on Debian 12, as root or
# through sudo. Idempotent: it asks apt only when a package is missing and runs
# `npm ci` only when web/node_modules is older than the lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libssl-dev libbrotli-dev brotli nlohmann-json3-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  clang-format
  xvfb xauth dbus-x11 at-spi2-core fonts-dejavu-core
  chromium
  # the readers that judge exported books: epubcheck (on a headless Java runtime),
  # LibreOffice, pandoc and xmllint
  epubcheck default-jre-headless libreoffice-writer-nogui pandoc libxml2-utils
  # pdftotext reads the PDF that the desktop window prints
  poppler-utils
)
if ! command -v node >/dev/null 2>&1; then packages+=(nodejs npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# Vite 8 needs Node.js 20.19 or newer.
node_version=$(node -p 'process.versions.node')
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "deps: Node.js $node_version is too old; Quillborne's front end needs 20.19 or newer." >&2
  exit 1
fi

if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  echo "deps: npm ci"
  (cd web && npm ci --no-audit --no-fund)
fi
