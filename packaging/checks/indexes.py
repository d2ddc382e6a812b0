"""The site's indexes against the files that they name, as apt and dnf read
them: every entry of apt's Release, of each architecture's Packages (and its
Packages.gz) and of dnf's repomd.xml and primary.xml, with its size, every
hash that it gives, its name, version and architecture, checked against the
file; and every package of the site listed once. Each fault is said as the
publisher would act on it, with what a user would meet.

    python3 indexes.py SITE
"""
import gzip
import hashlib
import lzma
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

from report import fault, finish

site = sys.argv[1]
def read(path):
    with open(os.path.join(site, path), "rb") as f:
        return f.read()


def stanzas(text):
    """The paragraphs of a deb822 file, each a dict of its fields, a
    continued field's lines joined as they stand."""
    found = []
    for paragraph in text.split("\n\n"):
        fields, name = {}, None
        for line in paragraph.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            found.append(fields)
    return found


def named(path, where, meets):
    """The bytes of the file at `path` below the site's top, which an index
    names; None, with the fault said, where the site lacks it there."""
    full = os.path.realpath(os.path.join(site, path))
    if not full.startswith(os.path.realpath(site) + os.sep) or not os.path.isfile(full):
        fault(f"{where} names a file that the site lacks: {meets}")
        return None
    with open(full, "rb") as f:
        return f.read()


# apt's hashes by the names that its indexes give them.
apt_hashes = {"MD5sum": "md5", "MD5Sum": "md5", "SHA1": "sha1", "SHA256": "sha256", "SHA512": "sha512"}

# Release: each file that it lists, by every hash, with its size.
suite = "dists/stable"
release = stanzas(read(f"{suite}/Release").decode())[0]
listed_in_release = 0
for field, algorithm in apt_hashes.items():
    for line in release.get(field, "").splitlines():
        if not line.strip():
            continue
        digest, size, name = line.split()
        listed_in_release += 1
        path = f"{suite}/{name}"
        if not os.path.isfile(os.path.join(site, path)):
            fault(f"Release lists {name} under {field}, which the site lacks: apt update stops with '404 Not Found'")
            continue
        data = read(path)
        if len(data) != int(size):
            fault(f"Release gives {name} {size} bytes under {field}, but it has {len(data)}: "
                  "apt update stops with 'File has unexpected size'")
        if hashlib.new(algorithm, data).hexdigest() != digest:
            fault(f"Release's {field} of {name} is not the file's: apt update stops with 'Hash Sum mismatch'")
if not listed_in_release:
    fault("Release lists no index: apt finds no package")

# Packages, for each architecture: every entry against its .deb, whose
# control fields it repeats, and every .deb of the site listed once.
control_fields = {}


def control_of(path):
    if path not in control_fields:
        out = subprocess.run(["dpkg-deb", "-f", os.path.join(site, path)], capture_output=True, text=True)
        control_fields[path] = stanzas(out.stdout)[0] if out.returncode == 0 and out.stdout.strip() else None
    return control_fields[path]


debs_listed = {}
architectures = release.get("Architectures", "").split()
for arch in architectures:
    index = f"{suite}/main/binary-{arch}/Packages"
    if not os.path.isfile(os.path.join(site, index)):
        fault(f"Release names the architecture {arch}, but the site has no {index}: apt update fails for {arch}")
        continue
    text = read(index)
    if not os.path.isfile(os.path.join(site, index + ".gz")):
        fault(f"the site has no {index}.gz beside {index}")
    elif gzip.decompress(read(index + ".gz")) != text:
        fault(f"{index}.gz does not hold what {index} holds: apt reads other entries than the site shows")
    for entry in stanzas(text.decode()):
        filename = entry.get("Filename", "")
        where = f"{index}'s entry for {filename or entry.get('Package', '?')}"
        data = named(filename, where, "apt stops with '404 Not Found'")
        if data is None:
            continue
        if entry.get("Size") != str(len(data)):
            fault(f"{where} gives Size {entry.get('Size')}, but the file has {len(data)} bytes: "
                  "apt stops with 'Hash Sum mismatch'")
        hashes = [field for field in apt_hashes if field in entry]
        if "SHA256" not in hashes:
            fault(f"{where} gives no SHA256: apt refuses the package as unsigned")
        for field in hashes:
            if hashlib.new(apt_hashes[field], data).hexdigest() != entry[field]:
                fault(f"{where} gives a {field} that is not the file's: apt stops with 'Hash Sum mismatch'")
        control = control_of(filename)
        if control is None:
            fault(f"{where} names {filename}, which dpkg-deb cannot read as a package")
            continue
        for name in sorted((set(control) | set(entry)) - set(apt_hashes) - {"Filename", "Size", "Description-md5"}):
            if control.get(name) != entry.get(name):
                meets = {"Version": f"apt-get install tally={control.get('Version')} says \"Version "
                                    f"'{control.get('Version')}' for 'tally' was not found\"",
                         "Depends": "apt asks for what the package does not depend on, or leaves out what it does",
                         }.get(name, "apt shows and acts on what the index says, not what the package holds")
                fault(f"{where} gives {name} '{entry.get(name, '(none)')}', where the package says "
                      f"'{control.get(name, '(none)')}': {meets}")
        if control.get("Architecture") not in (arch, "all"):
            fault(f"{where} is a package for {control.get('Architecture')}, in {arch}'s index")
        expected = f"{control.get('Package')}_{control.get('Version')}_{control.get('Architecture')}.deb"
        if os.path.basename(filename) != expected:
            fault(f"{where}: the file is named {os.path.basename(filename)}, but its control makes it {expected}")
        debs_listed[filename] = debs_listed.get(filename, 0) + 1

