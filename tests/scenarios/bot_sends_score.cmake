# SPDX-License-Identifier: MIT
# A score that reaches the ranking: the bot plays a match on the first map to game
# over, types its name on the new-score panel and sends (the run ends there); the next
# launch with the same data folder shows in the menu the map's best score and round and
# the name in the map's ranking (the ranking service the game runs itself keeps it in
# that folder).
#   cmake -DPROGRAM=... -DWORK=dir -P bot_sends_score.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/launches.cmake)

run(match --scene Scene01 --bot --bot-name "Zé 7" --seed 3 --frames 45000 --until-game-over)
expect("${report}" gameOver ON)
string(JSON frames GET "${report}" frames)
if(frames GREATER_EQUAL 45000)
  message(FATAL_ERROR "the run went on to frame ${frames} past its game over")
endif()
expect("${report}" rankingSubmitted ON)
expect("${report}" rankingMap Scene01)
string(JSON final GET "${report}" finalScore)
if(NOT final GREATER 200)
  message(FATAL_ERROR "final score ${final}: the bot played no real match")
endif()

run(menu --frames 60)
expect("${report}" scene Menu)
expect("${report}" rankingMap Scene01)
string(JSON best GET "${report}" scene01HighScore)
string(JSON bestRound GET "${report}" scene01MaxRound)
if(best LESS final OR bestRound LESS 2)
  message(FATAL_ERROR "the menu shows best ${best} at round ${bestRound}; the match ended on ${final}")
endif()
# The name as typed through the panel's upper-casing field, with the first game
# over's score among its places.
string(JSON places LENGTH "${report}" ranking)
set(found OFF)
if(places GREATER 0)
  math(EXPR last "${places} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${report}" ranking ${i} name)
    string(JSON score GET "${report}" ranking ${i} score)
    if(name STREQUAL "ZÉ 7" AND score EQUAL final)
      set(found ON)
    elseif(NOT name STREQUAL "ZÉ 7" AND NOT name STREQUAL "AAA")
      message(FATAL_ERROR "a place for '${name}' that nobody sent")
    endif()
  endforeach()
endif()
if(NOT found)
  message(FATAL_ERROR "the menu's ranking lacks ZÉ 7 with ${final}")
endif()
