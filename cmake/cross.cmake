# What every cross build shares: libraries, headers and packages only from
# the target's own tree, `tally_root`, and programs only from this machine.
set(CMAKE_FIND_ROOT_PATH ${tally_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
