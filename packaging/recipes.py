# The distributions' recipes, made from their files under packaging/ with
# what they share with the release filled in from the one place that says
# it: the version (CMakeLists.txt), the release notes (CHANGELOG.md), the
# descriptions, and from defaults.json the licence and, unless given, the
# maintainer (TALLY_MAINTAINER), the release's address, also the Debian
# recipe's Homepage (TALLY_RELEASE_URL), and where the sources are kept
# (TALLY_VCS_GIT, TALLY_VCS_BROWSER); for Arch, the source tarball's sum.
# Run from the top of the unpacked source tarball:
#
#   python3 packaging/recipes.py debian [NAME=VALUE ...]          # debian/, from packaging/debian/
#   python3 packaging/recipes.py fedora FOLDER [NAME=VALUE ...]   # FOLDER/tally.spec
#   python3 packaging/recipes.py arch FOLDER [NAME=VALUE ...]     # FOLDER/PKGBUILD, for FOLDER/tally-VERSION.tar.gz
#
# Debian's changelog gives dpkg-buildpackage the version, each release's
# entry as VERSION-1; the first upload's lintian override stands in the
# first version alone, where lintian would otherwise call it unused. Its
# watch file checks each tarball's signature with
# debian/upstream/signing-key.asc, which TALLY_UPSTREAM_KEY=FILE gives (the
# site's signing-key.asc, say): taken only where KEYS lists its
# fingerprint. Without it the watch file checks none, since lintian calls a
# check without its key an error.
import glob, hashlib, os, re, shutil, subprocess, sys

sys.dont_write_bytecode = True  # nothing written into the sources
from project import (debian_changelog, debian_text, defaults, die, fill, here, keys_file, listed_keys, long, read,
                     releases, rpm_changelog, settings, summary, top, version, write)

recipe, folder = (sys.argv[1:2] + [""])[0], (sys.argv[2:3] + [""])[0]
if recipe == "debian":
    folder = f"{top}/debian"
elif recipe not in ("fedora", "arch") or "=" in folder or not folder:
    die("give the recipe: recipes.py debian, fedora FOLDER or arch FOLDER, then any NAME=VALUE")
given = settings(sys.argv[2 + (recipe != "debian"):],
                 "TALLY_MAINTAINER TALLY_RELEASE_URL TALLY_VCS_GIT TALLY_VCS_BROWSER TALLY_UPSTREAM_KEY".split())
# A setting where given, else its default.
values = {name: given.get(setting) or defaults[name] for name, setting in (
    ("maintainer", "TALLY_MAINTAINER"), ("url", "TALLY_RELEASE_URL"), ("vcs_git", "TALLY_VCS_GIT"),
    ("vcs_browser", "TALLY_VCS_BROWSER"))}
values.update(url=values["url"].rstrip("/"), version=version(), summary=summary, long=long,
              license=defaults["license"])

if recipe == "debian":
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(f"{here}/debian", folder, ignore=shutil.ignore_patterns("*.in"))
    write(f"{folder}/changelog", debian_changelog(values["maintainer"], "-1"))
    if len(releases()) > 1:
        os.remove(f"{folder}/tally.lintian-overrides")
    licence = read(f"{top}/LICENSE").strip()
    # Debian's synopses start in lower case, being a phrase, not a sentence.
    values.update(summary_debian=summary[:1].lower() + summary[1:], long_debian=debian_text(long),
                  license_text=debian_text(licence),
                  copyright=re.search("^Copyright \\(c\\) (.*)", licence, re.M)[1],
                  watch_note="# No upstream key was given (KEYS lists none yet): no signature is checked, since\n"
                  "# lintian calls a signature check without debian/upstream/signing-key.asc an error.\n",
                  watch_opts="")
    # debian/watch, with the key where given (see the top).
    if key := given.get("TALLY_UPSTREAM_KEY"):
        shown = subprocess.run(["gpg", "--batch", "--with-colons", "--show-keys", key], capture_output=True, text=True)
        fingerprint = (re.findall("^fpr:+([0-9A-F]+):", shown.stdout, re.M) or [""])[0]
        if shown.returncode or fingerprint not in listed_keys:
            die(f"gpg reads no key in {key} that {keys_file} lists ('{fingerprint}')")
        shutil.copyfile(key, f"{folder}/upstream/signing-key.asc")
        values.update(watch_note="# Each tarball's detached signature, checked with debian/upstream/signing-key.asc.\n",
                      watch_opts='opts="pgpsigurlmangle=s/$/.asc/" ')
elif recipe == "fedora":
    values.update(changelog=rpm_changelog(values["maintainer"], 1))
else:
    tarball = f"{folder}/tally-{values['version']}.tar.gz"
    if not os.path.exists(tarball):
        die(f"{tarball} is not there: the PKGBUILD gives its sum")
    with open(tarball, "rb") as file:
        values.update(sha256=hashlib.sha256(file.read()).hexdigest())

# Each template of the recipe, packaging/RECIPE/**.in, written into its
# folder without the .in.
for template in glob.glob("**/*.in", root_dir=f"{here}/{recipe}", recursive=True):
    fill(f"{recipe}/{template}", f"{folder}/{template[:-3]}", **values)
