# SPDX-License-Identifier: MIT
# Installs the build under a prefix, moves the whole prefix elsewhere, and runs the
# installed program from an unrelated folder with a home of its own: it must find its
# data relative to itself. The install also holds the menu entry, the icons, the
# AppStream metadata, the man pages and the server's unit.
#   cmake -DBUILD=dir -DWORK=dir -DBINDIR=bin -DDATADIR=share/zamborel [-DSERVER=zamborel-server]
#         -P installed_layout.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/prefix"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}): ${out}${err}")
endif()
set(expected ${BINDIR}/zamborel ${DATADIR}/weapons.json ${DATADIR}/como-jogar.html ${DATADIR}/maps/Scene01.json
    ${DATADIR}/maps/Scene02.json share/applications/zamborel.desktop share/metainfo/org.zamborel.Zamborel.metainfo.xml
    share/icons/hicolor/16x16/apps/zamborel.png share/icons/hicolor/256x256/apps/zamborel.png
    share/man/man6/zamborel.6.gz share/doc/zamborel/copyright)
if(SERVER)
  list(APPEND expected ${BINDIR}/${SERVER} share/man/man6/${SERVER}.6.gz)
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${WORK}/prefix/${f}")
    message(FATAL_ERROR "the install has no ${f}")
  endif()
endforeach()

file(RENAME "${WORK}/prefix" "${WORK}/moved")
file(MAKE_DIRECTORY "${WORK}/elsewhere")
file(MAKE_DIRECTORY "${WORK}/fresh-home")
execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK}/fresh-home --unset=XDG_DATA_HOME --unset=XDG_CACHE_HOME
                        --unset=XDG_CONFIG_HOME
                        "${WORK}/moved/${BINDIR}/zamborel" --headless --scene Scene02 --frames 2
                        --report "${WORK}/report.json"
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
if(NOT EXISTS "${WORK}/fresh-home/.local/share/zamborel/settings.json")
  message(FATAL_ERROR "the fresh home has no settings after a run")
endif()

# --game-data points it at another copy; a folder without the data is named.
execute_process(COMMAND "${WORK}/moved/${BINDIR}/zamborel" --headless --frames 1 --data-dir "${WORK}/player"
                        --game-data "${WORK}/elsewhere"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "elsewhere/weapons.json: no such file")
  message(FATAL_ERROR "--game-data with no data: exit ${rc}: ${out}${err}")
endif()
file(REMOVE_RECURSE "${WORK}/moved/share")
execute_process(COMMAND "${WORK}/moved/${BINDIR}/zamborel" --headless --frames 1 --data-dir "${WORK}/player"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "cannot find the game's data")
  message(FATAL_ERROR "an install without its data: exit ${rc}: ${out}${err}")
endif()
message("installed, moved and ran from ${WORK}/moved")
