# What every check of the release shares; each check sources it first. A
# check runs in a scratch folder of its own, made here and removed when it
# ends, with the release under test as TALLY_DIST and the source tree as
# TALLY_SOURCE (CMakeLists.txt in this folder says what else it is given).
# Whatever it started and left running, a gpg-agent, a Wine server, an
# emulator or tally, is ended with it, pass or fail: every process of the
# check carries TALLY_CHECK in its environment, and what still carries it
# at the end is killed.
set -euo pipefail
export TALLY_CHECK=${TALLY_CHECK:-$(basename "$0" .sh)-$$}
export LC_ALL=C.UTF-8

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The processes other than this shell whose environment holds this check's
# mark.
check_processes() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [[ $pid != "$$" && $pid != "$BASHPID" ]] || continue
        if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "TALLY_CHECK=$TALLY_CHECK"; then
            echo "$pid"
        fi
    done
}

exit_steps=()
on_exit() {
    exit_steps+=("$*")
}
finish() {
    local status=$? step pids
    for step in "${exit_steps[@]}"; do
        eval "$step" || true
    done
    pids=$(check_processes)
    if [[ -n $pids ]]; then
        echo "ended what the check left running: $(ps -o pid=,args= -p "${pids//$'\n'/,}" 2>/dev/null)" >&2
        kill -KILL $pids 2>/dev/null || true
    fi
    cd /
    rm -rf "$scratch"
    exit "$status"
}
trap finish EXIT

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tally-check.XXXXXX")
cd "$scratch"

# A key ring of its own whose gpg-agent ends with the check.
new_gnupghome() {
    local home
    home=$(mktemp -d "$scratch/gnupg.XXXXXX")
    on_exit gpgconf --homedir "$home" --kill gpg-agent
    echo "$home"
}

# Changes the first byte of a file to another, so that a check that the
# change is refused can never see the same bytes.
tamper() {
    local first
    first=$(head -c 1 "$1")
    if [[ $first == 0 ]]; then
        sed -i '1s/^./1/' "$1"
    else
        sed -i '1s/^./0/' "$1"
    fi
}

# The files that a list on standard input names, sorted, must be these.
expect_files() {
    diff <(grep -v '/$' | sed 's|^\./||' | sort) <(printf '%s\n' "$@" | sort) ||
        fail "the package does not hold the files expected (< found, > expected)"
}

# Every entry of an archive (tar -tv) or of a .deb (dpkg-deb -c) listed on
# standard input is root's, with the usual modes, and none is listed twice.
expect_root_and_modes() {
    local listing twice
    listing=$(cat)
    twice=$(awk '{print $6}' <<<"$listing" | sort | uniq -d)
    [[ -z $twice ]] || fail "entries listed twice: $twice"
    awk '$2 != "root/root" ||
         ($6 ~ /\/$/ && $1 != "drwxr-xr-x") ||
         ($6 ~ /bin\/tally$/ && $1 != "-rwxr-xr-x") ||
         ($6 !~ /\/$/ && $6 !~ /bin\/tally$/ && $1 != "-rw-r--r--") { bad = 1; print "wrong: " $0 }
         END { exit bad }' <<<"$listing" || fail "the package's owners or modes are wrong"
}

version=$TALLY_VERSION
dist=$TALLY_DIST
source=$TALLY_SOURCE
url=${TALLY_RELEASE_URL%/}
[[ -d $dist ]] || fail "there is no release at $dist: make one with the release command first"
