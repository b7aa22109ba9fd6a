# SPDX-License-Identifier: MIT
# Runs the program once for a CTest test and checks what it did.
#   cmake -DPROGRAM=... -DARGS="a@@b@@c" [-DDATA_DIR=dir] [-DDATA_BLOCKED=1] [-DEXPECT_EXIT=0]
#         [-DOUTPUT_MATCHES=regex] [-DOUTPUT_LACKS=text] [-DOUTPUT_ONCE=text] [-DREPORT=file]
#         [-DREPORT_SCENE=Menu] [-DREPORT_FRAMES=120] [-DPNG=file]
#         [-DGAME_DATA=dir -DMUTATED=dir -DMUTATE=file@@member@@path@@value] -P run_program.cmake
# ARGS uses @@ between arguments: a ';' would be split by add_test first.
# DATA_DIR is wiped first, so every run starts like a fresh install; with DATA_BLOCKED a
# plain file stands where it would be, so nothing can be saved under it.
# MUTATE copies the game's data (GAME_DATA) to MUTATED, sets one member of one file to a
# JSON value (the path as CMake's string(JSON) takes it) and runs with --game-data MUTATED.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED EXPECT_EXIT)
  set(EXPECT_EXIT 0)
endif()
string(REPLACE "@@" ";" args "${ARGS}")

if(DATA_DIR)
  file(REMOVE_RECURSE "${DATA_DIR}")
  if(DATA_BLOCKED)
    file(WRITE "${DATA_DIR}" "not a folder")
  else()
    file(MAKE_DIRECTORY "${DATA_DIR}")
  endif()
endif()

if(MUTATE)
  string(REPLACE "@@" ";" mutation "${MUTATE}")
  list(POP_FRONT mutation target)
  list(POP_BACK mutation value)
  file(REMOVE_RECURSE "${MUTATED}")
  file(COPY "${GAME_DATA}/" DESTINATION "${MUTATED}")
  file(READ "${MUTATED}/${target}" json)
  string(JSON json SET "${json}" ${mutation} "${value}")
  file(WRITE "${MUTATED}/${target}" "${json}")
  list(APPEND args --game-data "${MUTATED}")
endif()
foreach(f IN ITEMS REPORT PNG)
  if(${f})
    file(REMOVE "${${f}}")
  endif()
endforeach()

execute_process(COMMAND "${PROGRAM}" ${args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
message("${all}")

if(NOT rc STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_EXIT}")
endif()
if(DEFINED OUTPUT_MATCHES AND NOT all MATCHES "${OUTPUT_MATCHES}")
  message(FATAL_ERROR "output does not match '${OUTPUT_MATCHES}'")
endif()
if(DEFINED OUTPUT_ONCE)
  string(REPLACE "${OUTPUT_ONCE}" "" without "${all}")
  string(LENGTH "${all}" n_all)
  string(LENGTH "${without}" n_without)
  string(LENGTH "${OUTPUT_ONCE}" n_text)
  math(EXPR times "(${n_all} - ${n_without}) / ${n_text}")
  if(NOT times EQUAL 1)
    message(FATAL_ERROR "output shows '${OUTPUT_ONCE}' ${times} times, expected once")
  endif()
endif()
if(DEFINED OUTPUT_LACKS)
  string(FIND "${all}" "${OUTPUT_LACKS}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "output shows '${OUTPUT_LACKS}'")
  endif()
endif()

if(REPORT)
  if(NOT EXISTS "${REPORT}")
    message(FATAL_ERROR "no report written to ${REPORT}")
  endif()
  file(READ "${REPORT}" json)
  string(JSON type ERROR_VARIABLE jerr TYPE "${json}")
  if(jerr OR NOT type STREQUAL "OBJECT")
    message(FATAL_ERROR "the report is not a JSON object: ${json}")
  endif()
  # "scene" and "frames" come first, in that order (CMake's JSON reader sorts
  # members, so the order is checked on the text).
  if(NOT json MATCHES "^{[ \t\r\n]*\"scene\"[^,]*,[ \t\r\n]*\"frames\"")
    message(FATAL_ERROR "the report does not start with scene, frames: ${json}")
  endif()
  if(DEFINED REPORT_SCENE)
    string(JSON scene GET "${json}" scene)
    if(NOT scene STREQUAL "${REPORT_SCENE}")
      message(FATAL_ERROR "report scene '${scene}', expected '${REPORT_SCENE}'")
    endif()
  endif()
  if(DEFINED REPORT_FRAMES)
    string(JSON frames GET "${json}" frames)
    string(JSON ftype TYPE "${json}" frames)
    if(NOT ftype STREQUAL "NUMBER" OR NOT frames EQUAL "${REPORT_FRAMES}")
      message(FATAL_ERROR "report frames ${frames} (${ftype}), expected ${REPORT_FRAMES}")
    endif()
  endif()
endif()

if(PNG)
  if(NOT EXISTS "${PNG}")
    message(FATAL_ERROR "no screenshot written to ${PNG}")
  endif()
  file(READ "${PNG}" head LIMIT 26 HEX)
  # Signature, IHDR, then bit depth 8 and colour type 2: 24-bit RGB.
  if(NOT head MATCHES "^89504e470d0a1a0a0000000d49484452.*0802$")
    message(FATAL_ERROR "the screenshot is not a 24-bit RGB PNG: ${head}")
  endif()
endif()
