# Makes a folder of release packages (the .deb, .rpm, .tar.gz and .zip files,
# their .sha256 files and SHA256SUMS, as the release gathers them) a site
# that can be served as it is at TALLY_RELEASE_URL:
#
#   cmake -DTALLY_SITE=dist [-DTALLY_RELEASE_URL=https://...] [-DTALLY_SIGNING_KEY=KEYID] -P packaging/site.cmake
#
# It adds, beside the packages:
# - dists/stable/: an apt repository of the .deb files, for every
#   architecture among them, and tally.sources for apt;
# - rpm/: a dnf repository of copies of the .rpm files, and tally.repo for
#   dnf, yum and zypper;
# - tally.json, a Scoop manifest, and winget/, winget's manifests, for the
#   Windows .zip.
# With a key (a GnuPG key id, from gpg's usual GNUPGHOME) it also signs
# SHA256SUMS (SHA256SUMS.asc), the apt repository (InRelease and
# Release.gpg), the rpm copies and the dnf repository (repomd.xml.asc), and
# writes the public key, signing-key.asc. Signatures carry the time they are
# made, so the .rpm files that rpm/ holds signed stand apart from the plain
# ones that SHA256SUMS lists: without a key, and apart from what the
# signatures touch, the same packages give the same site byte for byte. The
# repositories' dates are the packages' own build time.

cmake_minimum_required(VERSION 3.25)
if(NOT TALLY_SITE)
  message(FATAL_ERROR "site: name the folder of packages: -DTALLY_SITE=DIR")
endif()
get_filename_component(site ${TALLY_SITE} ABSOLUTE)
if(NOT DEFINED TALLY_RELEASE_URL)
  include(${CMAKE_CURRENT_LIST_DIR}/defaults.cmake)
  set(TALLY_RELEASE_URL "${tally_default_url}")
endif()
string(REGEX REPLACE "/+$" "" url "${TALLY_RELEASE_URL}")
# The address goes into JSON, YAML and apt's and dnf's files as it is.
if(NOT url MATCHES "^[a-z][a-z0-9+.-]*://[^] \t\"'\\\\#?[{}]+$")
  message(FATAL_ERROR "site: TALLY_RELEASE_URL is '${TALLY_RELEASE_URL}', not a plain address such as "
                      "https://example.org/tally")
endif()
set(key "${TALLY_SIGNING_KEY}")

# Its tools, each with the Debian package that has it, are the release's.
include(${CMAKE_CURRENT_LIST_DIR}/tools.cmake)
set(tools ${tally_site_tools})
if(key)
  list(APPEND tools ${tally_signing_tools})
endif()
tally_missing_tools(missing ${tools})
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "site: these are missing:\n  ${missing}")
endif()

# Runs a command in the site, its output kept in `output`.
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${site} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "site: '${ARGN}' failed: ${errors}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# rpmsign is told which gpg to run, so gpg is found by its full name.
find_program(gpg_program gpg NO_CACHE)
set(gpg ${gpg_program} --batch --yes --local-user ${key} --digest-algo SHA512)
if(key)
  # One key, and one that can sign: a name that matched several would sign
  # with one and publish them all.
  run(${gpg_program} --batch --with-colons --list-secret-keys -- ${key})
  string(REGEX MATCHALL "(^|\n)sec:" keys "${output}")
  list(LENGTH keys count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "site: TALLY_SIGNING_KEY '${key}' names ${count} secret keys, not one")
  endif()
endif()

