# Makes a site to serve as it is at TALLY_RELEASE_URL of a folder that holds
# one version's packages at its top, as the release gathers them (with
# their .sha256 files and SHA256SUMS), keeping every version of the site
# published before (TALLY_PREVIOUS_SITE); the settings are the release's
# (doc/building.md):
#
#   python3 packaging/site.py make DIR [NAME=VALUE ...]
#
# The version's files go into VERSION/, with the signatures of SHA256SUMS and
# the source tarball, and index.html, a page of its files and its entry in
# CHANGELOG.md. The previous site's files are kept as they are; a version
# that it holds must come with the same bytes; the indexes over all versions
# are made anew:
# - index.html: what tally is, the README's Install section, every version;
# - dists/stable/: an apt repository of every version's .deb files, and
#   tally.sources. Its Release carries the time it is signed as Date, a
#   Valid-Until TALLY_VALID_DAYS later and Acquire-By-Hash;
# - rpm/: a dnf repository of signed copies of the .rpm files, and tally.repo
#   for dnf, yum and zypper;
# - tally.json, a Scoop manifest of the newest Windows .zip, which follows new
#   versions; winget/manifests/: winget's of each version, laid out as its
#   community repository does.
# With a key it signs what is new and writes the public key,
# signing-key.asc. The texts are the packages', put in the templates of
# packaging/site/ quoted as each format wants.
#
# apt refuses a Release past its Valid-Until. This re-dates and re-signs the
# apt repository of a site, changing nothing else (a publisher runs it from
# a timer, well within TALLY_VALID_DAYS):
#
#   python3 packaging/site.py resign DIR TALLY_SIGNING_KEY=KEYID [TALLY_VALID_DAYS=DAYS]
#
# Both end by printing the order in which to upload what they made.
import glob, html, json, os, re, shutil, subprocess, sys, time, zipfile
from filecmp import cmp
from os.path import exists

sys.dont_write_bytecode = True  # nothing written into the sources
from project import (defaults, die, fill, here, keys_file, listed_keys, long, read, releases, settings, summary,
                     targets, top, write)

if sys.argv[1:2] not in (["make"], ["resign"]) or len(sys.argv) < 3:
    die("name what to do and the folder: site.py make|resign DIR [NAME=VALUE ...]")
given = settings(sys.argv[3:],
                 "TALLY_PREVIOUS_SITE TALLY_RELEASE_URL TALLY_SIGNING_KEY TALLY_VALID_DAYS TALLY_SNAPSHOT".split())
site, previous = (path and os.path.abspath(path) for path in (sys.argv[2], given.get("TALLY_PREVIOUS_SITE")))
if not os.path.isdir(site):
    die(f"{site} is not a folder")
os.chdir(site)
url = given.get("TALLY_RELEASE_URL", defaults["url"]).rstrip("/")
# The address goes into apt's and dnf's files, which cannot quote it, and
# into the commands on the pages, as it is.
if not re.fullmatch(r"[a-z][a-z0-9+.-]*://[^]\s\"'\\#?[{}$<>&]+", url):
    die(f"TALLY_RELEASE_URL is '{url}', not a plain address such as https://example.org/tally, as tally.sources "
        "(deb822) and tally.repo (INI) must hold it")
days = given.get("TALLY_VALID_DAYS", "21")
if not re.fullmatch("[1-9][0-9]{0,2}", days) or int(days) > 366:
    die(f"TALLY_VALID_DAYS is '{days}', not a number of days from 1 to 366")
key = given.get("TALLY_SIGNING_KEY")
if sys.argv[1] == "resign" and not key:
    die("re-signing needs the key: TALLY_SIGNING_KEY=KEYID")
snapshot = ", a snapshot: not a release" * (given.get("TALLY_SNAPSHOT", "").upper() in ("ON", "YES", "TRUE", "1"))

# Its tools are the release's.
missing = subprocess.run([f"{here}/tools.sh", "site"] + ["signing"] * bool(key), capture_output=True, text=True)
if missing.returncode:
    die("these are missing:\n  " + missing.stdout.strip().replace("\n", "\n  "))


def run(*command, input=None):
    done = subprocess.run(command, input=input, capture_output=True, encoding="utf-8", errors="surrogateescape")
    if done.returncode:
        die(f"'{' '.join(command)}' failed: {done.stderr}")
    return done.stdout


def field(text, name):
    return (re.findall(f"^{name}: (.*)", text, re.M) or [""])[0]


