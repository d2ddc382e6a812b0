# Makes a site to serve as it is at TALLY_RELEASE_URL from a folder that
# holds one version's release packages at its top (the .deb, .rpm, .tar.gz
# and .zip files, their .sha256 files and SHA256SUMS, as the release gathers
# them), keeping every version of the site that was published before:
#
#   cmake -DTALLY_SITE=DIR [-DTALLY_PREVIOUS_SITE=OLD] [-DTALLY_RELEASE_URL=https://...]
#         [-DTALLY_SIGNING_KEY=KEYID] [-DTALLY_VALID_DAYS=21] -P packaging/site.cmake
#
# The version's files go into a folder of its own, VERSION/, with its
# SHA256SUMS and their signature, SHA256SUMS.asc, the source tarball's own
# signature, tally-VERSION.tar.gz.asc, and index.html, a page of its files
# and its entry in CHANGELOG.md. From OLD (a folder: nothing is downloaded)
# every file is kept byte for byte, but the indexes that list all versions,
# which are made anew over them:
# - index.html, the site's page: what tally is, how to install it, and every
#   version;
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
# -DTALLY_SNAPSHOT=ON names the new version a snapshot in the apt
# repository's description and on the pages. With a key (a GnuPG key id,
# from gpg's usual GNUPGHOME) it signs what is new: the version's SHA256SUMS
# and source tarball, the rpm copies, the apt repository (InRelease and
# Release.gpg) and the dnf repository (repomd.xml.asc), and writes the public
# key, signing-key.asc. It warns when KEYS in the source tree does not list
# that key, and when the packages' maintainer is a placeholder. The texts
# that the manifests and pages share with the packages (description,
# publisher, licence) are packaging/defaults.cmake's; Windows' names of its
# processor are cmake/windows.cmake's; the files' texts are templates in
# packaging/site/.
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
include(${CMAKE_CURRENT_LIST_DIR}/defaults.cmake)
if(NOT DEFINED TALLY_RELEASE_URL)
  set(TALLY_RELEASE_URL "${tally_default_url}")
endif()
string(REGEX REPLACE "/+$" "" url "${TALLY_RELEASE_URL}")
# The address goes into JSON, YAML, HTML and apt's and dnf's files as it is.
if(NOT url MATCHES "^[a-z][a-z0-9+.-]*://[^] \t\"'\\\\#?[{}$<>&]+$")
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
set(uses site)
if(key)
  list(APPEND uses signing)
