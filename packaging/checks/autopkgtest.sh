#!/usr/bin/env bash
# autopkgtest of the Debian recipe's package, as Debian's CI runs it, on
# this machine (the null runner): debian/tests/control's smoke test of the
# README's examples and the upstream suite built against the installed
# /usr/bin/tally, both passing. Takes the upload that recipe.debian left in
# recipe.debian/ of the checks' run. Needs root and this machine's dpkg
# database: it installs tally and the tests' dependencies, and removes tally
# after; about a minute, most of it the suite's build and longest word.
source "$(dirname "$0")/lib.sh"
[[ $(id -u) == 0 ]] || fail "this check must run as root: it installs tally"
arch=$(dpkg --print-architecture)
changes=$TALLY_CHECKS_RUN/recipe.debian/tally_$version-1_$arch.changes
[[ -f $changes ]] || fail "recipe.debian left no $changes: run it first"
! tally_installed || fail "tally is installed on this machine already: this check installs and removes it"

on_exit dpkg --purge tally
autopkgtest --output-dir "$scratch/out" "$changes" -- null >autopkgtest.log 2>&1 ||
    fail "autopkgtest failed (status $?): $(tail -n 60 autopkgtest.log)"
summary=$(cat "$scratch/out/summary")
for test in smoke upstream-suite; do
    grep -Eq "^$test +PASS" <<<"$summary" || fail "autopkgtest's $test did not pass: $summary"
done
grep -Eq '^100% tests passed, 0 tests failed out of [1-9]' "$scratch/out/upstream-suite-stdout" ||
    fail "the upstream suite did not run whole: $(tail -n 20 "$scratch/out/upstream-suite-stdout")"
echo "autopkgtest: $summary"
