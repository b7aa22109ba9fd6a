# The balance a player can count on: a bot that plays through the pointer holds the
# first five rounds of Scene01 (its lives are not out before round 6) and places,
# upgrades and fires, but the waves do outgrow it well before round 30.
#   cmake -DPROGRAM=... -DWORK=dir -P bot_holds_early_rounds.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${PROGRAM}" --headless --scene Scene01 --bot --seed 1 --frames 9000
                        --data-dir "${WORK}/data" --report "${WORK}/report.json"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the run exited with ${rc}")
endif()
file(READ "${WORK}/report.json" report)
message("${report}")
foreach(key round towersPlaced upgradesBought shotsFired enemiesKilled firstLifeLostRound livesOutRound)
  string(JSON ${key} GET "${report}" ${key})
endforeach()
if(round LESS 6)
  message(FATAL_ERROR "the match only reached round ${round}: too short to judge the first five rounds")
endif()
if(livesOutRound GREATER 0 AND livesOutRound LESS 6)
  message(FATAL_ERROR "the lives ran out in round ${livesOutRound}")
endif()
if(firstLifeLostRound LESS 1 OR firstLifeLostRound GREATER 29)
  message(FATAL_ERROR "first life lost in round ${firstLifeLostRound}: the waves never pressed the defence")
endif()
if(towersPlaced LESS 3 OR upgradesBought LESS 1 OR shotsFired LESS 100 OR enemiesKilled LESS 10)
  message(FATAL_ERROR "the bot hardly played: ${towersPlaced} towers, ${upgradesBought} upgrades, ${shotsFired} shots")
endif()