endif()
execute_process(COMMAND /bin/bash ${CMAKE_CURRENT_LIST_DIR}/tools.sh ${uses} OUTPUT_VARIABLE missing
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(missing)
  string(REPLACE "\n" "\n  " missing "${missing}")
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

# rpmsign is told which gpg (Debian's rpm names a gpg2 that Debian lacks),
# so gpg is found by its full name.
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
  tally_listed_keys(listed keys_file)
  if(NOT fingerprint IN_LIST listed)
    list(JOIN listed ", " named)
    if(NOT named)
      set(named "no key")
    endif()
    message(WARNING "site: signing with the key ${fingerprint}, which ${keys_file} does not list (it lists ${named}): "
                    "users who compare the key with KEYS, as the README tells them, will refuse it. If it is the "
                    "project's key, write its fingerprint there.")
  endif()
endif()

# apt's Release over the indexes in dists/stable/, signed: a copy served
# long after, or replayed, is refused once past its Valid-Until.
set(suite dists/stable)
function(sign_release architectures description)
  # Further options to apt-ftparchive, as ARGN.
  math(EXPR seconds "${TALLY_VALID_DAYS} * 86400")
  set(release APT::FTPArchive::Release)
  # Release is written once apt-ftparchive is done, so that it does not list
  # itself. Its Date is now; ValidTime gives Valid-Until from it.
  run(apt-ftparchive -o ${release}::Origin=tally -o ${release}::Label=tally -o ${release}::Suite=stable
      -o ${release}::Codename=stable -o ${release}::Components=main -o "${release}::Architectures=${architectures}"
      -o ${release}::ValidTime=${seconds} -o ${release}::Acquire-By-Hash=yes
      -o "${release}::Description=${description}" ${ARGN} release ${suite})
  if(NOT output MATCHES "\nDate: ([^\n]+)\n(.*\n)?Valid-Until: ([^\n]+)")
    message(FATAL_ERROR "site: apt-ftparchive wrote a Release without Date and Valid-Until:\n${output}")
  endif()
  set(dated "dated ${CMAKE_MATCH_1} and valid until ${CMAKE_MATCH_3}")
  file(WRITE ${site}/${suite}/Release "${output}")
  if(key)
    run(${gpg} --clearsign --output ${suite}/InRelease ${suite}/Release)
    run(${gpg} --armor --detach-sign --output ${suite}/Release.gpg ${suite}/Release)
  endif()
  message(STATUS "site: ${suite}/Release is ${dated}")
endfunction()

if(TALLY_RESIGN)
  if(NOT EXISTS ${site}/${suite}/Release)
    message(FATAL_ERROR "site: ${site} holds no ${suite}/Release to re-sign")
  endif()
  file(READ ${site}/${suite}/Release release)
  string(REGEX MATCH "\nArchitectures: ([^\n]*)" architectures "\n${release}")
  set(architectures "${CMAKE_MATCH_1}")
  set(description "tally")
  if("\n${release}" MATCHES "\nDescription: ([^\n]*)")
    set(description "${CMAKE_MATCH_1}")
  endif()
  sign_release("${architectures}" "${description}")
  message(STATUS "site: upload ${suite}/Release, ${suite}/InRelease and ${suite}/Release.gpg; nothing else changed")
  return()
endif()

# The new version: the packages at the top, which SHA256SUMS lists, go into
# a folder named for their version, which their .rpm files give with the
# time they were built and their packager, the .deb files' maintainer too.
if(NOT EXISTS ${site}/SHA256SUMS)
  message(FATAL_ERROR "site: ${site} holds no SHA256SUMS, and with it the packages of a version")
endif()
file(STRINGS ${site}/SHA256SUMS sums)
list(TRANSFORM sums REPLACE "^[0-9a-f]+  " "")
set(rpms ${sums})
set(debs ${sums})
list(FILTER rpms INCLUDE REGEX "\\.rpm$")
list(FILTER debs INCLUDE REGEX "\\.deb$")
if(NOT rpms OR NOT debs)
  message(FATAL_ERROR "site: ${site}/SHA256SUMS must list .deb and .rpm packages")
endif()
run(rpm -qp --qf "%{VERSION} %{BUILDTIME} %{PACKAGER}\n" ${rpms})
string(REGEX MATCHALL "[^\n]+" stamps "${output}")
list(REMOVE_DUPLICATES stamps)
list(LENGTH stamps count)
if(NOT count EQUAL 1 OR NOT stamps MATCHES "^([0-9][0-9A-Za-z.~+]*) ([0-9]+) (.*)$")
  message(FATAL_ERROR "site: the .rpm files are not of one version, build time and packager: ${stamps}")
endif()
set(version ${CMAKE_MATCH_1})
set(epoch ${CMAKE_MATCH_2})
set(maintainer "${CMAKE_MATCH_3}")

# Windows' names of its processor, from its target's file.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/target.cmake)
tally_targets(targets)
foreach(target IN LISTS targets)
  tally_target_facts(${target} windows)
  if(windows_system STREQUAL "Windows")
    break()
  endif()
endforeach()
# The Windows .zip's one folder, and its name, with Scoop's $version for any
# version.
set(zip_folder_pattern "tally-$version-windows-${windows_uname}")
string(REPLACE "$version" "${version}" zip_folder "${zip_folder_pattern}")
set(zip ${zip_folder}.zip)
set(tarball tally-${version}.tar.gz)
foreach(name IN ITEMS ${zip} ${tarball})
  if(NOT name IN_LIST sums)
    message(FATAL_ERROR "site: ${site}/SHA256SUMS does not list ${name}")
  endif()
endforeach()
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
file(REMOVE ${site}/tally.sources ${site}/tally.repo ${site}/tally.json ${site}/signing-key.asc ${site}/index.html)

# The previous site's files but the indexes over all versions, as they are.
set(made_anew "^(${suite}/(Release|InRelease|Release\\.gpg|main/binary-[^/]+/Packages(\\.gz)?)|rpm/repodata/.*"
              "|tally\\.sources|tally\\.repo|tally\\.json|signing-key\\.asc|index\\.html)$")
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

# Every version's folder, the one with SHA256SUMS, oldest first.
file(GLOB versions LIST_DIRECTORIES true RELATIVE ${site} ${site}/*/SHA256SUMS)
list(TRANSFORM versions REPLACE "/SHA256SUMS$" "")
list(SORT versions COMPARE NATURAL)
list(GET versions -1 newest)

# What is new is signed; what the previous site signed stays as it was.
if(key)
  run(${gpg} --armor --export-options export-minimal --output signing-key.asc --export ${key})
  foreach(name IN ITEMS SHA256SUMS ${tarball})
    if(NOT EXISTS ${site}/${version}/${name}.asc)
      run(${gpg} --armor --detach-sign --output ${version}/${name}.asc ${version}/${name})
    endif()
  endforeach()
endif()

# apt: one suite, stable, as tally depends on no release of the system; each
# architecture's Packages names the .deb files of every version, in their
# folders. By-hash copies of the indexes let a client that read an older
# InRelease, while the site is being copied, still find the ones it names.
file(GLOB debs RELATIVE ${site} ${site}/*/*.deb)
set(architectures ${debs})
list(TRANSFORM architectures REPLACE "^.*_([a-z0-9]+)\\.deb$" "\\1")
list(REMOVE_DUPLICATES architectures)
list(SORT architectures)
foreach(arch IN LISTS architectures)
  set(index ${suite}/main/binary-${arch})
  run(apt-ftparchive --arch ${arch} packages .)
  # It names each file as its walk from the site's top found it, ./VERSION/;
  # apt's Filename is the path below the address.
  string(REPLACE "\nFilename: ./" "\nFilename: " output "${output}")
  file(WRITE ${site}/${index}/Packages "${output}")
  # Its packages command writes the index alone, uncompressed.
  run(gzip -9nk ${index}/Packages)
endforeach()
list(JOIN architectures " " architectures)
set(snapshot "")
if(TALLY_SNAPSHOT)
  set(snapshot ", a snapshot: not a release")
endif()
sign_release("${architectures}" "tally ${version}${snapshot}" -o APT::FTPArchive::DoByHash=1)
set(templates ${CMAKE_CURRENT_LIST_DIR}/site)
configure_file(${templates}/tally.sources.in ${site}/tally.sources @ONLY)

# dnf: signed copies of every version's .rpm files; those of earlier
# versions are the previous site's, as they are. The repository's metadata
# records each file's time, which is its package's build time.
file(MAKE_DIRECTORY ${site}/rpm)
foreach(rpm IN LISTS rpms)
  file(COPY_FILE ${site}/${version}/${rpm} ${site}/rpm/${rpm})
endforeach()
list(TRANSFORM rpms PREPEND rpm/)
if(key)
  run(rpmsign --addsign --define "_gpg_name ${key}" --define "__gpg ${gpg_program}" ${rpms})
endif()
run(touch -d @${epoch} ${rpms})
run(createrepo_c --quiet --revision ${epoch} --set-timestamp-to-revision --no-database rpm)
if(key)
  run(${gpg} --armor --detach-sign --output rpm/repodata/repomd.xml.asc rpm/repodata/repomd.xml)
endif()
# dnf would keep the repository's metadata two days, and see no new version
# in that time.
configure_file(${templates}/tally.repo.in ${site}/tally.repo @ONLY)

# The texts shared with the packages go into JSON and YAML as they are.
tally_descriptions(summary long)
foreach(text IN ITEMS summary tally_publisher tally_license)
  if(NOT ${text} MATCHES "^[A-Za-z0-9][^\"\\\\:#\n]*$")
    message(FATAL_ERROR "site: '${${text}}' (${text}) would need quoting in the manifests")
  endif()
endforeach()

# winget: the new version's three manifests where winget's community
# repository keeps them, manifests/<first letter of the publisher>/
# <publisher>/<name>/<version>/; those of earlier versions are the previous
# site's. Its release date is the packages' build day.
set(id ${tally_winget_publisher}.${tally_winget_name})
string(SUBSTRING ${tally_winget_publisher} 0 1 letter)
string(TOLOWER ${letter} letter)
set(winget_folder winget/manifests/${letter}/${tally_winget_publisher}/${tally_winget_name})
set(manifests ${site}/${winget_folder}/${version})
set(manifest_version 1.10.0)
file(SHA256 ${site}/${version}/${zip} zip_sum)
string(TOUPPER ${zip_sum} zip_sum)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP day "%Y-%m-%d" UTC)
unset(ENV{SOURCE_DATE_EPOCH})
if(NOT EXISTS ${manifests})
  configure_file(${templates}/winget.version.yaml.in ${manifests}/${id}.yaml @ONLY)
  configure_file(${templates}/winget.locale.yaml.in ${manifests}/${id}.locale.en-US.yaml @ONLY)
  configure_file(${templates}/winget.installer.yaml.in ${manifests}/${id}.installer.yaml @ONLY)