file(GLOB debs RELATIVE ${site} ${site}/*.deb)
file(GLOB rpms RELATIVE ${site} ${site}/*.rpm)
file(GLOB zips RELATIVE ${site} ${site}/*-windows-*.zip)
list(LENGTH zips zip_count)
if(NOT debs OR NOT rpms OR NOT zip_count EQUAL 1 OR NOT EXISTS ${site}/SHA256SUMS)
  message(FATAL_ERROR "site: ${site} must hold .deb and .rpm packages, one Windows .zip and SHA256SUMS")
endif()

# The version and the time are the packages' own.
run(rpm -qp --qf "%{VERSION} %{BUILDTIME}\n" ${rpms})
string(REGEX MATCHALL "[^\n]+" stamps "${output}")
list(REMOVE_DUPLICATES stamps)
list(LENGTH stamps count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "site: the .rpm files are of more than one version or time: ${stamps}")
endif()
separate_arguments(stamps UNIX_COMMAND "${stamps}")
list(GET stamps 0 version)
list(GET stamps 1 epoch)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP day "%Y-%m-%d" UTC)

# What an earlier run here made goes first.
file(REMOVE_RECURSE ${site}/dists ${site}/rpm ${site}/winget)
file(REMOVE ${site}/tally.sources ${site}/tally.repo ${site}/tally.json ${site}/signing-key.asc
     ${site}/SHA256SUMS.asc)

if(key)
  run(${gpg} --armor --export-options export-minimal --output signing-key.asc --export ${key})
  run(${gpg} --armor --detach-sign --output SHA256SUMS.asc SHA256SUMS)
endif()

# apt: one suite, stable, as tally depends on no release of the system; each
# architecture's Packages names its .deb at the top of the site.
set(suite dists/stable)
set(architectures "")
foreach(deb IN LISTS debs)
  run(apt-ftparchive packages ${deb})
  if(NOT output MATCHES "\nArchitecture: ([a-z0-9]+)\n")
    message(FATAL_ERROR "site: apt-ftparchive found no architecture in ${deb}")
  endif()
  set(arch ${CMAKE_MATCH_1})
  if(arch IN_LIST architectures)
    message(FATAL_ERROR "site: two .deb files for ${arch}")
  endif()
  list(APPEND architectures ${arch})
  file(WRITE ${site}/${suite}/main/binary-${arch}/Packages "${output}")
  run(gzip -9nk ${suite}/main/binary-${arch}/Packages)
endforeach()
list(SORT architectures)
list(JOIN architectures " " architectures)
set(release APT::FTPArchive::Release)
# Release is written once apt-ftparchive is done, so that it does not list
# itself.
run(apt-ftparchive -o ${release}::Origin=tally -o ${release}::Label=tally -o ${release}::Suite=stable
    -o ${release}::Codename=stable -o ${release}::Components=main -o "${release}::Architectures=${architectures}"
    -o "${release}::Date=${date}" -o "${release}::Description=tally ${version}" release ${suite})
file(WRITE ${site}/${suite}/Release "${output}")
if(key)
  run(${gpg} --clearsign --output ${suite}/InRelease ${suite}/Release)
  run(${gpg} --armor --detach-sign --output ${suite}/Release.gpg ${suite}/Release)
endif()
file(WRITE ${site}/tally.sources
     "# tally's apt repository: put this file in /etc/apt/sources.list.d/ and its key,
# ${url}/signing-key.asc, in /etc/apt/keyrings/tally.asc.
Types: deb
URIs: ${url}
Suites: stable
Components: main
Signed-By: /etc/apt/keyrings/tally.asc
")

# dnf: the repository's metadata records each file's time, which is the
# packages' too.
file(MAKE_DIRECTORY ${site}/rpm)
set(copies "")
foreach(rpm IN LISTS rpms)
  file(COPY_FILE ${site}/${rpm} ${site}/rpm/${rpm})
  list(APPEND copies rpm/${rpm})
endforeach()
# rpmsign is told which gpg: Debian's rpm names a gpg2 that Debian lacks.
if(key)
  run(rpmsign --addsign --define "_gpg_name ${key}" --define "__gpg ${gpg_program}" ${copies})
endif()
run(touch -d @${epoch} ${copies})
run(createrepo_c --quiet --revision ${epoch} --set-timestamp-to-revision --no-database rpm)
if(key)
  run(${gpg} --armor --detach-sign --output rpm/repodata/repomd.xml.asc rpm/repodata/repomd.xml)
endif()
file(WRITE ${site}/tally.repo
     "# tally's dnf repository: put this file in /etc/yum.repos.d/ (dnf and yum), or
# add it with zypper addrepo.
[tally]
name=tally
baseurl=${url}/rpm
enabled=1
gpgcheck=1
repo_gpgcheck=1
gpgkey=${url}/signing-key.asc
")

# Scoop and winget install the .zip as it is, tally.exe in its one folder.
file(SHA256 ${site}/${zips} zip_sum)
string(TOUPPER ${zip_sum} zip_sum_upper)
string(REGEX REPLACE "\\.zip$" "" zip_folder ${zips})
file(WRITE ${site}/tally.json
     "{
    \"version\": \"${version}\",
    \"description\": \"Names the most frequent of s, d and o in a word\",
    \"homepage\": \"${url}\",
    \"license\": \"MIT\",
    \"architecture\": {
        \"64bit\": {
            \"url\": \"${url}/${zips}\",
            \"hash\": \"${zip_sum}\",
            \"extract_dir\": \"${zip_folder}\"
        }
    },
    \"bin\": \"tally.exe\"
}
")
set(id TallyAuthors.Tally)
set(manifest_version 1.6.0)
file(WRITE ${site}/winget/${id}.yaml
     "PackageIdentifier: ${id}
PackageVersion: ${version}
DefaultLocale: en-US
ManifestType: version
ManifestVersion: ${manifest_version}
")
file(WRITE ${site}/winget/${id}.locale.en-US.yaml
     "PackageIdentifier: ${id}
PackageVersion: ${version}
PackageLocale: en-US
Publisher: The tally authors
PackageName: tally
PackageUrl: ${url}
License: MIT
ShortDescription: Names the most frequent of s, d and o in a word
Moniker: tally
ManifestType: defaultLocale
ManifestVersion: ${manifest_version}
")
file(WRITE ${site}/winget/${id}.installer.yaml
     "PackageIdentifier: ${id}
PackageVersion: ${version}
InstallerType: zip
NestedInstallerType: portable
NestedInstallerFiles:
  - RelativeFilePath: ${zip_folder}\\tally.exe
    PortableCommandAlias: tally
ReleaseDate: ${day}
Installers:
  - Architecture: x64
    InstallerUrl: ${url}/${zips}
    InstallerSha256: ${zip_sum_upper}
ManifestType: installer
ManifestVersion: ${manifest_version}
")

if(key)
  message(STATUS "site: ${site} is an apt and a dnf repository with Scoop and winget manifests, signed with ${key}")
else()
  message(STATUS "site: ${site} is an apt and a dnf repository with Scoop and winget manifests, UNSIGNED: "
                 "apt and dnf refuse it as it is; give -DTALLY_SIGNING_KEY=KEYID to sign")
endif()