# rpmsign is told which gpg (Debian's rpm names a gpg2 that Debian lacks),
# so gpg is found by its full name.
gpg_program = shutil.which("gpg")
gpg = [gpg_program, "--batch", "--yes", "--local-user", key, "--digest-algo", "SHA512", "--armor", "--output"]


def sign(file, signature=None):
    run(*gpg, signature or f"{file}.asc", "--detach-sign", file)


if key:
    # One key, and one that can sign: a name that matched several would sign
    # with one and publish them all.
    keys = run(gpg_program, "--batch", "--with-colons", "--list-secret-keys", "--", key)
    if (count := len(re.findall("^sec:", keys, re.M))) != 1:
        die(f"TALLY_SIGNING_KEY '{key}' names {count} secret keys, not one")
    fingerprint = re.search("^fpr:+([0-9A-F]+):", keys, re.M)[1]
    # Users compare the key with the fingerprints that KEYS lists, from the
    # source tree rather than from the site that serves the key.
    if fingerprint not in listed_keys:
        print(f"site: signing with the key {fingerprint}, which {keys_file} does not list (it lists "
              f"{', '.join(listed_keys) or 'no key'}): users who compare the key with KEYS, as the README tells them, "
              "will refuse it. If it is the project's key, write its fingerprint there.", file=sys.stderr)

# apt's Release, signed: a copy served long after, or replayed, is refused
# once past its Valid-Until.
suite = "dists/stable"


def sign_release(architectures, description, *options):
    # It lists the indexes alone, not the Release and signatures of a site
    # re-signed. Its Date is now; ValidTime gives Valid-Until from it.
    settings = (f"Architectures={architectures}", f"Description={description}", f"ValidTime={int(days) * 86400}",
                *"Origin=tally Label=tally Suite=stable Codename=stable Components=main Acquire-By-Hash=yes "
                "Default-Patterns=false Patterns::=Packages*".split())
    output = run("apt-ftparchive", *options, *(f"-oAPT::FTPArchive::Release::{o}" for o in settings), "release", suite)
    date, until = field(output, "Date"), field(output, "Valid-Until")
    if not (date and until):
        die(f"apt-ftparchive wrote a Release without Date and Valid-Until:\n{output}")
    write(f"{suite}/Release", output)
    if key:
        run(*gpg, f"{suite}/InRelease", "--clearsign", f"{suite}/Release")
        sign(f"{suite}/Release", f"{suite}/Release.gpg")
    print(f"site: {suite}/Release is dated {date} and valid until {until}")


if sys.argv[1] == "resign":
    if not exists(f"{suite}/Release"):
        die(f"{site} holds no {suite}/Release to re-sign")
    release = read(f"{suite}/Release")
    sign_release(field(release, "Architectures"), field(release, "Description") or "tally")
    print(f"site: upload {suite}/Release, {suite}/InRelease and {suite}/Release.gpg; nothing else changed")
    sys.exit()

# The packages at the top, which SHA256SUMS lists, go into a folder named
# for their version, which their .rpm files give with the time they were
# built and their packager, the .deb files' maintainer too.
if not exists("SHA256SUMS"):
    die(f"{site} holds no SHA256SUMS, and with it the packages of a version")


def sums_of(folder):
    return dict(line.split("  ")[::-1] for line in read(f"{folder}/SHA256SUMS").splitlines())


sums = sums_of(".")
rpms = [name for name in sums if name.endswith(".rpm")]
if not rpms or not [name for name in sums if name.endswith(".deb")]:
    die(f"{site}/SHA256SUMS must list .deb and .rpm packages")
stamps = set(run("rpm", "-qp", "--qf", "%{VERSION} %{BUILDTIME} %{PACKAGER}\n", *rpms).splitlines())
if not (stamp := len(stamps) == 1 and re.fullmatch("([0-9][0-9A-Za-z.~+]*) ([0-9]+) (.*)", *stamps)):
    die(f"the .rpm files are not of one version, build time and packager: {'; '.join(stamps)}")
version, epoch, maintainer = stamp.groups()
tarball = f"tally-{version}.tar.gz"
if tarball not in sums or len([name for name in sums if name.endswith(".zip")]) != 1:
    die(f"{site}/SHA256SUMS does not list {tarball} and one Windows .zip")
if exists(version):
    die(f"{site} holds {version}/ already beside the packages of {version}")
for name in [*sums, *(name + ".sha256" for name in sums), "SHA256SUMS"]:
    if exists(name):
        os.renames(name, f"{version}/{name}")

