# Makes a site to serve as it is at TALLY_RELEASE_URL from a folder that
# holds one version's release packages at its top (the .deb, .rpm, .tar.gz
# and .zip files, their .sha256 files and SHA256SUMS, as the release gathers
# them), keeping every version of the site that was published before:
#
#   python3 packaging/site.py make DIR [TALLY_PREVIOUS_SITE=OLD] [TALLY_RELEASE_URL=https://...]
#       [TALLY_SIGNING_KEY=KEYID] [TALLY_VALID_DAYS=21] [TALLY_SNAPSHOT=ON]
#
# The version's files go into a folder of its own, VERSION/, with its
# SHA256SUMS and their signature, SHA256SUMS.asc, the source tarball's own
# signature, tally-VERSION.tar.gz.asc, and index.html, a page of its files
# and its entry in CHANGELOG.md. From OLD (a folder: nothing is downloaded)
# every file is kept byte for byte, but the indexes that list all versions,
# which are made anew over them:
# - index.html, the site's page: what tally is, how to install it (the
#   README's Install section), and every version;
# - dists/stable/: an apt repository of every version's .deb files, for
#   every architecture among them, and tally.sources for apt. Its Release
#   carries the time it is signed as Date, a Valid-Until TALLY_VALID_DAYS
#   days later (21 unless given) and Acquire-By-Hash, with each index also
#   under by-hash/;
# - rpm/: a dnf repository of signed copies of every version's .rpm files,
#   and tally.repo for dnf, yum and zypper;
# - tally.json, a Scoop manifest of the newest Windows .zip, which follows
#   new versions from the site; winget/manifests/: winget's manifests of
#   each version, as winget's community repository lays them out.
# A version that OLD holds already must come with the same bytes.
# TALLY_SNAPSHOT=ON names the new version a snapshot in the apt
# repository's description and on the pages. With a key (a GnuPG key id,
# from gpg's usual GNUPGHOME) it signs what is new: the version's SHA256SUMS
# and source tarball, the rpm copies, the apt repository (InRelease and
# Release.gpg) and the dnf repository (repomd.xml.asc), and writes the public
# key, signing-key.asc. It warns when KEYS in the source tree does not list
# that key, and when the packages' maintainer is a placeholder. The texts
# that the manifests and pages share with the packages are the project's:
# the summary is project()'s DESCRIPTION, the long description
# packaging/description.txt, publisher and licence packaging/defaults.json;
# Windows' names of its processor are its row of cmake/targets.json; the
# files' texts are templates in packaging/site/, each text quoted as its
# file's format wants.
#
# apt refuses a Release once past its Valid-Until. This re-dates and
# re-signs the apt repository of a site made before, and changes nothing
# else (a publisher runs it from a timer, well within TALLY_VALID_DAYS):
#
#   python3 packaging/site.py resign DIR TALLY_SIGNING_KEY=KEYID [TALLY_VALID_DAYS=21]
#
# Both end by printing the order in which to upload what they made.
import glob, html, json, os, re, shutil, subprocess, sys, time, zipfile
from filecmp import cmp
from os.path import exists, join

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(here)


def die(text):
    sys.exit(f"site: {text}")


def read(*path):
    with open(join(*path), encoding="utf-8") as file:
        return file.read()


names = "TALLY_PREVIOUS_SITE TALLY_RELEASE_URL TALLY_SIGNING_KEY TALLY_VALID_DAYS TALLY_SNAPSHOT".split()
if sys.argv[1:2] not in (["make"], ["resign"]) or len(sys.argv) < 3:
    die("name what to do and the folder: site.py make|resign DIR [NAME=VALUE ...]")
given = {}
for setting in sys.argv[3:]:
    name, equals, given[name] = setting.partition("=")
    if not equals or name not in names:
        die(f"'{setting}' is not a setting NAME=VALUE, NAME one of {' '.join(names)}")
site = os.path.abspath(sys.argv[2])
if not os.path.isdir(site):
    die(f"{site} is not a folder")
defaults = json.loads(read(here, "defaults.json"))
url = given.get("TALLY_RELEASE_URL", defaults["url"]).rstrip("/")
# The address goes into JSON, YAML, HTML and apt's and dnf's files as it is.
if not re.fullmatch(r"[a-z][a-z0-9+.-]*://[^]\s\"'\\#?[{}$<>&]+", url):
    die(f"TALLY_RELEASE_URL is '{url}', not a plain address such as https://example.org/tally")
