# SPDX-License-Identifier: MIT
# Plays the same headless match twice (same seed, same bot) and requires the two
# reports to be identical: nothing in the game may depend on the clock or on the
# order of an unordered container.
#   cmake -DPROGRAM=... -DWORK=dir -DARGS="a@@b" -P same_match_twice.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "@@" ";" args "${ARGS}")
foreach(run IN ITEMS first second)
  file(REMOVE_RECURSE "${WORK}/${run}")
  file(MAKE_DIRECTORY "${WORK}/${run}")
  execute_process(COMMAND "${PROGRAM}" ${args} --data-dir "${WORK}/${run}/data" --report "${WORK}/${run}/report.json"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${run} run exited with ${rc}")
  endif()
  file(READ "${WORK}/${run}/report.json" report_${run})
  # The ranking comes over the network from the game's own service: when its answer
  # lands is the clock's business, not the match's.
  foreach(key IN ITEMS lastHighScore rankingEntries)
    string(JSON report_${run} ERROR_VARIABLE absent REMOVE "${report_${run}}" ${key})
  endforeach()
endforeach()
message("${report_first}")
if(NOT report_first STREQUAL report_second)
  message(FATAL_ERROR "the two runs differ:\n${report_first}\n---\n${report_second}")
endif()
string(JSON placed GET "${report_first}" towersPlaced)
string(JSON shots GET "${report_first}" shotsFired)
if(placed LESS 1 OR shots LESS 1)
  message(FATAL_ERROR "the bot placed no tower or fired no shot; the comparison proves nothing")
endif()
