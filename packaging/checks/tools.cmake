# The programs that the release's checks run beyond the release's own, each
# with the Debian package that has it.
set(tally_check_tools
    lintian lintian
    man man-db
    rpmlint rpmlint
    dnf dnf
    cpio cpio
    jq jq
    reprotest reprotest
    diffoscope diffoscope-minimal
    disorderfs disorderfs
    faketime faketime
    locale locales-all
    clang clang
    # A clone of the source, and ps for what a check left running.
    git git
    ps procps
    # The distributions' recipes: Debian's build and its linters, Fedora's
    # rpmbuild (packaging/tools.cmake) with the tools of its -debuginfo
    # package, and Arch's makepkg with what it packs with.
    dpkg-buildpackage dpkg-dev
    dh debhelper
    blhc blhc
    hardening-check devscripts
    find-debuginfo debugedit
    eu-strip elfutils
    makepkg makepkg
    pacman pacman-package-manager
    bsdtar libarchive-tools
    zstd zstd
    # The manifests are read as YAML by Python's module, which python3-yaml
    # brings with python3.
    python3 python3-yaml
    # The site's pages are checked as HTML and rendered by a browser.
    tidy tidy
    chromium chromium
    # The Debian recipe's package as Debian's QA takes it: its tests, its
    # install, purge and upgrade in a base of Debian 12, its watch file.
    autopkgtest autopkgtest
    piuparts piuparts
    mmdebstrap mmdebstrap
    uscan devscripts
    dcmd devscripts)
