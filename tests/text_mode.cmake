# tally on Windows, where standard input and output are text streams: each
# case feeds bytes on standard input and checks the exact bytes written,
# nothing on standard error and status 0.
#
#   cmake -DTALLY=tally.exe [-DEMULATOR=wine] -DPIECE=65536 -DWORK=DIR -P text_mode.cmake
#
# What the C runtime's text mode does there: a CR LF read comes in as LF,
# a 0x1A byte ends the input, and the LF written comes out as CR LF.
# Every stream of every run is a file: CMake's own capture drops the CR of
# a CR LF, and Wine's helper processes keep open the pipes of the run that
# started them.

foreach(var TALLY PIECE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "text_mode.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

string(ASCII 13 CR)
string(ASCII 10 LF)
string(ASCII 26 SUB)
set(CRLF "${CR}${LF}")

# Wine: keep one server up for all the runs, and let a first run, on files
# only, start its helper processes and set up its prefix, whose messages go
# to standard error.
if(EMULATOR MATCHES "wine[^/]*$")
  set(ENV{WINEDEBUG} -all)
  get_filename_component(wine_dir ${EMULATOR} DIRECTORY)
  find_program(WINESERVER wineserver HINTS ${wine_dir} REQUIRED)
  execute_process(COMMAND ${WINESERVER} -p30 INPUT_FILE /dev/null OUTPUT_FILE ${WORK}/wineserver.log
                  ERROR_FILE ${WORK}/wineserver.log)
  file(WRITE ${WORK}/warm-up.in "")
  execute_process(COMMAND ${EMULATOR} ${TALLY} INPUT_FILE ${WORK}/warm-up.in OUTPUT_FILE ${WORK}/warm-up.out
                  ERROR_FILE ${WORK}/warm-up.err)
endif()

set(failures "")

# Runs tally on INPUT and expects the line ANSWER, ended with CR LF.
function(expect name input answer)
  string(HEX "${input}" input_hex)
  file(WRITE ${WORK}/${name}.in "${input}")
  file(READ ${WORK}/${name}.in written HEX)
  if(NOT written STREQUAL input_hex)
    message(FATAL_ERROR "${name}: the input file does not hold the bytes meant")
  endif()
  execute_process(COMMAND ${EMULATOR} ${TALLY} INPUT_FILE ${WORK}/${name}.in OUTPUT_FILE ${WORK}/${name}.out
                  ERROR_FILE ${WORK}/${name}.err RESULT_VARIABLE status)
  file(READ ${WORK}/${name}.out out HEX)
  file(READ ${WORK}/${name}.err err)
  string(HEX "${answer}${CRLF}" want)
  if(out STREQUAL want AND err STREQUAL "" AND status STREQUAL "0")
    message(STATUS "${name}: ok")
  else()
    message(STATUS "${name}: wrote ${out} (want ${want}), status ${status}, standard error '${err}'")
    set(failures "${failures} ${name}" PARENT_SCOPE)
  endif()
endfunction()

expect(NoInput "" "s 0")
expect(NoLineEnd "SSSddo" "d 2")
expect(CrLfEndsTheWord "sodd${CRLF}" "d 2")
expect(CrLfLinesBeforeTheWord "${CRLF}${CRLF} ${CR}ooo${CRLF}sss${CRLF}" "o 3")
expect(SecondWordPlaysNoPart "odd sss${CRLF}" "d 2")
expect(SecondLinePlaysNoPart "odd${CRLF}sss${CRLF}" "d 2")
expect(LoneCrEndsTheWord "dd${CR}sss" "d 2")
expect(SubEndsTheInput "ss${SUB}dddd${CRLF}" "s 2")
expect(SubBeforeTheWord " ${SUB}ooo${CRLF}" "s 0")

# Around the C runtime's read size and the piece that tally holds at once,
# with a CR LF that may fall across a read, then a longer word of s.
math(EXPR twice "2 * ${PIECE}")
math(EXPR more "2 * ${PIECE} + 3")
string(REPEAT "s" ${more} longer)
foreach(offset -1 0 1)
  foreach(edge 512 ${PIECE} ${twice})
    math(EXPR length "${edge} + ${offset}")
    string(REPEAT "d" ${length} word)
    expect(Word${length}ThenCrLf "${word}${CRLF}${longer}${CRLF}" "d ${length}")
  endforeach()
endforeach()
string(REPEAT "o" ${PIECE} word)
expect(Word${PIECE}ThenSub "${word}${SUB}${longer}" "o ${PIECE}")

if(failures)
  message(FATAL_ERROR "failed:${failures}")
endif()
