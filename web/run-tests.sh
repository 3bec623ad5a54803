#!/usr/bin/env bash
# The page as people use it (after ./build.sh has written dist/web and dist/linux): Playwright
# and axe-core, the page's development dependencies, installed from the npm registry with npm ci
# (no browser is downloaded), drive Debian's Chromium headless against the page served on
# 127.0.0.1, and check it against the native tool (web/test/page.test.js).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
for tool in node npm chromium; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/deps.sh's install"; exit 1; }
done
[ -f "$root/dist/web/index.html" ] || { echo "no page in dist/web: run ./build.sh"; exit 1; }
[ -x "$root/dist/linux/bin/vostrel" ] || { echo "no native tool in dist/linux: run ./build.sh"; exit 1; }
# A folder for the screenshots, as the caller names it.
if [ -n "${VOSTREL_WEB_SCREENSHOTS:-}" ]; then
  VOSTREL_WEB_SCREENSHOTS=$(realpath -m "$VOSTREL_WEB_SCREENSHOTS")
  export VOSTREL_WEB_SCREENSHOTS
fi
# Each locked package runs on the Node.js of Debian 12 (package.json's "engines"): one that needs a
# newer one is named here, before npm installs it.
python3 "$root/scripts/check-engines.py" "$here"
(cd "$here" && npm ci --no-audit --no-fund --silent)
cd "$here" && VOSTREL_DIST=$root/dist node --test test/page.test.js
