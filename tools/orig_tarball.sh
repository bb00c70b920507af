#!/bin/sh
# Makes Debian's orig tarball of a tree of the game: what a release of the
# game holds, the tree without debian/, so that a new Debian revision alone
# never changes it.
#
#     tools/orig_tarball.sh [TREE [OUT]]
#
# TREE is a commit or a tree of the clone this runs in (HEAD if not given);
# OUT is where the tarball goes (../arena_VERSION.orig.tar.gz, beside the
# clone, if not given), VERSION being the project line's of CMakeLists.txt
# in TREE. Its bytes depend on TREE's files alone: git archive of a tree
# stamps each file with the time of the run, and of a commit with its id, so
# what it gives is packed anew, sorted by name, owned by 0:0, with modes
# 644 and 755, each file stamped with the release date of VERSION in TREE's
# CHANGELOG.md (`## [VERSION] - YYYY-MM-DD`) at 00:00 UTC, and compressed
# with gzip -n -9, with no name or time of its own.
set -eu
tree=${1:-HEAD}
version=$(git show "$tree:CMakeLists.txt" | sed -n 's/^project(arena VERSION \([0-9.]*\).*/\1/p')
if [ -z "$version" ]; then
  echo "orig_tarball.sh: $tree has no project(arena VERSION ...) line in CMakeLists.txt" >&2
  exit 1
fi
out=${2:-$(git rev-parse --show-toplevel)/../arena_$version.orig.tar.gz}
released=$(git show "$tree:CHANGELOG.md" |
  sed -n "s/^## \[$(printf '%s' "$version" | sed 's/\./\\./g')\] - \([0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\)\$/\1/p")
if [ -z "$released" ]; then
  echo "orig_tarball.sh: CHANGELOG.md of $tree has no '## [$version] - YYYY-MM-DD' line: $version is not released" >&2
  exit 1
fi
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
git archive --format=tar --prefix="arena-$version/" "$tree^{tree}" -- . ':(exclude)debian' |
  tar -x -C "$unpacked"
tar --sort=name --mtime="${released}T00:00:00Z" --owner=0 --group=0 --numeric-owner \
  --mode=u=rwX,go=rX --format=gnu -C "$unpacked" -cf - "arena-$version" | gzip -n -9 > "$out"