endif()

# Scoop: the newest version's .zip as it is, tally.exe in its one folder. A
# bucket that copies the manifest reads the newest version from the site's
# own, and the .zip's hash from that version's SHA256SUMS.
string(REPLACE "$version" "${newest}" newest_folder "${zip_folder_pattern}")
file(SHA256 ${site}/${newest}/${newest_folder}.zip newest_sum)
configure_file(${templates}/tally.json.in ${site}/tally.json @ONLY)

# The pages, in HTML of the templates' own, with every text put in escaped
# but the address, which holds nothing to escape.
function(html_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
file(READ ${templates}/style.css style)
html_escape(summary "${summary}")
html_escape(long "${long}")
set(long "<p>${long}</p>")

# The version's page: its files, what each is for, and its entry in
# CHANGELOG.md, which cmark renders, escaping what it holds (raw HTML
# included, which it leaves out).
if(NOT EXISTS ${site}/${version}/index.html)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md changelog)
  string(REPLACE "." "\\." version_pattern "${version}")
  if(changelog MATCHES "\n## ${version_pattern} - ([0-9-]+)\n(.*)")
    set(dated "Released on ${CMAKE_MATCH_1}")
  elseif(changelog MATCHES "\n## Unreleased\n(.*)")
    set(dated "Not released yet")
  else()
    message(FATAL_ERROR "site: CHANGELOG.md has no entry for ${version}")
  endif()
  string(REGEX REPLACE "\n## .*" "" entry "${CMAKE_MATCH_${CMAKE_MATCH_COUNT}}")
  file(WRITE ${site}/${version}/changes.md "${entry}")
  run(cmark ${version}/changes.md)
  file(REMOVE ${site}/${version}/changes.md)
  set(changes "${output}")
  set(files "")
  foreach(name IN LISTS sums)
    if(name MATCHES "^tally_[^_]+_([a-z0-9]+)\\.deb$")
      set(for "Debian, Ubuntu and their kin, ${CMAKE_MATCH_1}")
    elseif(name MATCHES "\\.([a-z0-9_]+)\\.rpm$")
      set(for "Fedora, RHEL, openSUSE and their kin, ${CMAKE_MATCH_1}")
    elseif(name MATCHES "-linux-([a-z0-9_]+)\\.tar\\.gz$")
      set(for "Any Linux, ${CMAKE_MATCH_1}")
    elseif(name MATCHES "-windows-([a-z0-9_]+)\\.zip$")
      set(for "Windows, ${CMAKE_MATCH_1}")
    elseif(name STREQUAL tarball)
      set(for "The source")
    else()
      set(for "")
    endif()
    file(SIZE ${site}/${version}/${name} size)
    file(SHA256 ${site}/${version}/${name} sum)
    html_escape(shown "${name}")
    set(checks "")
    foreach(check IN ITEMS sha256 asc)
      if(EXISTS ${site}/${version}/${name}.${check})
        string(APPEND checks " <a href=\"${shown}.${check}\">${shown}.${check}</a>")
      endif()
    endforeach()
    string(STRIP "${checks}" checks)
    string(APPEND files "<tr><td><a href=\"${shown}\">${shown}</a></td><td>${for}</td><td>${size} bytes</td>"
           "<td class=\"sum\">${sum}</td><td>${checks}</td></tr>\n")
  endforeach()
  string(STRIP "${files}" files)
  configure_file(${templates}/version.html.in ${site}/${version}/index.html @ONLY)
