# SPDX-License-Identifier: MIT
# The balance a player can count on: a bot that plays through the pointer holds the
# first rounds of each map (no life lost before round 5) and places, upgrades and
# fires, but the waves outgrow it: its lives first run out between rounds 10 and 35.
# (zamborel-balance measures the same over ten seeds per map.) Each run ends at its
# first game over, which decides every check.
#   cmake -DPROGRAM=... -DWORK=dir -P bot_holds_early_rounds.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
foreach(map IN ITEMS Scene01 Scene02)
  file(MAKE_DIRECTORY "${WORK}/${map}")
  execute_process(COMMAND "${PROGRAM}" --headless --scene ${map} --bot --seed 1 --frames 90000 --fast --until-game-over
                          --data-dir "${WORK}/${map}/data" --report "${WORK}/${map}/report.json"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the run on ${map} exited with ${rc}")
  endif()
  file(READ "${WORK}/${map}/report.json" report)
  message("${map}: ${report}")
  foreach(key frames gameOver towersPlaced upgradesBought shotsFired enemiesKilled firstLifeLostRound livesOutRound)
    string(JSON ${key} GET "${report}" ${key})
  endforeach()
  if(gameOver AND frames GREATER_EQUAL 90000)
    message(FATAL_ERROR "${map}: the run went on to frame ${frames} past its game over")
  endif()
  if(firstLifeLostRound GREATER 0 AND firstLifeLostRound LESS 5)
    message(FATAL_ERROR "${map}: the first life was lost in round ${firstLifeLostRound}")
  endif()
  if(livesOutRound LESS 10 OR livesOutRound GREATER 35)
    message(FATAL_ERROR "${map}: the lives ran out in round ${livesOutRound} (0: never): expected 10 to 35")
  endif()
  if(towersPlaced LESS 5 OR upgradesBought LESS 1 OR shotsFired LESS 500 OR enemiesKilled LESS 50)
    message(FATAL_ERROR "${map}: the bot hardly played: ${towersPlaced} towers, ${upgradesBought} upgrades, ${shotsFired} shots")
  endif()
endforeach()
