# Makes a site to serve as it is at TALLY_RELEASE_URL from a folder that
# holds one version's release packages at its top (the .deb, .rpm, .tar.gz
# and .zip files, their .sha256 files and SHA256SUMS, as the release gathers
# them), keeping every version of the site that was published before:
#
#   cmake -DTALLY_SITE=DIR [-DTALLY_PREVIOUS_SITE=OLD] [-DTALLY_RELEASE_URL=https://...]
#         [-DTALLY_SIGNING_KEY=KEYID] [-DTALLY_VALID_DAYS=21] -P packaging/site.cmake
#
# The version's files go into a folder of its own, VERSION/, with its
# SHA256SUMS and their signature, SHA256SUMS.asc. From OLD (a folder: nothing
# is downloaded) every file is kept byte for byte, but the indexes that list
# all versions, which are made anew over them:
# - dists/stable/: an apt repository of every version's .deb files, for
#   every architecture among them, and tally.sources for apt. Its Release
#   carries the time it is signed as Date, a Valid-Until TALLY_VALID_DAYS
#   days later (21 unless given) and Acquire-By-Hash, with each index also
#   under by-hash/SHA256/;
# - rpm/: a dnf repository of signed copies of every version's .rpm files,
#   and tally.repo for dnf, yum and zypper;
# - tally.json, a Scoop manifest of the newest Windows .zip, which follows
#   new versions from the site; winget/manifests/: winget's manifests of
#   each version, as winget's community repository lays them out.
# A version that OLD holds already must come with the same bytes; the
# packages of a site laid out before versions had folders stay at its top,
# with their SHA256SUMS. -DTALLY_SNAPSHOT=ON names the new version a
# snapshot in the apt repository's description. With a key
# (a GnuPG key id, from gpg's usual GNUPGHOME) it signs what is new: the
# version's SHA256SUMS, the rpm copies, the apt repository (InRelease and
# Release.gpg) and the dnf repository (repomd.xml.asc), and writes the public
# key, signing-key.asc. It warns when KEYS in the source tree does not list
# that key, and when the packages' maintainer is a placeholder.
#
# apt refuses a Release once past its Valid-Until. This re-dates and
# re-signs the apt repository of a site made before, and changes nothing
# else (a publisher runs it from a timer, well within TALLY_VALID_DAYS):
#
#   cmake -DTALLY_SITE=DIR -DTALLY_SIGNING_KEY=KEYID -DTALLY_RESIGN=ON [-DTALLY_VALID_DAYS=21] -P packaging/site.cmake
#
# Both end by printing the order in which to upload what they made.

cmake_minimum_required(VERSION 3.25)
if(NOT TALLY_SITE)
  message(FATAL_ERROR "site: name the folder of packages: -DTALLY_SITE=DIR")
endif()
get_filename_component(site ${TALLY_SITE} ABSOLUTE)
if(NOT IS_DIRECTORY ${site})
  message(FATAL_ERROR "site: ${site} is not a folder")
endif()
if(NOT DEFINED TALLY_RELEASE_URL)
  include(${CMAKE_CURRENT_LIST_DIR}/defaults.cmake)
  set(TALLY_RELEASE_URL "${tally_default_url}")
endif()
string(REGEX REPLACE "/+$" "" url "${TALLY_RELEASE_URL}")
# The address goes into JSON, YAML and apt's and dnf's files as it is.
if(NOT url MATCHES "^[a-z][a-z0-9+.-]*://[^] \t\"'\\\\#?[{}$]+$")
  message(FATAL_ERROR "site: TALLY_RELEASE_URL is '${TALLY_RELEASE_URL}', not a plain address such as "
                      "https://example.org/tally")
endif()
if(NOT DEFINED TALLY_VALID_DAYS)
  set(TALLY_VALID_DAYS 21)
endif()
if(NOT TALLY_VALID_DAYS MATCHES "^[1-9][0-9]?[0-9]?$" OR TALLY_VALID_DAYS GREATER 366)
  message(FATAL_ERROR "site: TALLY_VALID_DAYS is '${TALLY_VALID_DAYS}', not a number of days from 1 to 366")
