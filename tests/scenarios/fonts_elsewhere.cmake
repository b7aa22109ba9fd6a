# SPDX-License-Identifier: MIT
# The game's texts come from whatever fonts the system's font configuration knows, not
# from a fixed folder: with DejaVu copied to a folder of its own and a configuration
# that knows only that folder, the menu is drawn exactly as with the system's fonts;
# with a configuration that knows no font, the start stops with exit code 2 and says
# why, rather than showing a menu without text.
#   cmake -DPROGRAM=zamborel -DWORK=dir -P fonts_elsewhere.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/fonts")

find_program(FC_MATCH fc-match REQUIRED)
foreach(style Book Bold)
  execute_process(COMMAND "${FC_MATCH}" -f "%{file}" "DejaVu Sans:style=${style}"
    OUTPUT_VARIABLE file RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${file}")
    message(FATAL_ERROR "fc-match finds no DejaVu Sans ${style}: '${file}'")
  endif()
  get_filename_component(name "${file}" NAME)
  file(COPY_FILE "${file}" "${WORK}/fonts/hidden-${name}")
endforeach()
file(WRITE "${WORK}/only-here.conf"
  "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
  "  <dir>${WORK}/fonts</dir>\n  <cachedir>${WORK}/fc-cache</cachedir>\n</fontconfig>\n")
file(WRITE "${WORK}/none.conf"
  "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
  "  <cachedir>${WORK}/fc-cache-none</cachedir>\n</fontconfig>\n")

function(run_menu tag)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} "XDG_CACHE_HOME=${WORK}/cache"
                          "${PROGRAM}" --headless --seed 1 --frames 3 --data-dir "${WORK}/data-${tag}"
                          --screenshot "${WORK}/${tag}.png"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}${err}" PARENT_SCOPE)
endfunction()

run_menu(system)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the menu with the system's fonts: exit ${rc}: ${out}")
endif()
run_menu(elsewhere "FONTCONFIG_FILE=${WORK}/only-here.conf")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the menu with the fonts in their own folder: exit ${rc}: ${out}")
endif()
file(SHA256 "${WORK}/system.png" a)
file(SHA256 "${WORK}/elsewhere.png" b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "the menu drawn with the moved fonts differs from the system's: see ${WORK}")
endif()

run_menu(none "FONTCONFIG_FILE=${WORK}/none.conf")
if(NOT rc EQUAL 2 OR NOT out MATCHES "zamborel: no font with the Portuguese letters")
  message(FATAL_ERROR "with no font known: exit ${rc}, expected 2 and a message: ${out}")
endif()
if(EXISTS "${WORK}/none.png")
  message(FATAL_ERROR "with no font known a picture was still drawn")
endif()
message("fonts found through the font configuration, and none is a clear stop")
