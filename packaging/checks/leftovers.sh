#!/usr/bin/env bash
# No process that a check of this build folder started is still running: a
# gpg-agent, a Wine server, an emulator or tally that outlived its check
# fails this and is ended.
set -euo pipefail
left=()
for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ $pid != "$$" ]] || continue
    if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "TALLY_CHECKS_RUN=$TALLY_CHECKS_RUN" &&
        tr '\0' '\n' 2>/dev/null <"$environ" | grep -q '^TALLY_CHECK='; then
        left+=("$pid")
    fi
done
if ((${#left[@]})); then
    (IFS=,; ps -o pid=,args= -p "${left[*]}") >&2 || true
    kill -KILL "${left[@]}" 2>/dev/null || true
    echo "FAILED: these processes outlived the checks that started them, and were ended" >&2
    exit 1
fi
