#!/usr/bin/env bash
# A helper of a check that fails ends the check and names itself, also
# where it runs in a subshell whose status nothing reads: a command
# substitution as an argument, or as a local's value. Each case is a check
# of its own, run here as a child that sources lib.sh.
lib=$(cd "$(dirname "$0")" && pwd)/lib.sh
source "$(dirname "$0")/lib.sh"

for use in argument local; do
    # shellcheck disable=SC2016 # the child's script is the child's to expand
    if bash -c '
        source "$1"
        helper() {
            fail "the helper failed"
        }
        caller() {
            local value=$(helper)
        }
        case $2 in
        argument) echo "got $(helper)" ;;
        local) caller ;;
        esac
        echo "went on"' child "$lib" "$use" >out.log 2>err.log; then
        fail "a check whose helper failed ($use) passed: $(cat out.log err.log)"
    fi
    ! grep -q "went on" out.log || fail "a check whose helper failed ($use) went on: $(cat out.log err.log)"
    grep -qxF "FAILED (in helper): the helper failed" err.log ||
        fail "a check whose helper failed ($use) did not say which: $(cat err.log)"
done
echo "helpers: a failing helper ended the check and named itself, as an argument and as a local's value"