endif()
set(key "${TALLY_SIGNING_KEY}")
if(TALLY_RESIGN AND NOT key)
  message(FATAL_ERROR "site: re-signing needs the key: -DTALLY_SIGNING_KEY=KEYID")
endif()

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
  string(REGEX MATCH "\nfpr:+([0-9A-F]+):" fingerprint "${output}")
  set(fingerprint ${CMAKE_MATCH_1})

  # Users compare the key with the fingerprints that KEYS lists, from the
  # source tree rather than from the site that serves the key.
  get_filename_component(keys_file ${CMAKE_CURRENT_LIST_DIR}/../KEYS ABSOLUTE)
  set(listed "")
  if(EXISTS ${keys_file})
    file(STRINGS ${keys_file} lines)
    foreach(line IN LISTS lines)
      string(REPLACE " " "" line "${line}")
      string(TOUPPER "${line}" line)
      if(line MATCHES "^[0-9A-F]+$")
        list(APPEND listed ${line})
      endif()
    endforeach()
  endif()
  if(NOT fingerprint IN_LIST listed)
    if(listed)
      list(JOIN listed ", " named)
      set(named "it lists ${named}")
    else()
      set(named "it lists no key")
    endif()
    message(WARNING "site: signing with the key ${fingerprint}, which ${keys_file} does not list (${named}): "
                    "users who compare the key with KEYS, as the README tells them, will refuse it. If it is the "
                    "project's key, write its fingerprint there.")
  endif()
endif()

# apt's Release over the indexes in dists/stable/, dated now and valid for
# TALLY_VALID_DAYS, then signed: a copy served long after, or replayed, is
# refused once past its Valid-Until.
set(suite dists/stable)
function(sign_release architectures description)
  math(EXPR seconds "${TALLY_VALID_DAYS} * 86400")
  set(release APT::FTPArchive::Release)
  # Release is written once apt-ftparchive is done, so that it does not list
  # itself. Its Date is now; ValidTime gives Valid-Until from it.
  run(apt-ftparchive -o ${release}::Origin=tally -o ${release}::Label=tally -o ${release}::Suite=stable
      -o ${release}::Codename=stable -o ${release}::Components=main -o "${release}::Architectures=${architectures}"
      -o ${release}::ValidTime=${seconds} -o ${release}::Acquire-By-Hash=yes
      -o "${release}::Description=${description}" release ${suite})
  string(REGEX MATCH "\nDate: [^\n]+" date "${output}")
  string(REGEX MATCH "\nValid-Until: [^\n]+" valid_until "${output}")
  if(NOT date OR NOT valid_until)
    message(FATAL_ERROR "site: apt-ftparchive wrote a Release without Date and Valid-Until:\n${output}")
  endif()
  string(REGEX REPLACE "^\n[^ ]+ " "" date "${date}")
  string(REGEX REPLACE "^\n[^ ]+ " "" valid_until "${valid_until}")
  file(WRITE ${site}/${suite}/Release "${output}")
  file(REMOVE ${site}/${suite}/InRelease ${site}/${suite}/Release.gpg)
  if(key)
    run(${gpg} --clearsign --output ${suite}/InRelease ${suite}/Release)
    run(${gpg} --armor --detach-sign --output ${suite}/Release.gpg ${suite}/Release)
  endif()
  message(STATUS "site: ${suite}/Release is dated ${date} and valid until ${valid_until}")
endfunction()

