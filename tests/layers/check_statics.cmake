# SPDX-License-Identifier: MIT
# A match's state belongs to the engine that runs it: in the game's folders no variable
# outlives the engines, unless it is const. Read from the sources line by line, in the
# house style (a namespace's variables start at column 0, a function's or a class's are
# indented and start with `static`); scripts/statics.sh asks the compiler itself.
#   cmake -DSOURCE=repo -P check_statics.cmake
cmake_minimum_required(VERSION 3.25)

set(game battle content enemies towers menu ranking app match server bot)
set(space "[ \t]")
set(name "[A-Za-z_][A-Za-z0-9_]*")
# `static` or `thread_local` and, before any parenthesis (a function's), a value or the end.
set(kept_in_function "^${space}*(static|thread_local)${space}[^(]*[=;{]")
# At column 0: a type, a name, maybe a value (with no call in it), the end.
set(at_namespace "^(inline${space}+)?${name}[A-Za-z0-9_:<>,* &]*[ \t*&]${name}(::${name})*(${space}*=[^(]*|${space}*{[^}]*})?;")
set(declares_no_variable
    "^${space}*(static${space}+|thread_local${space}+)?(inline${space}+)?(const|constexpr|using|typedef|class|struct|enum|union|friend|return|extern|namespace|template|concept)${space}")

set(failures "")
foreach(folder IN LISTS game)
  file(GLOB_RECURSE files "${SOURCE}/${folder}/*.h" "${SOURCE}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines)
    set(n 0)
    foreach(line IN LISTS lines)
      math(EXPR n "${n} + 1")
      if((line MATCHES "${kept_in_function}" OR line MATCHES "${at_namespace}") AND
         NOT line MATCHES "${declares_no_variable}")
        file(RELATIVE_PATH rel "${SOURCE}" "${file}")
        string(STRIP "${line}" shown)
        string(APPEND failures "  ${rel}:${n}: ${shown}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "state that outlives the engines (own it in the engine's context, or make it const):\n${failures}")
endif()
string(REPLACE ";" ", " shown "${game}")
message("no state outside the engines in ${shown}")
