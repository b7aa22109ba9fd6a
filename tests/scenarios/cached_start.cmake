# SPDX-License-Identifier: MIT
# A launch that reads the start-up cache draws what a launch that paints draws, and a
# damaged cache is painted over with a warning, the picture unchanged (then the same for
# a battle's map):
#   1. no cache: painted, the cache written; 2. read from it; 3. the cache cut short:
#   painted again and written anew; 4. a file of another version: painted quietly.
# Each run saves the same headless frame of the menu; all four must be the same bytes.
#   cmake -DPROGRAM=... -DWORK=dir -P cached_start.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(cache "${WORK}/cache")
set(file "${cache}/art.cache")

function(launch name expect_in_trace)
  if(NOT DEFINED scene)
    set(scene Menu)
  endif()
  execute_process(COMMAND "${PROGRAM}" --headless --frames 3 --seed 1 --scene ${scene} --data-dir "${WORK}/data"
                          --cache-dir "${cache}" --screenshot "${WORK}/${name}.png"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${name} run exited with ${rc}:\n${out}${err}")
  endif()
  if(NOT err MATCHES "${expect_in_trace}")
    message(FATAL_ERROR "the ${name} run did not say '${expect_in_trace}':\n${err}")
  endif()
  set(err_${name} "${err}" PARENT_SCOPE)
  file(SHA256 "${WORK}/${name}.png" sum)
  set(png_${name} "${sum}" PARENT_SCOPE)
endfunction()

set(ENV{ZAMBOREL_TRACE_STARTUP} 1)
launch(painted "pictures painted")
if(NOT EXISTS "${file}")
  message(FATAL_ERROR "no cache was written to ${file}")
endif()
file(SIZE "${file}" full)
launch(cached "read from the cache")

# Cut short, as a full disk or a crash would leave it.
math(EXPR half "${full} / 2")
execute_process(COMMAND truncate -s ${half} "${file}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not cut the cache short")
endif()
launch(damaged "pictures painted")
if(NOT err_damaged MATCHES "art cache .* is unusable")
  message(FATAL_ERROR "a damaged cache was not reported:\n${err_damaged}")
endif()
file(SIZE "${file}" rewritten)
if(NOT rewritten EQUAL full)
  message(FATAL_ERROR "the damaged cache was not written anew (${rewritten} bytes, ${full} expected)")
endif()

# Another version's file (one byte of the art version in its header changed): painted
# over with a word in the log, no warning.
file(READ "${file}" key_byte OFFSET 16 LIMIT 1 HEX)
if(key_byte STREQUAL "00")
  set(other "\\001")
else()
  set(other "\\000")
endif()
execute_process(COMMAND sh -c "printf '${other}' | dd of='${file}' bs=1 seek=16 conv=notrunc status=none"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not change the cache's version")
endif()
launch(stale "pictures painted")
if(NOT err_stale MATCHES "the art changed since its cache was written" OR err_stale MATCHES "unusable")
  message(FATAL_ERROR "a stale cache was not taken for one:\n${err_stale}")
endif()

foreach(run IN ITEMS cached damaged stale)
  if(NOT png_${run} STREQUAL png_painted)
    message(FATAL_ERROR "the ${run} launch drew another picture than the painted one")
  endif()
endforeach()

# A battle's painted map is kept the same way: painted on the first load of its look,
# read on the next, the same picture.
set(scene Scene01)
file(GLOB maps "${cache}/map-*.cache")
if(maps)
  message(FATAL_ERROR "a map was cached before any battle loaded: ${maps}")
endif()
launch(battle_painted "scene 'Scene01' built")
file(GLOB maps "${cache}/map-*.cache")
list(LENGTH maps count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one map in the cache after the first battle, found: ${maps}")
endif()
launch(battle_cached "scene 'Scene01' built")
if(NOT png_battle_cached STREQUAL png_battle_painted)
  message(FATAL_ERROR "the battle drew another picture with its map from the cache")
endif()
