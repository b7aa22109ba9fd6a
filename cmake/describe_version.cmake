# SPDX-License-Identifier: MIT
# Writes the build's version (the project's own, with the commit git describes) into
# OUT, rewriting the file only when the text changes so an unchanged tree relinks
# nothing. Run at every build: a new commit shows without a fresh configure.
# In: VERSION (the project's), SOURCE_DIR, OUT, GIT (may be empty).
set(described "")
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --match "v[0-9]*" --always --dirty
    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(described "")
  endif()
endif()
# A tag of this very version adds nothing; a tag plus commits ("v1.0.0-3-gabc1234")
# and a bare commit ("abc1234") say which build this is.
set(full "${VERSION}")
if(described MATCHES "^v(.*)$")
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    set(full "${CMAKE_MATCH_1}")
  endif()
elseif(NOT described STREQUAL "")
  set(full "${VERSION}+g${described}")
endif()
set(text "// Made by cmake/describe_version.cmake at build time.
#include \"engine/version.h\"

namespace engine {
const char* version() { return \"${VERSION}\"; }
const char* buildVersion() { return \"${full}\"; }
}  // namespace engine
")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
