#!/usr/bin/env bash
# Builds the Debian package of a configured and built tree with cpack and checks it:
# lintian reports no error, no warning and no sign of missing hardening, the package
# holds the manual pages, the shell completion, the icons and the documents, and the
# completion it ships offers what it should. Usage: packaging/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

rm -f "$build"/vantrelo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/vantrelo_*.deb)
[ -f "${debs[0]}" ] || { echo "Could not check the package (cpack made no vantrelo_*.deb in $build)" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Informational tags are shown too: the ones below mean the hardening flags did not
# reach the binaries, or the package's own lintian overrides no longer match.
report=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" \
  2> >(grep -v 'root privileges' >&2)) || { printf '%s\n' "$report"; exit 1; }
[ -z "$report" ] || printf '%s\n' "$report"
echo "lintian: no error, no warning"
unwanted='hardening-no-bindnow|hardening-no-fortify-functions|unused-override|mismatched-override'
if grep -qE "^[A-Z]: vantrelo[^:]*: ($unwanted)( |$)" <<<"$report"; then
  echo "lintian: the package must not have: ${unwanted//|/, }" >&2
  exit 1
fi
echo "lintian: hardened, no stale override"

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./||')
missing=0
for path in \
  usr/bin/vantrelo usr/bin/vantrelo-board usr/bin/vantrelo-cli \
  usr/share/man/man1/vantrelo.1.gz usr/share/man/man1/vantrelo-board.1.gz \
  usr/share/man/man1/vantrelo-cli.1.gz \
  usr/share/bash-completion/completions/vantrelo-cli usr/share/lintian/overrides/vantrelo \
  usr/share/doc/vantrelo/copyright usr/share/doc/vantrelo/changelog.gz \
  usr/share/applications/vantrelo.desktop \
  usr/share/icons/hicolor/16x16/apps/vantrelo.png usr/share/icons/hicolor/32x32/apps/vantrelo.png \
  usr/share/icons/hicolor/48x48/apps/vantrelo.png usr/share/icons/hicolor/scalable/apps/vantrelo.svg
do
  if ! grep -qx "$path" <<<"$contents"; then
    echo "missing from the package: /$path" >&2
    missing=1
  fi
done
[ $missing -eq 0 ] || exit 1
echo "contents: complete"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$here/test-completion.sh" "$unpacked/usr/share/bash-completion/completions/vantrelo-cli"
