# What the checks that read a site as apt and dnf do share; sourced by them,
# not a check of its own. Each check runs in a scratch folder of its own with
# TALLY_DIST, TALLY_SOURCE, TALLY_VERSION, TALLY_RELEASE_URL, TALLY_MAINTAINER
# and TALLY_SIGNING_KEY in its environment.

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# Folders and agents to end when the check ends, however it ends.
scratch_folders=()
dnf_roots=()
gnupg_homes=()
cleanup() {
    local root ring home
    for home in "${gnupg_homes[@]}"; do
        gpgconf --homedir "$home" --kill gpg-agent || true
    done
    for root in "${dnf_roots[@]}"; do
        # dnf leaves a gpg-agent behind for each key ring that it made there.
        while read -r ring; do
            gpgconf --homedir "$ring" --kill gpg-agent || true
        done < <(find "$root" -type d -name pubring 2>/dev/null)
    done
    ((${#scratch_folders[@]} == 0)) || rm -rf "${scratch_folders[@]}"
}

# The suite's GnuPG home (its release key), copied to one of the check's
# own, so that the gpg-agent that signing starts there, under faketime too,
# is the check's to end.
private_gnupg() {
    local home
    home=$(mktemp -d)
    scratch_folders+=("$home")
    gnupg_homes+=("$home")
    tar -C "${GNUPGHOME:-$HOME/.gnupg}" --exclude='S.*' -cf - . | tar -xf - -C "$home"
    chmod 700 "$home"
    export GNUPGHOME=$home
}

# A folder that any user may read, as apt's own user reads a file:
# repository; the check's own folder may stand in a private one.
public_folder() {
    local dir
    dir=$(mktemp -d)
    chmod 755 "$dir"
    scratch_folders+=("$dir")
    echo "$dir"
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
    apt_options=(-o Dir::Etc::sourcelist=/dev/null -o Dir::Etc::sourceparts="$dir/sources"
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -o APT::Update::Error-Mode=any
        -o Acquire::Check-Valid-Until=true -o Acquire::Check-Date=true)
}

# dnf into a scratch root, reading the site at $1 through its tally.repo,
# the addresses swapped for the folder's. Sets dnf_options and root.
dnf_client() {
    local site=$1 repos
    root=$(mktemp -d)
    repos=$(mktemp -d)
    scratch_folders+=("$root" "$repos")
    dnf_roots+=("$root")
    sed -e "s|^baseurl=.*|baseurl=file://$site/rpm|" -e "s|^gpgkey=.*|gpgkey=file://$site/signing-key.asc|" \
        "$site/tally.repo" >"$repos/tally.repo"
    dnf_options=(-y --installroot="$root" --releasever=1 --setopt=reposdir="$repos")
}

# A site's folder that a newer one may replace: dnf_client's file:// names
# it, so a copy made anew there is what dnf reads next.
replace_site() {
    local from=$1 to=$2
    rm -rf "$to"
    cp -r "$from" "$to"
    chmod -R a+rX "$to"
}

# Each version's signed SHA256SUMS in the site at $1, checked with nothing
# but the site's public key, and the sums against the files.
check_sums() {
    local site=$1 verify folder status
    verify=$(mktemp -d)
    scratch_folders+=("$verify")
    GNUPGHOME=$verify gpg --batch --quiet --import "$site/signing-key.asc" 2>/dev/null || true
    GNUPGHOME=$verify gpg --batch --list-keys "$TALLY_SIGNING_KEY" >/dev/null 2>&1 ||
        fail "$site/signing-key.asc is not the release's key"
    for folder in "$site"/*/SHA256SUMS; do
        folder=$(dirname "$folder")
        status=$(GNUPGHOME=$verify gpg --batch --status-fd 1 --verify "$folder/SHA256SUMS.asc" "$folder/SHA256SUMS" \
            2>/dev/null) || fail "gpg --verify failed on $folder/SHA256SUMS.asc"
        [[ $status == *"[GNUPG:] VALIDSIG $TALLY_SIGNING_KEY "* ]] || fail "$folder/SHA256SUMS.asc is not the release key's"
        (cd "$folder" && sha256sum -c --quiet --strict SHA256SUMS) || fail "$folder/SHA256SUMS does not match its files"
    done
    gpgconf --homedir "$verify" --kill gpg-agent || true
}

# A field of the apt repository's Release in the site at $1.
release_field() {
    sed -n "s/^$2: //p" "$1/dists/stable/Release"
}
