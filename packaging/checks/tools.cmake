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
    clang-format clang-format
    clang clang
    # The manifests are read as YAML by Python's module, which python3-yaml
    # brings with python3.
    python3 python3-yaml)
