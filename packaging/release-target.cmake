# One target of the release, run by release.cmake as a test of its own, so
# that ctest makes the targets side by side:
#
#   cmake -Dtarget=NAME [-Dsettings=-DTALLY_...=...;...] -P packaging/release-target.cmake
#
# configures the target afresh in build-release/NAME with the settings
# given, builds it, runs its whole test suite and packages it into its
# packages/ folder. What each step prints goes to build-release/NAME.log
# alone; a step that fails stops it and shows the log's end.

cmake_minimum_required(VERSION 3.25)
get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
include(${source}/cmake/target.cmake)
tally_targets(targets)
if(NOT target IN_LIST targets)
  message(FATAL_ERROR "release: '${target}' is none of the targets: ${targets}")
endif()
set(build ${source}/build-release/${target})
set(log ${build}.log)

# Its own folder, made anew: nothing of an earlier build there, the suite's
# nested one included, plays a part, and packages/ holds only what CPack
# makes now.
file(REMOVE_RECURSE ${build})
file(MAKE_DIRECTORY ${build})
file(WRITE ${log} "")

function(step what dir)
  list(JOIN ARGN " " command)
  file(APPEND ${log} "release: ${target}: ${what}: ${command}\n")
  # One variable for both streams keeps their lines in the order they came.
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  file(APPEND ${log} "${output}")
  if(failed)
    # Its last 4 KB, from the first whole line in them.
    file(SIZE ${log} size)
    set(start 0)
    if(size GREATER 4000)
      math(EXPR start "${size} - 4000")
    endif()
    file(READ ${log} tail OFFSET ${start})
    if(start)
      string(FIND "${tail}" "\n" end)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${tail}" ${end} -1 tail)
    endif()
    # As it stands: an error's text would be wrapped.
    message(NOTICE "release: ${target}: ${what} failed; its log, ${log}, ends:\n${tail}")
    message(FATAL_ERROR "release: ${target}: ${what} failed, so no release was made")
  endif()
endfunction()

step(configure ${source} ${CMAKE_COMMAND} --preset ${target} -B ${build} ${settings})
step(build ${source} ${CMAKE_COMMAND} --build ${build})
step(tests ${build} ${CMAKE_CTEST_COMMAND} --output-on-failure --no-tests=error)
step(packages ${build} ${CMAKE_CPACK_COMMAND})
