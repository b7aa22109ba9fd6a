# SPDX-License-Identifier: MIT
# Installs the build under a prefix, moves the whole prefix elsewhere, and runs the
# installed program from an unrelated folder: it must find its data relative to itself.
#   cmake -DBUILD=dir -DWORK=dir [-DSERVER=zamborel-server] -P installed_layout.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/prefix"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}): ${out}${err}")
endif()
set(expected bin/zamborel share/zamborel/weapons.json share/zamborel/como-jogar.html share/zamborel/maps/Scene01.json share/zamborel/maps/Scene02.json)
if(SERVER)
  list(APPEND expected bin/${SERVER})
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${WORK}/prefix/${f}")
    message(FATAL_ERROR "the install has no ${f}")
  endif()
endforeach()

file(RENAME "${WORK}/prefix" "${WORK}/moved")
file(MAKE_DIRECTORY "${WORK}/elsewhere")
execute_process(COMMAND "${WORK}/moved/bin/zamborel" --headless --scene Scene02 --frames 2
                        --data-dir "${WORK}/player" --report "${WORK}/report.json"
  WORKING_DIRECTORY "${WORK}/elsewhere"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the moved install did not run (${rc}): ${out}${err}")
endif()
file(READ "${WORK}/report.json" json)
string(JSON scene GET "${json}" scene)
if(NOT scene STREQUAL "Scene02")
  message(FATAL_ERROR "the moved install played ${scene}")
endif()

# --game-data points it at another copy; a folder without the data is named.
execute_process(COMMAND "${WORK}/moved/bin/zamborel" --headless --frames 1 --data-dir "${WORK}/player"
                        --game-data "${WORK}/elsewhere"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "elsewhere/weapons.json: no such file")
  message(FATAL_ERROR "--game-data with no data: exit ${rc}: ${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}/moved/share")
execute_process(COMMAND "${WORK}/moved/bin/zamborel" --headless --frames 1 --data-dir "${WORK}/player"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "cannot find the game's data")
  message(FATAL_ERROR "an install without its data: exit ${rc}: ${out}${err}")
endif()
message("installed, moved and ran from ${WORK}/moved")
