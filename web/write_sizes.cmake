# SPDX-License-Identifier: MIT
# Writes the sizes of index.wasm and index.data into index.html, for its loading bar.
foreach(part wasm data)
  file(SIZE ${PAGE}/index.${part} bytes)
  string(TOUPPER ${part} upper)
  set(size_${upper} ${bytes})
endforeach()
file(READ ${PAGE}/index.html html)
string(REPLACE "__ZB_WASM_BYTES__" "${size_WASM}" html "${html}")
string(REPLACE "__ZB_DATA_BYTES__" "${size_DATA}" html "${html}")
file(WRITE ${PAGE}/index.html "${html}")
