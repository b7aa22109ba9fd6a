# SPDX-License-Identifier: MIT
# Shared by the scripts that launch the game several times on one data folder:
# WORK is emptied, run(NAME args...) runs one headless launch with its report in
# WORK/NAME.json (left in `report`), expect(JSON KEY VALUE) checks one member.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(data "${WORK}/data")

function(run name)
  execute_process(COMMAND "${PROGRAM}" --headless --data-dir "${data}" --report "${WORK}/${name}.json" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${name} run exited with ${rc}: ${err}")
  endif()
  file(READ "${WORK}/${name}.json" json)
  message("${name}: ${json}")
  set(report "${json}" PARENT_SCOPE)
endfunction()

function(expect json key want)
  string(JSON got GET "${json}" ${key})
  if(NOT got STREQUAL "${want}")
    message(FATAL_ERROR "${key} is '${got}', expected '${want}'")
  endif()
endfunction()