if(TALLY_RESIGN)
  if(NOT EXISTS ${site}/${suite}/Release)
    message(FATAL_ERROR "site: ${site} holds no ${suite}/Release to re-sign")
  endif()
  file(STRINGS ${site}/${suite}/Release fields REGEX "^(Architectures|Description): ")
  set(architectures "")
  set(description "tally")
  foreach(field IN LISTS fields)
    if(field MATCHES "^Architectures: (.*)")
      set(architectures "${CMAKE_MATCH_1}")
    elseif(field MATCHES "^Description: (.*)")
      set(description "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  sign_release("${architectures}" "${description}")
  message(STATUS "site: upload ${suite}/Release, ${suite}/InRelease and ${suite}/Release.gpg; nothing else changed")
  return()
endif()

# The new version: the packages at the top, which SHA256SUMS lists, go into
# a folder named for their version.
if(NOT EXISTS ${site}/SHA256SUMS)
  message(FATAL_ERROR "site: ${site} holds no SHA256SUMS, and with it the packages of a version")
endif()
file(STRINGS ${site}/SHA256SUMS sums)
list(TRANSFORM sums REPLACE "^[0-9a-f]+  " "")
set(debs ${sums})
set(rpms ${sums})
set(zips ${sums})
list(FILTER debs INCLUDE REGEX "\\.deb$")
list(FILTER rpms INCLUDE REGEX "\\.rpm$")
list(FILTER zips INCLUDE REGEX "-windows-[^-]+\\.zip$")
list(LENGTH zips zip_count)
if(NOT debs OR NOT rpms OR NOT zip_count EQUAL 1)
  message(FATAL_ERROR "site: ${site}/SHA256SUMS must list .deb and .rpm packages and one Windows .zip")
endif()
run(rpm -qp --qf "%{VERSION}\n" ${rpms})
string(REGEX MATCHALL "[^\n]+" versions "${output}")
list(REMOVE_DUPLICATES versions)
list(LENGTH versions count)
if(NOT count EQUAL 1 OR NOT versions MATCHES "^[0-9][0-9A-Za-z.~+]*$")
  message(FATAL_ERROR "site: the .rpm files are not of one version: ${versions}")
endif()
set(version ${versions})
if(EXISTS ${site}/${version})
  message(FATAL_ERROR "site: ${site} holds ${version}/ already beside the packages of ${version}")
endif()
file(MAKE_DIRECTORY ${site}/${version})
foreach(name IN LISTS sums ITEMS SHA256SUMS)
  file(RENAME ${site}/${name} ${site}/${version}/${name})
  if(EXISTS ${site}/${name}.sha256)
    file(RENAME ${site}/${name}.sha256 ${site}/${version}/${name}.sha256)
  endif()
endforeach()

# What an earlier run here made goes first.
file(REMOVE_RECURSE ${site}/dists ${site}/rpm ${site}/winget)
file(REMOVE ${site}/tally.sources ${site}/tally.repo ${site}/tally.json ${site}/signing-key.asc)

# The previous site, the release's dist/ or a copy of the published one:
# every file of it but the indexes over all versions, as it is.
set(made_anew "^(${suite}/(Release|InRelease|Release\\.gpg|main/binary-[^/]+/Packages(\\.gz)?)|rpm/repodata/.*"
              "|tally\\.sources|tally\\.repo|tally\\.json|signing-key\\.asc)$")
string(JOIN "" made_anew ${made_anew})
if(TALLY_PREVIOUS_SITE)
  get_filename_component(previous ${TALLY_PREVIOUS_SITE} ABSOLUTE)
  if(NOT IS_DIRECTORY ${previous})
    message(FATAL_ERROR "site: the previous site, ${previous}, is not a folder")
  endif()
  file(GLOB_RECURSE kept LIST_DIRECTORIES false RELATIVE ${previous} ${previous}/*)
  list(FILTER kept EXCLUDE REGEX "${made_anew}")
  foreach(name IN LISTS kept)
    if(EXISTS ${site}/${name})
      file(SHA256 ${site}/${name} new_sum)
      file(SHA256 ${previous}/${name} old_sum)
      if(NOT new_sum STREQUAL old_sum)
        message(FATAL_ERROR "site: ${name} differs from the one in the previous site, ${previous}: a version is "
                            "released once, and its files stay as they were published. A site started anew takes "
                            "-DTALLY_PREVIOUS_SITE= (empty).")
      endif()
    else()
      get_filename_component(folder ${site}/${name} DIRECTORY)
      file(COPY ${previous}/${name} DESTINATION ${folder})
    endif()
  endforeach()
endif()

# Every version's folder: one with SHA256SUMS, and the top of a site laid
# out before versions had folders of their own, whose packages stay there.
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${site} ${site}/*)
set(versions "")
foreach(folder IN LISTS folders)
  if(EXISTS ${site}/${folder}/SHA256SUMS)
    list(APPEND versions ${folder})
  endif()
endforeach()
list(SORT versions COMPARE NATURAL)
set(package_folders ${versions})
if(EXISTS ${site}/SHA256SUMS)
  list(PREPEND package_folders .)
endif()

if(key)
  run(${gpg} --armor --export-options export-minimal --output signing-key.asc --export ${key})
  foreach(folder IN LISTS package_folders)
    if(NOT EXISTS ${site}/${folder}/SHA256SUMS.asc)
      run(${gpg} --armor --detach-sign --output ${folder}/SHA256SUMS.asc ${folder}/SHA256SUMS)
    endif()
  endforeach()
endif()

# apt: one suite, stable, as tally depends on no release of the system; each
# architecture's Packages names the .deb files of every version, in their
# folders. By-hash copies of the indexes let a client that read an older
# InRelease, while the site is being copied, still find the ones it names.
set(architectures "")
set(maintainers "")
foreach(folder IN LISTS package_folders)
  file(GLOB folder_debs RELATIVE ${site} ${site}/${folder}/*.deb)
  foreach(deb IN LISTS folder_debs)
    string(REGEX REPLACE "^\\./" "" deb ${deb})
    run(apt-ftparchive packages ${deb})
    if(NOT output MATCHES "\nArchitecture: ([a-z0-9]+)\n")
      message(FATAL_ERROR "site: apt-ftparchive found no architecture in ${deb}")
    endif()
    set(arch ${CMAKE_MATCH_1})
    list(APPEND architectures ${arch})
    string(APPEND packages_${arch} "${output}")
    if(folder STREQUAL version AND output MATCHES "\nMaintainer: ([^\n]*)\n")
      list(APPEND maintainers "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES architectures)
list(SORT architectures)
foreach(arch IN LISTS architectures)
  set(index ${suite}/main/binary-${arch})
  file(WRITE ${site}/${index}/Packages "${packages_${arch}}")
  run(gzip -9nk ${index}/Packages)
  file(MAKE_DIRECTORY ${site}/${index}/by-hash/SHA256)
  foreach(name Packages Packages.gz)
    file(SHA256 ${site}/${index}/${name} sum)
    file(COPY_FILE ${site}/${index}/${name} ${site}/${index}/by-hash/SHA256/${sum})
  endforeach()
endforeach()
list(JOIN architectures " " architectures)
set(description "tally ${version}")
if(TALLY_SNAPSHOT)
  set(description "tally ${version}, a snapshot: not a release")
endif()
sign_release("${architectures}" "${description}")
file(WRITE ${site}/tally.sources
     "# tally's apt repository: put this file in /etc/apt/sources.list.d/ and its key,
# ${url}/signing-key.asc, in /etc/apt/keyrings/tally.asc.
Types: deb
URIs: ${url}
Suites: stable
Components: main
Signed-By: /etc/apt/keyrings/tally.asc
")

# A version's folder, number and build time, from its .rpm files.
function(version_of folder out_version out_epoch)
  file(GLOB folder_rpms ${site}/${folder}/*.rpm)
  run(rpm -qp --qf "%{VERSION} %{BUILDTIME}\n" ${folder_rpms})
  string(REGEX MATCHALL "[^\n]+" stamps "${output}")
  list(REMOVE_DUPLICATES stamps)
  list(LENGTH stamps count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "site: the .rpm files in ${folder}/ are of more than one version or time: ${stamps}")
  endif()
  separate_arguments(stamps UNIX_COMMAND "${stamps}")
  list(GET stamps 0 found)
  list(GET stamps 1 epoch)
  set(${out_version} ${found} PARENT_SCOPE)
  set(${out_epoch} ${epoch} PARENT_SCOPE)
endfunction()
version_of(${version} version epoch)

# dnf: signed copies of every version's .rpm files; those of earlier
# versions are the previous site's, as they are. The repository's metadata
# records each file's time, which is its package's build time.
file(MAKE_DIRECTORY ${site}/rpm)
foreach(folder IN LISTS package_folders)
  version_of(${folder} folder_version folder_epoch)
  file(GLOB folder_rpms RELATIVE ${site}/${folder} ${site}/${folder}/*.rpm)
  set(copies "")
  foreach(rpm IN LISTS folder_rpms)
    if(NOT EXISTS ${site}/rpm/${rpm})
      file(COPY_FILE ${site}/${folder}/${rpm} ${site}/rpm/${rpm})
      list(APPEND copies rpm/${rpm})
    endif()
  endforeach()
  # rpmsign is told which gpg: Debian's rpm names a gpg2 that Debian lacks.
  if(copies AND key)
    run(rpmsign --addsign --define "_gpg_name ${key}" --define "__gpg ${gpg_program}" ${copies})
  endif()
  if(copies)
    run(touch -d @${folder_epoch} ${copies})
  endif()
endforeach()
run(createrepo_c --quiet --revision ${epoch} --set-timestamp-to-revision --no-database rpm)
if(key)
  run(${gpg} --armor --detach-sign --output rpm/repodata/repomd.xml.asc rpm/repodata/repomd.xml)
endif()
# dnf would keep the repository's metadata two days, and see no new version
# in that time.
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
metadata_expire=6h
")

# winget: each version's three manifests where winget's community repository
# keeps them, manifests/<first letter of the publisher>/<publisher>/<name>/
# <version>/; those of earlier versions are the previous site's.
set(publisher TallyAuthors)
set(name Tally)
set(id ${publisher}.${name})
string(SUBSTRING ${publisher} 0 1 letter)
string(TOLOWER ${letter} letter)
set(manifest_version 1.10.0)
set(schema "# yaml-language-server: $schema=https://aka.ms/winget-manifest")
foreach(folder IN LISTS package_folders)
  version_of(${folder} folder_version folder_epoch)
  set(manifests ${site}/winget/manifests/${letter}/${publisher}/${name}/${folder_version})
  file(GLOB zip RELATIVE ${site}/${folder} ${site}/${folder}/*-windows-*.zip)
  if(EXISTS ${manifests} OR NOT zip)
    continue()
  endif()
  file(SHA256 ${site}/${folder}/${zip} zip_sum)
  string(TOUPPER ${zip_sum} zip_sum)
  string(REGEX REPLACE "\\.zip$" "" zip_folder ${zip})
  set(ENV{SOURCE_DATE_EPOCH} ${folder_epoch})
  string(TIMESTAMP day "%Y-%m-%d" UTC)
  unset(ENV{SOURCE_DATE_EPOCH})
  string(REGEX REPLACE "/\\.$" "" zip_url "${url}/${folder}")
  file(WRITE ${manifests}/${id}.yaml
       "${schema}.version.${manifest_version}.schema.json
PackageIdentifier: ${id}
PackageVersion: ${folder_version}
DefaultLocale: en-US
ManifestType: version
ManifestVersion: ${manifest_version}
")
  file(WRITE ${manifests}/${id}.locale.en-US.yaml
       "${schema}.defaultLocale.${manifest_version}.schema.json
PackageIdentifier: ${id}
PackageVersion: ${folder_version}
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
  file(WRITE ${manifests}/${id}.installer.yaml
       "${schema}.installer.${manifest_version}.schema.json
PackageIdentifier: ${id}
PackageVersion: ${folder_version}
InstallerType: zip
NestedInstallerType: portable
NestedInstallerFiles:
  - RelativeFilePath: ${zip_folder}\\tally.exe
    PortableCommandAlias: tally
ReleaseDate: ${day}
Installers:
  - Architecture: x64
    InstallerUrl: ${zip_url}/${zip}
    InstallerSha256: ${zip_sum}
ManifestType: installer
ManifestVersion: ${manifest_version}
")
endforeach()

# Scoop: the newest version's .zip as it is, tally.exe in its one folder. A
# bucket that copies the manifest reads the newest version from the site's
# own, and the .zip's hash from that version's SHA256SUMS.
set(newest "")
foreach(folder IN LISTS package_folders)
  version_of(${folder} folder_version folder_epoch)
  file(GLOB zip RELATIVE ${site}/${folder} ${site}/${folder}/*-windows-*.zip)
  if(zip AND (NOT newest OR folder_version VERSION_GREATER newest))
    set(newest ${folder_version})
    set(newest_zip ${zip})
    file(SHA256 ${site}/${folder}/${zip} newest_sum)
    string(REGEX REPLACE "/\\.$" "" newest_url "${url}/${folder}")
  endif()
endforeach()
string(REPLACE "${newest}" "$version" zip_pattern "${newest_zip}")
string(REGEX REPLACE "\\.zip$" "" zip_folder ${newest_zip})
string(REGEX REPLACE "\\.zip$" "" zip_folder_pattern ${zip_pattern})
file(WRITE ${site}/tally.json
     "{
    \"version\": \"${newest}\",
    \"description\": \"Names the most frequent of s, d and o in a word\",
    \"homepage\": \"${url}\",
    \"license\": \"MIT\",
    \"architecture\": {
        \"64bit\": {
            \"url\": \"${newest_url}/${newest_zip}\",
            \"hash\": \"${newest_sum}\",
            \"extract_dir\": \"${zip_folder}\"
        }
    },
    \"bin\": \"tally.exe\",
    \"checkver\": {
        \"url\": \"${url}/tally.json\",
        \"jsonpath\": \"$.version\"
    },
    \"autoupdate\": {
        \"architecture\": {
            \"64bit\": {
                \"url\": \"${url}/$version/${zip_pattern}\",
                \"hash\": {
                    \"url\": \"$baseurl/SHA256SUMS\"
                },
                \"extract_dir\": \"${zip_folder_pattern}\"
            }
        }
    }
}
")

# The packages' maintainer is the project's address: a placeholder reaches
# nobody.
list(REMOVE_DUPLICATES maintainers)
foreach(maintainer IN LISTS maintainers)
  if(key AND maintainer MATCHES "@example\\.(org|com|net)>?$")
    message(WARNING "site: signing packages whose maintainer is '${maintainer}', a placeholder: give the address "
                    "that reaches the project as -DTALLY_MAINTAINER=\"Name <address>\" to the release")
  endif()
endforeach()

set(all "")
foreach(folder IN LISTS package_folders)
  version_of(${folder} folder_version folder_epoch)
  list(APPEND all ${folder_version})
endforeach()
list(JOIN all " " all)
if(key)
  message(STATUS "site: ${site} is an apt and a dnf repository with Scoop and winget manifests of tally ${all}, "
                 "signed with ${fingerprint}")
else()
  message(STATUS "site: ${site} is an apt and a dnf repository with Scoop and winget manifests of tally ${all}, "
                 "UNSIGNED: apt and dnf refuse it as it is; give -DTALLY_SIGNING_KEY=KEYID to sign")
endif()
if(TALLY_SNAPSHOT)
  message(STATUS "site: ${version} is a snapshot, not a release")
endif()
# Copied in this order, a client that reads the site meanwhile finds every
# file that what it read before names.
message(STATUS "site: upload without removing anything, in this order: first the packages (${version}/ and rpm/*.rpm); "
               "then the indexes (${suite}/main/ and rpm/repodata/ but repomd.xml and repomd.xml.asc); then what "
               "signs them (${suite}/Release, ${suite}/InRelease, ${suite}/Release.gpg, rpm/repodata/repomd.xml and "
               "repomd.xml.asc); then signing-key.asc, tally.sources, tally.repo, tally.json and winget/. Then "
               "remove what the site no longer holds.")