for folder in sorted(os.listdir(site)):
    if os.path.isfile(os.path.join(site, folder, "SHA256SUMS")):
        for name in sorted(os.listdir(os.path.join(site, folder))):
            if name.endswith(".deb"):
                count = debs_listed.get(f"{folder}/{name}", 0)
                if count != 1:
                    fault(f"{folder}/{name} is listed {count} times in apt's indexes, not once: "
                          f"'apt install tally={folder}' finds {'no' if count == 0 else 'more than one'} package")

# dnf: repomd.xml's data files against their files, and primary.xml's
# packages against the .rpm files of rpm/.
repo = "rpm"
ns = {"repo": "http://linux.duke.edu/metadata/repo", "common": "http://linux.duke.edu/metadata/common"}


def unpacked(name, data):
    if name.endswith(".gz"):
        return gzip.decompress(data)
    if name.endswith(".xz"):
        return lzma.decompress(data)
    if name.endswith(".zst"):
        return subprocess.run(["zstd", "-dc"], input=data, capture_output=True, check=True).stdout
    return data


primary = None
repomd = ET.fromstring(read(f"{repo}/repodata/repomd.xml"))
for data_file in repomd.findall("repo:data", ns):
    kind = data_file.get("type")
    href = data_file.find("repo:location", ns).get("href")
    where = f"repomd.xml's {kind} ({href})"
    data = named(f"{repo}/{href}", where, "dnf stops with 'Cannot download repodata'")
    if data is None:
        continue
    for tag, content in (("", data), ("open-", None)):
        checksum = data_file.find(f"repo:{tag}checksum", ns)
        size = data_file.find(f"repo:{tag}size", ns)
        if checksum is None:
            if not tag:
                fault(f"{where} gives no checksum: dnf cannot check it")
            continue
        if content is None:
            content = unpacked(href, data)
        if hashlib.new(checksum.get("type"), content).hexdigest() != checksum.text:
            fault(f"{where} gives a {tag}checksum that is not the file's: dnf says \"checksum doesn't match\" "
                  "and finds no tally")
        if size is not None and int(size.text) != len(content):
            fault(f"{where} gives a {tag}size of {size.text}, but it has {len(content)} bytes: dnf refuses it")
    if kind == "primary":
        primary = ET.fromstring(unpacked(href, data))
if primary is None:
    fault("repomd.xml names no primary data: dnf finds no package")
    primary = ET.fromstring("<metadata/>")

rpms_listed = {}
for package in primary.findall("common:package", ns):
    href = package.find("common:location", ns).get("href")
    where = f"primary.xml's entry for {href}"
    data = named(f"{repo}/{href}", where, "dnf stops with 'Cannot download'")
    if data is None:
        continue
    checksum = package.find("common:checksum", ns)
    if hashlib.new(checksum.get("type"), data).hexdigest() != checksum.text:
        fault(f"{where} gives a checksum that is not the file's: dnf stops with 'Checksum doesn't match'")
    if package.find("common:size", ns).get("package") != str(len(data)):
        fault(f"{where} gives a size that is not the file's {len(data)} bytes: dnf stops with 'Package does not "
              "match intended download'")
    version = package.find("common:version", ns)
    said = " ".join([package.findtext("common:name", "", ns), package.findtext("common:arch", "", ns),
                     version.get("epoch"), version.get("ver"), version.get("rel")])
    header = subprocess.run(["rpm", "-qp", "--nosignature", "--qf", "%{NAME} %{ARCH} %{EPOCHNUM} %{VERSION} "
                             "%{RELEASE}", os.path.join(site, repo, href)], capture_output=True, text=True).stdout
    if said != header:
        fault(f"{where} says '{said}' (name, arch, epoch, version, release), where the package says '{header}': "
              "dnf installs what the index promises, or nothing")
    rpms_listed[href] = rpms_listed.get(href, 0) + 1
for name in sorted(os.listdir(os.path.join(site, repo))):
    if name.endswith(".rpm") and rpms_listed.get(name, 0) != 1:
        fault(f"{repo}/{name} is listed {rpms_listed.get(name, 0)} times in primary.xml, not once")

finish(f"indexes: Release's {listed_in_release} entries, {sum(debs_listed.values())} .deb entries of "
      f"{len(architectures)} architectures and {sum(rpms_listed.values())} .rpm entries match their files")