days = given.get("TALLY_VALID_DAYS", "21")
if not re.fullmatch("[1-9][0-9]{0,2}", days) or int(days) > 366:
    die(f"TALLY_VALID_DAYS is '{days}', not a number of days from 1 to 366")
key = given.get("TALLY_SIGNING_KEY")
if sys.argv[1] == "resign" and not key:
    die("re-signing needs the key: TALLY_SIGNING_KEY=KEYID")
snapshot = ", a snapshot: not a release" * (given.get("TALLY_SNAPSHOT", "").upper() in ("ON", "YES", "TRUE", "1"))

# Its tools, each with the Debian package that has it, are the release's.
missing = subprocess.run([join(here, "tools.sh"), "site"] + ["signing"] * bool(key), capture_output=True, text=True)
if missing.returncode:
    die("these are missing:\n  " + missing.stdout.strip().replace("\n", "\n  "))


def run(*command, input=None):
    done = subprocess.run(command, cwd=site, input=input, capture_output=True, encoding="utf-8",
                          errors="surrogateescape")
    if done.returncode:
        die(f"'{' '.join(command)}' failed: {done.stderr}")
    return done.stdout


def write(path, text):
    os.makedirs(os.path.dirname(join(site, path)), exist_ok=True)
    with open(join(site, path), "w", encoding="utf-8", errors="surrogateescape") as file:
        file.write(text)


def field(text, name):
    return (re.findall(f"^{name}: (.*)", text, re.M) or [""])[0]


# rpmsign is told which gpg (Debian's rpm names a gpg2 that Debian lacks),
# so gpg is found by its full name.
gpg_program = shutil.which("gpg")
gpg = [gpg_program, "--batch", "--yes", "--local-user", key, "--digest-algo", "SHA512"]
if key:
    # One key, and one that can sign: a name that matched several would sign
    # with one and publish them all.
    keys = run(gpg_program, "--batch", "--with-colons", "--list-secret-keys", "--", key)
    count = keys.count("\nsec:") + keys.startswith("sec:")
    if count != 1:
        die(f"TALLY_SIGNING_KEY '{key}' names {count} secret keys, not one")
    fingerprint = re.search("^fpr:+([0-9A-F]+):", keys, re.M)[1]
    # Users compare the key with the fingerprints that KEYS lists, from the
    # source tree rather than from the site that serves the key.
    keys_file = join(top, "KEYS")
    listed = re.findall("^ *[0-9A-Fa-f][0-9A-Fa-f ]*$", read(keys_file) if exists(keys_file) else "", re.M)
    listed = [line.replace(" ", "").upper() for line in listed]
    if fingerprint not in listed:
        print(f"site: signing with the key {fingerprint}, which {keys_file} does not list (it lists "
              f"{', '.join(listed) or 'no key'}): users who compare the key with KEYS, as the README tells them, "
              "will refuse it. If it is the project's key, write its fingerprint there.", file=sys.stderr)

# apt's Release over the indexes in dists/stable/, signed: a copy served
# long after, or replayed, is refused once past its Valid-Until.
suite = "dists/stable"


def sign_release(architectures, description, *options):
    # It lists the indexes alone, not the Release and signatures of a site
    # re-signed. Its Date is now; ValidTime gives Valid-Until from it.
    settings = tuple(f"Release::{setting}" for setting in (
                "Origin=tally", "Label=tally", "Suite=stable", "Codename=stable", "Components=main", f"Architectures={architectures}", f"ValidTime={int(days) * 86400}", "Acquire-By-Hash=yes",
                f"Description={description}", "Default-Patterns=false", "Patterns::=Packages*"))
    output = run("apt-ftparchive", *(f"-oAPT::FTPArchive::{o}" for o in options + settings), "release", suite)
    date, until = field(output, "Date"), field(output, "Valid-Until")
    if not (date and until):
        die(f"apt-ftparchive wrote a Release without Date and Valid-Until:\n{output}")
    write(f"{suite}/Release", output)
    if key:
        run(*gpg, "--clearsign", "--output", f"{suite}/InRelease", f"{suite}/Release")
        run(*gpg, "--armor", "--detach-sign", "--output", f"{suite}/Release.gpg", f"{suite}/Release")
    print(f"site: {suite}/Release is dated {date} and valid until {until}")


if sys.argv[1] == "resign":
    if not exists(join(site, suite, "Release")):
        die(f"{site} holds no {suite}/Release to re-sign")
    release = read(site, suite, "Release")
    sign_release(field(release, "Architectures"), field(release, "Description") or "tally")
    sys.exit(print(f"site: upload {suite}/Release, {suite}/InRelease and {suite}/Release.gpg; nothing else changed"))

