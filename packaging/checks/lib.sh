# shellcheck shell=bash
# What every check of the release shares; each check sources it first. A
# check runs in a scratch folder of its own, made here and removed when it
# ends, with the release under test as TALLY_DIST and the source tree as
# TALLY_SOURCE (CMakeLists.txt in this folder says what else it is given).
# Whatever it started and left running, a gpg-agent, a Wine server, an
# emulator or tally, is ended with it, pass or fail: every process of the
# check carries TALLY_CHECK in its environment, and what still carries it
# at the end is killed.
set -euo pipefail
# The mark is this run's own, so that two suites at once, or two runs of one
# check, never end each other's processes.
export TALLY_CHECK=${TALLY_CHECK:-$(basename "$0" .sh)}.$$
export LC_ALL=C.UTF-8

# Ends the check, saying why, and in which helper when one failed. A helper
# may run in a subshell, as in `cmp "$(helper)" FILE`, whose exit alone would
# end only the subshell: the check's own shell is told to end too.
fail() {
    local where=""
    [[ ${FUNCNAME[1]:-main} == @(main|source) ]] || where=" (in ${FUNCNAME[1]})"
    echo "FAILED$where: $*" >&2
    [[ $BASHPID == "$$" ]] || kill -USR1 "$$"
    exit 1
}
trap 'exit 1' USR1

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
# on_exit COMMAND [ARGS...]: a step of the check's end, each argument kept
# as given, so that a path with a quote or a space stays one path.
on_exit() {
    exit_steps+=("$(printf '%q ' "$@")")
}
finish() {
    local status=$? step pids=()
    for step in "${exit_steps[@]}"; do
        eval "$step" || true
    done
    mapfile -t pids < <(check_processes)
    if ((${#pids[@]})); then
        echo "ended what the check left running: $(IFS=,; ps -o pid=,args= -p "${pids[*]}" 2>/dev/null)" >&2
        kill -KILL "${pids[@]}" 2>/dev/null || true
    fi
    cd /
    rm -rf "$scratch"
    exit "$status"
}
trap finish EXIT

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tally-check.XXXXXX")
cd "$scratch"

# Sets `gnupghome` to a key ring of its own, whose gpg-agent ends with the
# check.
new_gnupghome() {
    gnupghome=$(mktemp -d "$scratch/gnupg.XXXXXX")
    on_exit gpgconf --homedir "$gnupghome" --kill gpg-agent
}

# The suite's GnuPG home, which holds the release's key, copied to one of
# the check's own, so that the gpg-agent that signing starts there, under
# faketime too, is the check's to end.
private_gnupg() {
    new_gnupghome
    tar -C "${GNUPGHOME:-$HOME/.gnupg}" --exclude='S.*' -cf - . | tar -xf - -C "$gnupghome"
    chmod 700 "$gnupghome"
    export GNUPGHOME=$gnupghome
}

# A folder that any user may read, as apt's own user reads a file:
# repository; the check's own folder may stand in a private one.
public_folder() {
    local dir
    dir=$(mktemp -d "$scratch/public.XXXXXX")
    chmod 755 "$scratch" "$dir"
    echo "$dir"
}

# A copy of a site at a folder that any user may read, made anew there, so
# that a client set up for that folder reads the copy next.
replace_site() {
    rm -rf "$2"
    cp -r "$1" "$2"
    chmod -R a+rX "$2"
}

# apt, the machine's own, with lists and a cache of its own so that nothing
# else is fetched or changed, reading the site at $1 (a folder any user may
# read) through its tally.sources, the address swapped for the folder's and
# the key for its signing-key.asc. A Release's Date and Valid-Until are
# checked, as apt does by default, whatever this machine's settings say
# (some images turn both off). Sets apt_options.
apt_client() {
    local site=$1 dir
    dir=$(public_folder)
    mkdir -p "$dir/sources" "$dir/lists/partial" "$dir/cache/archives/partial"
    cp "$site/signing-key.asc" "$dir/tally.asc"
    sed -e "s|^URIs: .*|URIs: file:$site|" -e "s|^Signed-By: .*|Signed-By: $dir/tally.asc|" "$site/tally.sources" \
        >"$dir/sources/tally.sources"
    chmod -R a+rX "$dir"
    # shellcheck disable=SC2034 # for the check that called this
    apt_options=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$dir/sources"
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -o APT::Update::Error-Mode=any
        -o Acquire::Check-Valid-Until=true -o Acquire::Check-Date=true)
}

# dnf into a scratch root, reading the site at $1 through its tally.repo,
# the addresses swapped for the folder's. Sets dnf_options and root. dnf
# leaves a gpg-agent behind for each key ring that it makes in the root,
# which the check's end ends.
dnf_client() {
    local site=$1 repos
    root=$(mktemp -d "$scratch/root.XXXXXX")
    repos=$(mktemp -d "$scratch/repos.XXXXXX")
    sed -e "s|^baseurl=.*|baseurl=file://$site/rpm|" -e "s|^gpgkey=.*|gpgkey=file://$site/signing-key.asc|" \
        "$site/tally.repo" >"$repos/tally.repo"
    # shellcheck disable=SC2034 # for the check that called this
    dnf_options=(-y --installroot="$root" --releasever=1 --setopt=reposdir="$repos")
    on_exit find "$root" -type d -name pubring -exec gpgconf --homedir {} --kill gpg-agent ';'
}

# Every version of every package that the site at $1 serves, downloaded
# through apt and dnf as a user's would fetch it, signatures checked, must
# be the release's file: apt's each .deb of every architecture of the
# site's Release, dnf's each signed .rpm of rpm/. Needs root for apt.
# Counts them in `downloaded`.
expect_downloads() {
    downloaded=0
    local site=$1 folder version arch rpm name arches
    apt_client "$site"
    arches=$(release_field "$site" Architectures)
    local every_arch=("${apt_options[@]}")
    for arch in $arches; do
        every_arch+=(-o APT::Architectures::="$arch")
    done
    apt-get "${every_arch[@]}" update >apt-update.log 2>&1 || fail "apt-get update refused the site: $(cat apt-update.log)"
    mkdir -p downloads/apt downloads/dnf
    chmod 777 downloads/apt
    for folder in "$site"/*/SHA256SUMS; do
        folder=$(dirname "$folder")
        version=${folder##*/}
        for arch in $arches; do
            name=tally_${version}_$arch.deb
            [[ -f $folder/$name ]] || continue
            (cd downloads/apt && apt-get "${every_arch[@]}" download "tally:$arch=$version") >apt-download.log 2>&1 ||
                fail "apt-get download tally:$arch=$version failed: $(cat apt-download.log)"
            cmp -s "downloads/apt/$name" "$folder/$name" ||
                fail "apt downloads another tally:$arch=$version from the site than $version/$name"
            downloaded=$((downloaded + 1))
        done
    done
    dnf_client "$site"
    for rpm in "$site"/rpm/*.rpm; do
        name=${rpm##*/}
        arch=${name%.rpm}
        arch=${arch##*.}
        version=${name#tally-}
        version=${version%-*}
        dnf "${dnf_options[@]}" --forcearch="$arch" install --downloadonly --destdir="$PWD/downloads/dnf" \
            "tally-$version" >dnf-download.log 2>&1 ||
            fail "dnf could not download tally-$version for $arch: $(cat dnf-download.log)"
        cmp -s "downloads/dnf/$name" "$rpm" || fail "dnf downloads another tally-$version for $arch than rpm/$name"
        downloaded=$((downloaded + 1))
    done
}

# Each version's signed SHA256SUMS in the site at $1, checked with nothing
# but the site's public key, and the sums against the files.
check_sums() {
    local site=$1 folder status
    new_gnupghome
    local -x GNUPGHOME=$gnupghome
    gpg --batch --quiet --import "$site/signing-key.asc" 2>/dev/null || true
    gpg --batch --list-keys "$TALLY_SIGNING_KEY" >/dev/null 2>&1 || fail "$site/signing-key.asc is not the release's key"
    for folder in "$site"/*/SHA256SUMS; do
        folder=$(dirname "$folder")
        status=$(gpg --batch --status-fd 1 --verify "$folder/SHA256SUMS.asc" "$folder/SHA256SUMS" 2>/dev/null) ||
            fail "gpg --verify failed on $folder/SHA256SUMS.asc"
        [[ $status == *"[GNUPG:] VALIDSIG $TALLY_SIGNING_KEY "* ]] || fail "$folder/SHA256SUMS.asc is not the release key's"
        (cd "$folder" && sha256sum -c --quiet --strict SHA256SUMS) || fail "$folder/SHA256SUMS does not match its files"
    done
}

# Whether this machine's dpkg has tally installed.
tally_installed() {
    [[ $(dpkg-query -W -f='${db:Status-Status}' tally 2>/dev/null || true) == installed ]]
}

# The version after $1, its last number one more.
next_number() {
    local major minor patch
    IFS=. read -r major minor patch <<<"$1"
    echo "$major.$minor.$((patch + 1))"
}

# Makes the tree in this folder the next version, $2 after $1, as a
# publisher makes it: its number in CMakeLists.txt and its entry on top of
# CHANGELOG.md, dated today, or the day after the newest entry where that
# is today or later (Debian's changelog takes no entry as new that is no
# newer than the one before it).
next_version() {
    local first=$1 next=$2 newest day
    sed -i "s/^project(tally VERSION $first /project(tally VERSION $next /" CMakeLists.txt
    newest=$(grep -m 1 -oE '^## [0-9][0-9.]* - [0-9]{4}-[0-9]{2}-[0-9]{2}' CHANGELOG.md | awk '{ print $4 }' || true)
    day=$(date -u +%F)
    if [[ -n $newest && ! $day > $newest ]]; then
        day=$(date -u -d "$newest + 1 day" +%F)
    fi
    awk -v entry="## $next - $day" '
        !done && /^## / { print entry "\n\n### Fixed\n\n- The next version, as a check makes it.\n"; done = 1 }
        { print }' CHANGELOG.md >CHANGELOG.new
    mv CHANGELOG.new CHANGELOG.md
}

# Runs a command with the clock $1 days on: libfaketime preloaded as it
# stands, not through its faketime wrapper, whose semaphore is named by its
# process id. apt's methods, which run as _apt, cannot open that root's own
# and leave ones of their own behind, and a wrapper whose id comes round to
# one of theirs fails ("sem_open: File exists").
days_on() {
    local days=$1 library
    shift
    library=$(dpkg -L libfaketime | grep '/libfaketime\.so\.1$') || fail "libfaketime is not installed"
    LD_PRELOAD=$library FAKETIME="+${days}d" "$@"
}

# A field of the apt repository's Release in the site at $1.
release_field() {
    sed -n "s/^$2: //p" "$1/dists/stable/Release"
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

# Runs a command with no network but loopback, as a distribution's
# builders build: whatever it needs must be there already.
offline() {
    unshare -n "$@"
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

# The cases that every shipped tally must answer, one a line as INPUT|ANSWER
# (INPUT in printf's %b escapes): the README's examples, a tie of every
# pair and of all three in each order, bytes that are no letter, and a word
# long enough to pass the counting loop's vector runs.
answer_cases() {
    local word
    word=$(printf 'sdo%.0s' $(seq 1000))
    cat <<EOT
  sodd\n|d 2
odd sss\n|d 2
\n\n\t  SSSddo|d 2
|s 0
  \t\n|s 0
xyz|s 0
sd|s 1
ds|s 1
so|s 1
os|s 1
do|d 1
od|d 1
sdo|s 1
ods|s 1
dos|s 1
ddoo|d 2
oodd|d 2
ooo|o 3
SSSDDO|s 0
\x80\xffsSdDoO\x00s\n|s 2
${word}ooo x|o 1003
EOT
}

# Runs WHAT (the rest of the arguments, a command that runs tally) on every
# case of answer_cases; each answer must be the case's, ended by $1 (a line
# feed, or Windows' CR LF), with nothing on standard error.
expect_answers() {
    local line_end=$1 what=$2 input expected
    shift 2
    while IFS='|' read -r input expected; do
        printf '%b' "$input" >case.in
        "$@" <case.in >case.out 2>case.err || fail "$what failed on '$input': $(cat case.err)"
        [[ ! -s case.err ]] || fail "$what wrote on standard error on '$input': $(cat case.err)"
        cmp -s case.out <(printf '%s%b' "$expected" "$line_end") ||
            fail "$what answered '$(od -An -c case.out | tr -s ' ')' on '$input', not '$expected'"
    done < <(answer_cases)
}

# A package's docs are the release's own: its README the source's, its
# manual page doc/tally.1.in's for this version. $1 names the package.
expect_own_docs() {
    local what=$1 readme=$2 manual=${3:-}
    cmp -s "$readme" "$source/README.md" || fail "$what's README.md is not the release's"
    [[ -z $manual ]] && return
    [[ $(zcat "$manual" | head -n 1) == ".TH TALLY 1 "*" \"tally $version\" \"User Commands\"" ]] ||
        fail "$what's manual page is not for tally $version: $(zcat "$manual" | head -n 1)"
    # The piece that the build was given stands in one line.
    diff <(zcat "$manual" | tail -n +2 | sed 's/a piece of [0-9]* bytes/a piece of PIECE bytes/') \
        <(tail -n +2 "$source/doc/tally.1.in" | sed 's/@TALLY_PIECE@/PIECE/') >/dev/null ||
        fail "$what's manual page is not doc/tally.1.in's"
}

# What the checks that source this read.
# shellcheck disable=SC2034
{
    version=$TALLY_VERSION
    dist=$TALLY_DIST
    source=$TALLY_SOURCE
    url=${TALLY_RELEASE_URL%/}
    # The lists that the suite gives between spaces.
    read -ra packages <<<"${TALLY_PACKAGES:-}"
    read -ra deb_arches <<<"${TALLY_DEB_ARCHES:-}"
}
# This version's folder of the site, with its packages and SHA256SUMS.
release=$dist/$version
[[ -d $release ]] || fail "there is no release of $version in $dist: make one with the release command first"
