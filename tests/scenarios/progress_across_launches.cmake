# SPDX-License-Identifier: MIT
# Progress a player keeps: a first launch shows the menu with nothing done and the
# second map locked; a bot match on the first map completes it and unlocks the second
# during the match; the next launch with the same data folder shows it completed, the
# second map playable and the match's best score and round.
#   cmake -DPROGRAM=... -DWORK=dir -P progress_across_launches.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/launches.cmake)

run(first --frames 60 --screenshot "${WORK}/menu.png")
expect("${report}" scene Menu)
expect("${report}" Scene01IsFinished "Scene01 Is not Completed")
expect("${report}" Scene02IsFinished "Scene02 Is not Completed")
foreach(label scene01HighScore scene01MaxRound scene02HighScore scene02MaxRound)
  expect("${report}" ${label} 0)
endforeach()
expect("${report}" scene02Playable OFF)
if(NOT EXISTS "${WORK}/menu.png")
  message(FATAL_ERROR "no screenshot of the menu")
endif()

run(match --scene Scene01 --bot --seed 3 --frames 4000)
set(match "${report}")
string(JSON round GET "${match}" round)
string(JSON score GET "${match}" displayedScore)
file(READ "${data}/settings.json" settings)
message("settings: ${settings}")
foreach(key Scene01Completed UnlockScene02)
  string(JSON value ERROR_VARIABLE missing GET "${settings}" ints ${key})
  if(missing OR NOT value EQUAL 1)
    message(FATAL_ERROR "the match did not store ${key} = 1")
  endif()
endforeach()

run(again --frames 5)
expect("${report}" Scene01IsFinished "Scene01 Is Completed")
expect("${report}" Scene02IsFinished "Scene02 Is not Completed")
expect("${report}" scene02Playable ON)
expect("${report}" scene01HighScore ${score})
expect("${report}" scene01MaxRound ${round})
