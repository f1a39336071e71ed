# Run at install time: the README as installed, its commands naming the
# installed host, module and examples under the prefix it goes to instead of
# the build tree's. Needs TINTARO_SOURCE and TINTARO_BINARY.
file(READ ${TINTARO_SOURCE}/README.md text)
string(REPLACE "\nbuild/release/tintaro-host " "\ntintaro-host " text "${text}")
# Each path on a command line of the host, marked one at a time (the match is
# greedy: the last on the line first) and then named.
set(previous "")
while(NOT previous STREQUAL text)
  set(previous "${text}")
  string(REGEX REPLACE "\n(tintaro-host [^\n]*[ =])(examples/|docs/|build/release/tintaro\\.p)"
         "\n\\1@installed@\\2" text "${text}")
endwhile()
string(REPLACE "@installed@examples/" "${CMAKE_INSTALL_PREFIX}/share/doc/tintaro/examples/"
       text "${text}")
string(REPLACE "@installed@docs/" "${CMAKE_INSTALL_PREFIX}/share/doc/tintaro/docs/"
       text "${text}")
string(REPLACE "@installed@build/release/tintaro.p" "${CMAKE_INSTALL_PREFIX}/lib/tintaro/tintaro.p"
       text "${text}")
file(WRITE ${TINTARO_BINARY}/installed/README.md "${text}")
file(INSTALL ${TINTARO_BINARY}/installed/README.md
     DESTINATION ${CMAKE_INSTALL_PREFIX}/share/doc/tintaro)

# The examples' README as installed: its commands run from share/doc/tintaro/
# with the installed host (the examples folder itself was copied before).
file(READ ${TINTARO_SOURCE}/examples/README.md examples)
string(REPLACE
  "then run the\ncommands from the top of the repository. `HOST` below stands for `build/release/tintaro-host`."
  "then run the\ncommands from `${CMAKE_INSTALL_PREFIX}/share/doc/tintaro/` (or a copy of it). `HOST` below stands\nfor the installed `${CMAKE_INSTALL_PREFIX}/bin/tintaro-host`."
  examples "${examples}")
file(WRITE ${TINTARO_BINARY}/installed/examples/README.md "${examples}")
file(INSTALL ${TINTARO_BINARY}/installed/examples/README.md
     DESTINATION ${CMAKE_INSTALL_PREFIX}/share/doc/tintaro/examples)
