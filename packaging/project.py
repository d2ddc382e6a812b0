# What the release's scripts read of the project: its names
# (defaults.json), version, descriptions, the keys that KEYS lists and the
# releases in CHANGELOG.md. Configure runs it for the .deb's texts and the
# .rpm's changelog, the packages' date, and the facts of a target that no
# toolchain file gives:
#
#   python3 packaging/project.py texts FOLDER CONTACT   # prints DAY EPOCH
#   python3 packaging/project.py target SYSTEM TRIPLET DEB_ARCH PROCESSOR
#   python3 packaging/project.py version
import calendar, dataclasses, functools, json, os, re, shutil, subprocess, sys, time

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(here)


def die(text):
    sys.exit(f"{os.path.basename(sys.argv[0]).removesuffix('.py')}: {text}")


def read(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as file:
        return file.read()


# Written anew only when it changes, so that a configure does not make the
# packages again.
def write(path, text):
    if os.path.exists(path) and read(path) == text:
        return
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as file:
        file.write(text)


def fill(template, path, **values):
    write(path, re.sub("@([a-z0-9_]+)@", lambda found: values[found[1]], read(f"{here}/{template}")))


defaults = json.loads(read(f"{here}/defaults.json"))
summary = defaults["summary"]
long = read(f"{here}/description.txt").strip()


def settings(arguments, names):
    given = {}
    for setting in arguments:
        name, equals, given[name] = setting.partition("=")
        if not equals or name not in names:
            die(f"'{setting}' is not a setting NAME=VALUE, NAME one of {' '.join(names)}")
    return given


def targets():
    return json.loads(read(f"{top}/cmake/targets.json"))


def version():
    return re.search(r"^project\(tally VERSION ([0-9.]+) ", read(f"{top}/CMakeLists.txt"), re.M)[1]


# The fingerprints that KEYS lists, which users compare a signature's with.
keys_file = f"{top}/KEYS"
listed_keys = [line.replace(" ", "").upper() for line in re.findall(
    "^ *[0-9A-Fa-f][0-9A-Fa-f ]*$", os.path.exists(keys_file) and read(keys_file) or "", re.M)]


# A long text as Debian's control files hold it.
def debian_text(text):
    return re.sub("^ $", " .", " " + text.replace("\n", "\n "), flags=re.M)


@dataclasses.dataclass
class Entry:
    version: str
    epoch: int
    distribution: str
    markdown: str
    notes: str


def numbers(version):
    return [int(part) for part in version.split(".") if part]


# The releases in CHANGELOG.md, newest first, each with its version, the
# midnight of its day (UTC) in seconds since 1970, its notes in Markdown and
# in Debian's form: a new version has its date and notes in one place. While
# the next release is made, an "## Unreleased" section may stand at the top:
# the project's version is then the next one, newer than every release
# below, and the packages name it a snapshot. It stops where the newest
# release, or the next version, is not the project's version.
@functools.cache
def releases():
    project, entries = version(), []
    for line in read(f"{top}/CHANGELOG.md").splitlines():
        heading = re.fullmatch(r"## ([0-9][0-9.]*) - ([0-9]{4}-[0-9]{2}-[0-9]{2})", line)
        if line == "## Unreleased":
            if entries:
                die("CHANGELOG.md: '## Unreleased' belongs at the top, above every release")
            entries.append(Entry(project, None, "UNRELEASED", "", "  * Snapshot: not released yet.\n"))
        elif heading:
            release, day = heading.groups()
            try:
                epoch = calendar.timegm(time.strptime(day, "%Y-%m-%d"))
            except ValueError:
                die(f"CHANGELOG.md: release {release} is dated {day}, which is no day")
            if entries[:1] and entries[0].epoch is None and numbers(release) >= numbers(project):
                die(f"CHANGELOG.md has an Unreleased section, but the project's version, {project}, is not newer "
                    f"than its release {release}: set the next version in CMakeLists.txt")
            # Newest first: each release is older than the one above it.
            if entries and entries[-1].epoch is not None and numbers(release) >= numbers(entries[-1].version):
                die(f"CHANGELOG.md: release {release} stands below {entries[-1].version}, which is not newer")
            entries.append(Entry(release, epoch, "unstable", "", ""))
        elif line.startswith("## "):
            die("CHANGELOG.md: a release begins '## VERSION - YYYY-MM-DD' (or '## Unreleased' above them all, for "
                f"the next one), not '{line}'")
        elif entries:
            entries[-1].markdown += line + "\n"
            # "### Added" opens a group; its items, and their wrapped lines,
            # are indented under it.
            line = line.replace("`", "")
            for start, indent in ("### ", "  * "), ("- ", "    - "), ("  ", "      "):
                if line.startswith(start):
                    entries[-1].notes += indent + line[len(start):] + "\n"
                    break
    if not entries or entries[0].epoch is not None and entries[0].version != project:
        die(f"CHANGELOG.md's newest release is '{entries[0].version if entries else ''}', but the project's "
            f"version is {project}: write its notes there first")
    # A snapshot is dated by its commit (or SOURCE_DATE_EPOCH), and after
    # the release before it: the same sources give the same packages, and
    # Debian's changelog dates each entry after the one below it.
    if entries[0].epoch is None:
        epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
        if not epoch and shutil.which("git"):
            epoch = subprocess.run(["git", "-C", top, "log", "-1", "--format=%ct"], capture_output=True,
                                   text=True).stdout.strip()
        epoch = int(epoch) if epoch.isdigit() else int(time.time())
        entries[0].epoch = max([epoch // 86400 * 86400] + [entry.epoch + 86400 for entry in entries[1:2]])
    return entries


# Debian's changelog of every release, each version followed by `revision`
# where one is given ("-1" for a package built from the source tarball).
def debian_changelog(contact, revision=""):
    return "\n".join(f"tally ({entry.version}{revision}) {entry.distribution}; urgency=medium\n\n{entry.notes}\n"
                     f" -- {contact}  {time.strftime('%a, %d %b %Y %H:%M:%S +0000', time.gmtime(entry.epoch))}\n"
                     for entry in releases())


# rpm's, each version as VERSION-RELEASE: Debian's notes two spaces less
# indented, each group an item too. A % of the contact's is %%, which rpm
# does not take for a macro.
def rpm_changelog(contact, release):
    contact, entries = contact.replace("%", "%%"), []
    for entry in releases():
        day = time.gmtime(entry.epoch)
        notes = re.sub(r"^\* ", "- ", re.sub("^  ", "", entry.notes, flags=re.M), flags=re.M)
        entries.append(f"* {time.strftime('%a %b', day)} {day.tm_mday} {day.tm_year} {contact} - "
                       f"{entry.version}-{release}\n{notes}")
    return "\n".join(entries)


# The facts (uname, deb_arch, rpm_arch) of the release's target of `system`
# whose triplet is the compiler's; where several share it (one compiler may
# build two targets) or none has it, of the one whose Debian architecture
# dpkg-architecture names for the triplet; else of the one whose processor
# is `processor`; none where none is found.
def target_of(system, triplet, deb_arch, processor):
    rows = [row for row in targets() if row["system"] == system]
    for value, fact in (triplet, "triplet"), (deb_arch, "deb_arch"), (processor, "uname"):
        if value and len(found := [row for row in rows if row.get(fact) == value]) == 1:
            return [found[0].get(fact, "") for fact in ("uname", "deb_arch", "rpm_arch")]
    return []


if __name__ == "__main__":
    command = sys.argv[1:2]
    if command == ["version"] and len(sys.argv) == 2:
        print(version())
    elif command == ["texts"] and len(sys.argv) == 4:
        folder, contact = sys.argv[2:]
        write(f"{folder}/changelog", debian_changelog(contact))
        write(f"{folder}/description", debian_text(long))
        write(f"{folder}/rpm-changelog", rpm_changelog(contact, 1))
        epoch = releases()[0].epoch
        print(time.strftime("%Y-%m-%d", time.gmtime(epoch)), epoch)
    elif command == ["target"] and len(sys.argv) == 6:
        # A CMake list, which no fact's word holds a semicolon of.
        print(";".join(target_of(*sys.argv[2:])))
    else:
        die("project.py texts FOLDER CONTACT, target SYSTEM TRIPLET DEB_ARCH PROCESSOR, or version")