endif()

# The site's page, made anew, with every version newest first.
if(NOT newest STREQUAL version)
  set(snapshot "")
endif()
set(version_list "")
foreach(listed IN LISTS versions)
  string(PREPEND version_list "<li><a href=\"${listed}/\">${listed}</a></li>\n")
endforeach()
set(winget_files "")
foreach(name IN ITEMS ${id}.yaml ${id}.locale.en-US.yaml ${id}.installer.yaml)
  string(APPEND winget_files "<li><a href=\"${winget_folder}/${newest}/${name}\">${name}</a></li>\n")
endforeach()
configure_file(${templates}/index.html.in ${site}/index.html @ONLY)

# The packages' maintainer is the project's address: a placeholder reaches
# nobody.
if(key AND maintainer MATCHES "@example\\.(org|com|net)>?$")
  message(WARNING "site: signing packages whose maintainer is '${maintainer}', a placeholder: give the address "
                  "that reaches the project as -DTALLY_MAINTAINER=\"Name <address>\" to the release")
endif()

list(JOIN versions " " all)
set(signed "signed with ${fingerprint}")
if(NOT key)
  set(signed "UNSIGNED: apt and dnf refuse it as it is; give -DTALLY_SIGNING_KEY=KEYID to sign")
endif()
message(STATUS "site: ${site} is an apt and a dnf repository with Scoop and winget manifests of tally ${all}, "
               "${signed}")
if(TALLY_SNAPSHOT)
  message(STATUS "site: ${version} is a snapshot, not a release")
endif()
# Copied in this order, a client that reads the site meanwhile finds every
# file that what it read before names.
message(STATUS "site: upload without removing anything, in this order: first the packages (${version}/, its "
               "index.html included, and rpm/*.rpm); then the indexes (${suite}/main/ and rpm/repodata/ but "
               "repomd.xml and repomd.xml.asc); then what signs them (${suite}/Release, ${suite}/InRelease, "
               "${suite}/Release.gpg, rpm/repodata/repomd.xml and repomd.xml.asc); then signing-key.asc, "
               "tally.sources, tally.repo, tally.json and winget/; last index.html. Then remove what the site no "
               "longer holds.")