# The new version: the packages at the top, which SHA256SUMS lists, go into
# a folder named for their version, which their .rpm files give with the
# time they were built and their packager, the .deb files' maintainer too.
if not exists(join(site, "SHA256SUMS")):
    die(f"{site} holds no SHA256SUMS, and with it the packages of a version")


def sums_of(folder):
    return {name: sum for sum, name in re.findall("^([0-9a-f]+)  (.*)$", read(site, folder, "SHA256SUMS"), re.M)}


sums = sums_of(".")
rpms = [name for name in sums if name.endswith(".rpm")]
if not rpms or not [name for name in sums if name.endswith(".deb")]:
    die(f"{site}/SHA256SUMS must list .deb and .rpm packages")
stamps = set(run("rpm", "-qp", "--qf", "%{VERSION} %{BUILDTIME} %{PACKAGER}\n", *rpms).splitlines())
stamp = len(stamps) == 1 and re.fullmatch("([0-9][0-9A-Za-z.~+]*) ([0-9]+) (.*)", *stamps)
if not stamp:
    die(f"the .rpm files are not of one version, build time and packager: {'; '.join(stamps)}")
version, epoch, maintainer = stamp.groups()
tarball = f"tally-{version}.tar.gz"
if tarball not in sums or len([name for name in sums if name.endswith(".zip")]) != 1:
    die(f"{site}/SHA256SUMS does not list {tarball} and one Windows .zip")
if exists(join(site, version)):
    die(f"{site} holds {version}/ already beside the packages of {version}")
for name in [*sums, *(name + ".sha256" for name in sums), "SHA256SUMS"]:
    if exists(join(site, name)):
        os.renames(join(site, name), join(site, version, name))

# What an earlier run here made goes first.
for name in "dists", "rpm", "winget":
    shutil.rmtree(join(site, name), ignore_errors=True)
made = "tally.sources", "tally.repo", "tally.json", "signing-key.asc", "index.html"
for name in made:
    if exists(join(site, name)):
        os.remove(join(site, name))

# The previous site's files but the indexes over all versions, as they are.
made_anew = rf"{suite}/(Release|InRelease|Release\.gpg|main/binary-[^/]+/Packages(\.gz)?)|rpm/repodata/.*"
previous = given.get("TALLY_PREVIOUS_SITE")
if previous:
    previous = os.path.abspath(previous)
    if not os.path.isdir(previous):
        die(f"the previous site, {previous}, is not a folder")
    for name in glob.glob("**", root_dir=previous, recursive=True, include_hidden=True):
        old, new = join(previous, name), join(site, name)
        if os.path.isdir(old) or name in made or re.fullmatch(made_anew, name):
            continue
        if exists(new) and not cmp(old, new, shallow=False):
            die(f"{name} differs from the one in the previous site, {previous}: a version is released once, and its "
                "files stay as they were published. A site started anew takes TALLY_PREVIOUS_SITE= (empty).")
        os.makedirs(os.path.dirname(new), exist_ok=True)
        exists(new) or shutil.copy2(old, new)

# Every version's folder, oldest first.
versions = sorted((name.split("/")[0] for name in glob.glob("*/SHA256SUMS", root_dir=site)),
                  key=lambda name: [int(part) if part.isdigit() else part for part in re.split("([0-9]+)", name)])
newest = versions[-1]

# What is new is signed; what the previous site signed stays as it was.
if key:
    run(*gpg, "--armor", "--export-options", "export-minimal", "--output", "signing-key.asc", "--export", key)
    for name in "SHA256SUMS", tarball:
        if not exists(join(site, version, name + ".asc")):
            run(*gpg, "--armor", "--detach-sign", "--output", f"{version}/{name}.asc", f"{version}/{name}")

# apt: one suite, stable, as tally depends on no release of the system; each
# architecture's Packages names the .deb files of every version, in their
# folders. By-hash copies of the indexes let a client that read an older
# InRelease, while the site is being copied, still find the ones it names.
architectures = sorted({re.sub(r".*_(.*)\.deb", r"\1", name) for name in glob.glob("*/*.deb", root_dir=site)})
for arch in architectures:
    index = f"{suite}/main/binary-{arch}/Packages"
    # It names each file as its walk from the site's top found it, ./VERSION/;
    # apt's Filename is the path below the address.
    write(index, run("apt-ftparchive", "--arch", arch, "packages", ".").replace("\nFilename: ./", "\nFilename: "))
    # Its packages command writes the index alone, uncompressed.
    run("gzip", "-9nk", index)
sign_release(" ".join(architectures), f"tally {version}{snapshot}", "DoByHash=1")