# What an earlier run here made goes first; of the previous site, all but
# the indexes over all versions is kept.
for name in "dists", "rpm", "winget":
    shutil.rmtree(name, ignore_errors=True)
made = "tally.sources", "tally.repo", "tally.json", "signing-key.asc", "index.html"
for name in made:
    if exists(name):
        os.remove(name)
made_anew = rf"{suite}/(Release|InRelease|Release\.gpg|main/binary-[^/]+/Packages(\.gz)?)|rpm/repodata/.*"
if previous and not os.path.isdir(previous):
    die(f"the previous site, {previous}, is not a folder")
for name in glob.glob("**", root_dir=previous, recursive=True, include_hidden=True) if previous else ():
    if os.path.isdir(old := f"{previous}/{name}") or name in made or re.fullmatch(made_anew, name):
        continue
    if exists(name) and not cmp(old, name, shallow=False):
        die(f"{name} differs from the one in the previous site, {previous}: a version is released once, and its "
            "files stay as they were published. A site started anew takes TALLY_PREVIOUS_SITE= (empty).")
    if not exists(name):
        os.makedirs(os.path.dirname(name) or ".", exist_ok=True)
        shutil.copy2(old, name)

versions = sorted((os.path.dirname(name) for name in glob.glob("*/SHA256SUMS")),
                  key=lambda name: [int(part) if part.isdigit() else part for part in re.split("([0-9]+)", name)])
newest = versions[-1]

# What the previous site signed stays as it was.
if key:
    run(*gpg, "signing-key.asc", "--export-options", "export-minimal", "--export", key)
    for name in f"{version}/SHA256SUMS", f"{version}/{tarball}":
        if not exists(f"{name}.asc"):
            sign(name)

# apt: one suite, stable, as tally depends on no release of the system; each
# architecture's Packages names the .deb files of every version. By-hash
# copies of the indexes let a client that read an older InRelease, while the
# site is being copied, still find the ones it names.
architectures = sorted({re.sub(r".*_(.*)\.deb", r"\1", name) for name in glob.glob("*/*.deb")})
for arch in architectures:
    index = f"{suite}/main/binary-{arch}/Packages"
    # It names each file as its walk from the site's top found it, ./VERSION/;
    # apt's Filename is the path below the address.
    write(index, run("apt-ftparchive", "--arch", arch, "packages", ".").replace("\nFilename: ./", "\nFilename: "))
    # Its packages command writes the index alone, uncompressed.
    run("gzip", "-9nk", index)
sign_release(" ".join(architectures), f"tally {version}{snapshot}", "-oAPT::FTPArchive::DoByHash=1")


fill("site/tally.sources.in", "tally.sources", url=url)

# dnf: the repository's metadata records each file's time, which is its
# package's build time.
os.makedirs("rpm", exist_ok=True)
copies = [shutil.copyfile(f"{version}/{name}", f"rpm/{name}") for name in rpms]
if key:
    run("rpmsign", "--addsign", "--define", f"_gpg_name {key}", "--define", f"__gpg {gpg_program}", *copies)
run("touch", "-d", f"@{epoch}", *copies)
run("createrepo_c", "--quiet", "--revision", epoch, "--set-timestamp-to-revision", "--no-database", "rpm")
if key:
    sign("rpm/repodata/repomd.xml")
# dnf would keep the repository's metadata two days, and see no new version
# in that time.
fill("site/tally.repo.in", "tally.repo", url=url)

windows = [row for row in targets() if row["system"] == "Windows"][0]


def quoted(text):
    return json.dumps(text, ensure_ascii=False)


# A text as it is where YAML reads it back as that text (not a word such as
# yes or null, a number, ': ' or ' #'), else a JSON string, which YAML reads
# as a double-quoted scalar.
def yaml(text):
    plain = re.fullmatch("[A-Za-z]([^:#]*[^:#\\s])?", text) and text.isascii() and text.isprintable()
    return text if plain and text.lower() not in "y n yes no on off true false null".split() else quoted(text)


def windows_zip(folder):
    name, sum = [item for item in sums_of(folder).items() if item[0].endswith(".zip")][0]
    if len(inner := {entry.split("/")[0] for entry in zipfile.ZipFile(f"{folder}/{name}").namelist()}) != 1:
        die(f"{folder}/{name} does not hold one folder")
    return name, sum, inner.pop()


