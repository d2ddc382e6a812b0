#!/usr/bin/env bash
# The source tarball, tally-VERSION.tar.gz: every entry under the folder
# tally-VERSION/, owned by root; just the files that git tracks in the
# source tree's commit, with git's modes and its contents.
source "$(dirname "$0")/lib.sh"

folder=tally-$version
archive=$release/$folder.tar.gz
[[ -f $archive ]] || fail "the release has no $archive"
listing=$(tar -tvzf "$archive")
odd=$(awk -v top="$folder/" 'substr($6, 1, length(top)) != top || $2 != "root/root"' <<<"$listing")
[[ -z $odd ]] || fail "entries outside $folder/ or not root's: $odd"
diff <(awk '$1 !~ /^d/ {print ($1 ~ /x/ ? "x" : "-"), $6}' <<<"$listing" | sed "s| $folder/| |" | sort -k2) \
    <(git -C "$source" ls-files -s | awk '{print ($1 == "100755" ? "x" : "-"), $4}' | sort -k2) ||
    fail "$archive does not hold just what git tracks, with git's modes (< the tarball, > git)"
tar -xzf "$archive"
mkdir git
git -C "$source" archive --format=tar HEAD | tar -xf - -C git
diff -r "$folder" git >diff.log || fail "$archive's files are not the commit's: $(head -n 30 diff.log)"