def fill(template, path, **values):
    write(path, re.sub("@([a-z_]+)@", lambda found: values[found[1]], read(here, "site", template)))


fill("tally.sources.in", "tally.sources", url=url)

# dnf: signed copies of every version's .rpm files; those of earlier
# versions are the previous site's, as they are. The repository's metadata
# records each file's time, which is its package's build time.
copies = [f"rpm/{name}" for name in rpms]
for name in rpms:
    os.makedirs(join(site, "rpm"), exist_ok=True)
    shutil.copyfile(join(site, version, name), join(site, "rpm", name))
if key:
    run("rpmsign", "--addsign", "--define", f"_gpg_name {key}", "--define", f"__gpg {gpg_program}", *copies)
run("touch", "-d", f"@{epoch}", *copies)
run("createrepo_c", "--quiet", "--revision", epoch, "--set-timestamp-to-revision", "--no-database", "rpm")
if key:
    run(*gpg, "--armor", "--detach-sign", "--output", "rpm/repodata/repomd.xml.asc", "rpm/repodata/repomd.xml")
# dnf would keep the repository's metadata two days, and see no new version
# in that time.
fill("tally.repo.in", "tally.repo", url=url)

# The summary as CMake reads project()'s DESCRIPTION, its escapes undone.
summary = re.search(r'^project\(tally .* DESCRIPTION "((\\.|[^\\"])*)"', read(top, "CMakeLists.txt"), re.M)[1]
summary = re.sub(r"\\(.)", lambda found: {"n": "\n", "t": "\t", "r": "\r"}.get(found[1], found[1]), summary)
windows = [row for row in json.loads(read(top, "cmake/targets.json")) if row["system"] == "Windows"][0]


def quoted(text):
    return json.dumps(text, ensure_ascii=False)


# A text as YAML reads it back: as it is but where YAML would read another
# (a word such as yes or null, a number, ': ' or ' #'), else a JSON string,
# which YAML reads as a double-quoted scalar.
def yaml(text):
    plain = re.fullmatch("[A-Za-z]([^:#]*[^:#\\s])?", text) and text.isascii() and text.isprintable()
    return text if plain and text.lower() not in "y n yes no on off true false null".split() else quoted(text)


# A version's Windows .zip, from its SHA256SUMS, with its sum and its one
# folder, which Scoop and winget name.
def windows_zip(folder):
    name, sum = [item for item in sums_of(folder).items() if item[0].endswith(".zip")][0]
    inner = {entry.split("/")[0] for entry in zipfile.ZipFile(join(site, folder, name)).namelist()}
    if len(inner) != 1:
        die(f"{folder}/{name} does not hold one folder")
    return name, sum, inner.pop()


# winget: the new version's three manifests where winget's community
# repository keeps them, manifests/<first letter of the publisher>/
# <publisher>/<name>/<version>/; those of earlier versions are the previous
# site's. Its release date is the packages' build day.
publisher, package = defaults["winget_publisher"], defaults["winget_name"]
id = f"{publisher}.{package}"
winget_folder = f"winget/manifests/{publisher[0].lower()}/{publisher}/{package}"
manifests = f"{winget_folder}/{version}/{id}"
zip, sum, folder = windows_zip(version)
if not exists(join(site, winget_folder, version)):
    texts = dict(id=yaml(id), version=version, manifest_version="1.10.0", url=url)
    fill("winget.version.yaml.in", f"{manifests}.yaml", **texts)
    fill("winget.locale.yaml.in", f"{manifests}.locale.en-US.yaml", **texts, publisher=yaml(defaults["publisher"]),
         license=yaml(defaults["license"]), summary=yaml(summary))
    fill("winget.installer.yaml.in", f"{manifests}.installer.yaml", **texts, zip=zip, sum=sum.upper(),
         exe=yaml(folder + "\\tally.exe"), day=time.strftime("%Y-%m-%d", time.gmtime(int(epoch))),
         arch=windows["winget_arch"])

# Scoop: the newest version's .zip as it is, tally.exe in its one folder. A
# bucket that copies the manifest reads the newest version from the site's
# own, and the .zip's hash from that version's SHA256SUMS; $version stands
# for any version.
zip, sum, folder = windows_zip(newest)
fill("tally.json.in", "tally.json", newest=newest, url=url, summary=quoted(summary),
     license=quoted(defaults["license"]), arch=windows["scoop_arch"], zip=zip, sum=sum, folder=quoted(folder),
     zip_pattern=zip.replace(newest, "$version"), folder_pattern=quoted(folder.replace(newest, "$version")))