# winget: the manifests' folder is named for the publisher's first letter,
# the publisher and the name; the release date is the packages' build day.
publisher, package = defaults["winget_publisher"], defaults["winget_name"]
id = f"{publisher}.{package}"
winget = f"winget/manifests/{publisher[0].lower()}/{publisher}/{package}"
zip, sum, folder = windows_zip(version)
for kind, name in ("version", ""), ("locale", ".locale.en-US"), ("installer", ".installer"):
    if not exists(f"{winget}/{version}/{id}{name}.yaml"):
        fill(f"site/winget.{kind}.yaml.in", f"{winget}/{version}/{id}{name}.yaml", id=yaml(id), version=version,
             url=url, manifest_version="1.10.0", publisher=yaml(defaults["publisher"]),
             license=yaml(defaults["license"]), summary=yaml(summary), zip=zip, sum=sum.upper(),
             exe=yaml(folder + "\\tally.exe"), arch=windows["winget_arch"],
             day=time.strftime("%Y-%m-%d", time.gmtime(int(epoch))))

# Scoop: a bucket that copies the manifest reads the newest version from the
# site's own, and the .zip's hash from that version's SHA256SUMS; $version
# stands for any version.
zip, sum, folder = windows_zip(newest)
fill("site/tally.json.in", "tally.json", newest=newest, url=url, summary=quoted(summary),
     license=quoted(defaults["license"]), arch=windows["scoop_arch"], zip=zip, sum=sum, folder=quoted(folder),
     zip_pattern=zip.replace(f"-{newest}-", "-$version-"), folder_pattern=quoted(folder.replace(f"-{newest}-", "-$version-")))

# The pages, in HTML of the templates' own, every text escaped; a version's
# entry in CHANGELOG.md is rendered by cmark, which escapes what it holds
# (raw HTML included, which it leaves out).
style = read(f"{here}/site/style.css")
if not exists(f"{version}/index.html"):
    if not (entry := [entry for entry in releases() if entry.version == version]):
        die(f"CHANGELOG.md has no entry for {version}")
    entry = entry[0]
    dated = "Not released yet" if entry.distribution == "UNRELEASED" else "Released on " + time.strftime(
        "%Y-%m-%d", time.gmtime(entry.epoch))
    kinds = {r"_([a-z0-9]+)\.deb": "Debian, Ubuntu and their kin, ",
             r"\.([a-z0-9_]+)\.rpm": "Fedora, RHEL, openSUSE and their kin, ",
             r"-linux-([a-z0-9_]+)\.tar\.gz": "Any Linux, ", r"-windows-([a-z0-9_]+)\.zip": "Windows, ",
             re.escape(tarball) + "()": "The source"}
    files = []
    for name, sum in sums.items():
        kind = [text + found[1] for kind, text in kinds.items() if (found := re.search(kind + "$", name))] + [""]
        shown, path = html.escape(name), f"{version}/{name}"
        checks = " ".join(f'<a href="{shown}.{c}">{shown}.{c}</a>' for c in ("sha256", "asc") if exists(f"{path}.{c}"))
        files.append(f'<tr><td><a href="{shown}">{shown}</a></td><td>{kind[0]}</td><td>{os.path.getsize(path)} '
                     f'bytes</td><td class="sum">{sum}</td><td>{checks}</td></tr>')
    fill("site/version.html.in", f"{version}/index.html", style=style, version=version, dated=dated, snapshot=snapshot,
         files="\n".join(files), changes=run("cmark", input=entry.markdown))

# The top page takes the README's Install section, at the site's address.
# Its links to what the site does not hold (the source's files, other
# sites) keep their text alone: the site links nothing but its own files.
install = re.search("^## Install\n(.*?)^## ", read(f"{top}/README.md"), re.M | re.S)[1].replace(defaults["url"], url)
install = re.sub('<a href="([^"]*)">(.*?)</a>', lambda link: link[0] if re.fullmatch("[^:/][^:]*", link[1]) and
                 exists(link[1]) else link[2], run("cmark", input=install))
fill("site/index.html.in", "index.html", style=style, summary=html.escape(summary), install=install,
     long=html.escape(long), newest=newest, snapshot=snapshot * (newest == version),
     versions="".join(f'<li><a href="{name}/">{name}</a></li>\n' for name in versions[::-1]),
     winget="".join(f'<li><a href="{winget}/{newest}/{id}{name}.yaml">{id}{name}.yaml</a></li>\n'
                    for name in ("", ".locale.en-US", ".installer")))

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
