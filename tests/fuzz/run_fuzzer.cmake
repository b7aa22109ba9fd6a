# SPDX-License-Identifier: MIT
# Runs one fuzz target on a corpus seeded from the game's real files.
#   cmake -DFUZZER=exe -DCORPUS=dir -DSEEDS="file@@file..." -DDICT=file -DARTIFACTS=dir
#         (-DRUNS=n [-DFRESH=1] | -DSECONDS=s) -P run_fuzzer.cmake
# RUNS: a short, repeatable run (fixed seed; FRESH starts from the seeds alone), as the
# tests do. SECONDS: a long run that keeps growing CORPUS. Any finding is saved in
# ARTIFACTS and fails the run.
cmake_minimum_required(VERSION 3.25)

if(FRESH)
  file(REMOVE_RECURSE "${CORPUS}")
endif()
file(MAKE_DIRECTORY "${CORPUS}" "${ARTIFACTS}")
string(REPLACE "@@" ";" seeds "${SEEDS}")
foreach(seed IN LISTS seeds)
  file(COPY "${seed}" DESTINATION "${CORPUS}")
endforeach()

# -timeout: an input that takes this long is a hang, and a finding.
set(args -dict=${DICT} -artifact_prefix=${ARTIFACTS}/ -timeout=10 -max_len=65536 -print_final_stats=1)
if(RUNS)
  list(APPEND args -runs=${RUNS} -seed=1)
else()
  list(APPEND args -max_total_time=${SECONDS})
endif()
execute_process(COMMAND "${FUZZER}" ${args} "${CORPUS}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${rc}); the input is in ${ARTIFACTS}")
endif()