# The pages, in HTML of the templates' own, every text escaped.
style = read(here, "site", "style.css")

# The version's page: its files, what each is for, and its entry in
# CHANGELOG.md, which cmark renders, escaping what it holds (raw HTML
# included, which it leaves out).
if not exists(join(site, version, "index.html")):
    changelog = read(top, "CHANGELOG.md")
    entry = re.search(rf"\n## {re.escape(version)} - ([0-9-]+)\n(.*)", changelog, re.S)
    dated = entry and f"Released on {entry[1]}"
    if not entry:
        entry, dated = re.search("\n## Unreleased\n()(.*)", changelog, re.S), "Not released yet"
    if not entry:
        die(f"CHANGELOG.md has no entry for {version}")
    kinds = {r"tally_[^_]+_([a-z0-9]+)\.deb": "Debian, Ubuntu and their kin, ",
             r".*\.([a-z0-9_]+)\.rpm": "Fedora, RHEL, openSUSE and their kin, ",
             r".*-linux-([a-z0-9_]+)\.tar\.gz": "Any Linux, ", r".*-windows-([a-z0-9_]+)\.zip": "Windows, ",
             re.escape(tarball) + "()": "The source"}
    files = []
    for name, sum in sums.items():
        kind = [text + found[1] for kind, text in kinds.items() if (found := re.fullmatch(kind, name))] + [""]
        shown, path = html.escape(name), join(site, version, name)
        checks = " ".join(f'<a href="{shown}.{c}">{shown}.{c}</a>' for c in ("sha256", "asc") if exists(f"{path}.{c}"))
        files.append(f'<tr><td><a href="{shown}">{shown}</a></td><td>{kind[0]}</td><td>{os.path.getsize(path)} '
                     f'bytes</td><td class="sum">{sum}</td><td>{checks}</td></tr>')
    fill("version.html.in", f"{version}/index.html", style=style, version=version, dated=dated, snapshot=snapshot,
         files="\n".join(files), changes=run("cmark", input=re.sub("\n## .*", "", entry[2], flags=re.S)))

# The site's page, made anew, with every version newest first and the
# README's Install section at the site's address. Its links to what the
# site does not hold (the source's files, other sites) keep their text
# alone: the site links nothing but its own files.
install = re.search("^## Install\n(.*?)^## ", read(top, "README.md"), re.M | re.S)[1].replace(defaults["url"], url)
install = re.sub('<a href="([^":]*)">(.*?)</a>', lambda link: link[0] if exists(join(site, link[1])) else link[2],
                 run("cmark", input=install))
install = re.sub('<a href="[^"]*:[^"]*">(.*?)</a>', r"\1", install)
fill("index.html.in", "index.html", style=style, summary=html.escape(summary),
     long=html.escape(read(here, "description.txt").strip()), newest=newest, install=install,
     snapshot=snapshot * (newest == version), versions="".join(f'<li><a href="{v}/">{v}</a></li>\n' for v in versions[::-1]),
     winget="".join(f'<li><a href="{winget_folder}/{newest}/{id}{kind}">{id}{kind}</a></li>\n'
                    for kind in (".yaml", ".locale.en-US.yaml", ".installer.yaml")))

# The packages' maintainer is the project's address: a placeholder reaches
# nobody.
if key and re.search(r"@example\.(org|com|net)>?$", maintainer):
    print(f"site: signing packages whose maintainer is '{maintainer}', a placeholder: give the address that reaches "
          "the project as TALLY_MAINTAINER=\"Name <address>\" to the release", file=sys.stderr)
signed = f"signed with {fingerprint}" if key else "UNSIGNED: apt and dnf refuse it as it is; give TALLY_SIGNING_KEY=KEYID to sign"
print(f"site: {site} is an apt and a dnf repository with Scoop and winget manifests of tally {' '.join(versions)}, {signed}")
if snapshot:
    print(f"site: {version} is a snapshot, not a release")
# Copied in this order, a client that reads the site meanwhile finds every
# file that what it read before names.
print(f"site: upload without removing anything, in this order: first the packages ({version}/, its index.html "
      f"included, and rpm/*.rpm); then the indexes ({suite}/main/ and rpm/repodata/ but repomd.xml and "
      f"repomd.xml.asc); then what signs them ({suite}/Release, {suite}/InRelease, {suite}/Release.gpg, "
      "rpm/repodata/repomd.xml and repomd.xml.asc); then signing-key.asc, tally.sources, tally.repo, tally.json "
      "and winget/; last index.html. Then remove what the site no longer holds.")
