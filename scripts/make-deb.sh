#!/usr/bin/env bash
# Builds the Debian packages kvengine and kvengine-demo into build-deb/ from
# the project's files (what git tracks or would track), then runs lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(dpkg-parsechangelog -S Version)
out=build-deb
tree="$out/kvengine-$version"
rm -rf "$out"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  [ -e "$file" ] && cp --parents -- "$file" "$tree/"
done
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b)
lintian --fail-on error "$out"/*.changes
ls -l "$out"/*.deb
