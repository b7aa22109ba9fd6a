# SPDX-License-Identifier: MIT
# Writes OUT, a header naming one digest of every FILES (separated by |): the art's
# version as the start-up cache knows it. Run by the build whenever one of them changes.
string(REPLACE "|" ";" FILES "${FILES}")
set(all "")
foreach(f IN LISTS FILES)
  file(SHA256 "${f}" h)
  get_filename_component(n "${f}" NAME)
  string(APPEND all "${n} ${h}\n")
endforeach()
string(SHA256 digest "${all}")
file(WRITE "${OUT}" "#pragma once\n// Made by the build from the sources of the pictures and sounds.\n#define ZB_ART_SOURCES_HASH \"${digest}\"\n")
