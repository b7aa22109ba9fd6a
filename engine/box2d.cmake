# SPDX-License-Identifier: MIT
# Box2D, compiled with the game from Debian's source package (scripts/setup-deps.sh
# fetches it into build/sources), the same source the browser build compiles: a match
# re-played in another build takes the same physics steps. Its three maths calls (sin
# and cos of a body's angle, atan2 back) go to the game's own maths (engine/portable_math.h)
# instead of the C library's, which rounds differently on each platform. The rest of
# Box2D is used as Debian ships it.
#
# Defines box2d::box2d, as Debian's package would.

set(ZB_BOX2D_SOURCE ${PROJECT_SOURCE_DIR}/build/sources/box2d-src CACHE PATH
    "Debian's Box2D source, unpacked (scripts/setup-deps.sh fetches it)")
if(NOT EXISTS ${ZB_BOX2D_SOURCE}/include/box2d/b2_math.h)
  message(FATAL_ERROR "No Box2D source in ${ZB_BOX2D_SOURCE}: run scripts/setup-deps.sh "
                      "(or make play / make test), which fetches Debian's, or set ZB_BOX2D_SOURCE")
endif()
file(STRINGS ${ZB_BOX2D_SOURCE}/CMakeLists.txt zb_box2d_project REGEX "^project\\(box2d VERSION")
if(NOT zb_box2d_project MATCHES "VERSION 2\\.4\\.")
  message(FATAL_ERROR "${ZB_BOX2D_SOURCE} is not Box2D 2.4 (${zb_box2d_project})")
endif()

# The headers go into the build tree whole: they include each other by plain name, so
# one changed header must sit beside the others.
set(zb_box2d_include ${PROJECT_BINARY_DIR}/box2d/include)
file(GLOB zb_box2d_headers CONFIGURE_DEPENDS ${ZB_BOX2D_SOURCE}/include/box2d/*.h)
file(COPY ${zb_box2d_headers} DESTINATION ${zb_box2d_include}/box2d)

function(zb_box2d_replace text_var from to)
  string(FIND "${${text_var}}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "b2_math.h of ${ZB_BOX2D_SOURCE} no longer holds \"${from}\": see engine/box2d.cmake")
  endif()
  string(REPLACE "${from}" "${to}" replaced "${${text_var}}")
  set(${text_var} "${replaced}" PARENT_SCOPE)
endfunction()

file(READ ${ZB_BOX2D_SOURCE}/include/box2d/b2_math.h zb_math)
zb_box2d_replace(zb_math "#include \"b2_settings.h\"\n"
                 "#include \"b2_settings.h\"\n\n// The game's maths, the same in every build.\n#include \"engine/portable_math.h\"\n#define ZB_BOX2D_PORTABLE_MATH 1\n")
zb_box2d_replace(zb_math "#define\tb2Atan2(y, x)\tatan2f(y, x)" "#define\tb2Atan2(y, x)\tengine::portable::atan2(y, x)")
zb_box2d_replace(zb_math "\t\ts = sinf(angle);\n\t\tc = cosf(angle);"
                 "\t\ts = engine::portable::sin(angle);\n\t\tc = engine::portable::cos(angle);")
string(FIND "${zb_math}" "sinf(" left)
if(NOT left EQUAL -1)
  message(FATAL_ERROR "b2_math.h of ${ZB_BOX2D_SOURCE} still calls sinf: see engine/box2d.cmake")
endif()
file(WRITE ${zb_box2d_include}/box2d/b2_math.h.new "${zb_math}")
file(COPY_FILE ${zb_box2d_include}/box2d/b2_math.h.new ${zb_box2d_include}/box2d/b2_math.h ONLY_IF_DIFFERENT)
file(REMOVE ${zb_box2d_include}/box2d/b2_math.h.new)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZB_BOX2D_SOURCE}/include/box2d/b2_math.h)

add_library(zb_portable_math STATIC ${PROJECT_SOURCE_DIR}/engine/portable_math.cpp)
target_include_directories(zb_portable_math PUBLIC ${PROJECT_SOURCE_DIR})
zb_warnings(zb_portable_math)

file(GLOB_RECURSE zb_box2d_sources CONFIGURE_DEPENDS ${ZB_BOX2D_SOURCE}/src/*.cpp)
add_library(zb_box2d STATIC ${zb_box2d_sources})
# Before the source's own include folder, so every include finds the changed b2_math.h.
target_include_directories(zb_box2d SYSTEM PUBLIC ${zb_box2d_include})
target_include_directories(zb_box2d PRIVATE ${ZB_BOX2D_SOURCE}/src)
target_link_libraries(zb_box2d PUBLIC zb_portable_math)
add_library(box2d::box2d ALIAS zb_box2d)
