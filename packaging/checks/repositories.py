"""apt's and dnf's repository files as the README's install steps have users
put them in place: tally.sources names the release's address and the
keyring where the README puts the key, and trusts nothing without it;
tally.repo names the address and the key, and has dnf check the signatures
of the repository and of every package. What is wrong is said with what a
user then meets.

    python3 repositories.py SITE URL README
"""
import configparser
import re
import sys

from report import fault, finish

site, url, readme = sys.argv[1], sys.argv[2].rstrip("/"), sys.argv[3]

# Where the README's steps download each file of the site to: its
# placeholder address, then the file's path, after `curl ... -o PLACE`.
steps = open(readme, encoding="utf-8").read()
placed = dict((name, place) for place, name in
              re.findall(r"curl [^\n]*?-o (\S+) https://example\.org/tally/(\S+)", steps))
keyring = placed.get("signing-key.asc")
if not keyring:
    fault("the README's steps download no signing-key.asc with curl -o: nothing says where the key goes")

# tally.sources, a deb822 paragraph, its comments left out.
fields = {}
for line in open(f"{site}/tally.sources", encoding="utf-8"):
    if not line.startswith("#") and ":" in line:
        name, value = line.split(":", 1)
        fields[name.strip()] = value.strip()
for name, wanted, meets in (
        ("Types", "deb", "apt reads no packages from it"),
        ("URIs", url, "apt fetches from another address than the release's"),
        ("Suites", "stable", "apt finds no Release"),
        ("Components", "main", "apt finds no Packages"),
        ("Signed-By", keyring, "apt update says NO_PUBKEY and 'is not signed', since the key is not there")):
    if fields.get(name) != wanted:
        fault(f"tally.sources gives {name} '{fields.get(name, '(none)')}', not '{wanted}': {meets}")
for name in ("Trusted", "Allow-Insecure", "Allow-Weak", "Allow-Downgrade-To-Insecure"):
    if name in fields:
        fault(f"tally.sources sets {name}: apt would take the repository without checking its signature")
if fields.get("Enabled", "yes") != "yes":
    fault("tally.sources is not enabled: apt reads nothing from it")

# The suite and component that tally.sources names are those of the
# site's Release.
release = {}
for line in open(f"{site}/dists/stable/Release", encoding="utf-8"):
    if ":" in line and not line.startswith(" "):
        name, value = line.split(":", 1)
        release[name] = value.strip()
if fields.get("Suites") not in (release.get("Suite"), release.get("Codename")):
    fault(f"tally.sources names the suite {fields.get('Suites')}, but its Release is of "
                  f"{release.get('Suite')}: apt update stops with 'Conflicting distribution'")
if fields.get("Components") not in release.get("Components", "").split():
    fault(f"tally.sources names the component {fields.get('Components')}, which Release does not list: "
                  "apt finds no tally")

# tally.repo, an INI file of one repository.
repo = configparser.ConfigParser(interpolation=None)
repo.read(f"{site}/tally.repo", encoding="utf-8")
if repo.sections() != ["tally"]:
    fault(f"tally.repo holds the repositories {repo.sections()}, not just [tally]")
else:
    section = repo["tally"]
    for name, wanted, meets in (
            ("baseurl", f"{url}/rpm", "dnf fetches from another address than the release's"),
            ("gpgkey", f"{url}/signing-key.asc", "dnf offers another key than the release's"),
            ("enabled", "1", "dnf reads nothing from it"),
            ("gpgcheck", "1", "dnf installs packages without checking their signatures, silently"),
            ("repo_gpgcheck", "1", "dnf takes the repository's metadata without checking its signature, silently")):
        if section.get(name) != wanted:
            fault(f"tally.repo gives {name} '{section.get(name, '(none)')}', not '{wanted}': {meets}")

finish(f"repositories: tally.sources and tally.repo name {url}, the key at {keyring}, and check every signature")
