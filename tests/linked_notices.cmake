# Checks that what the link put into webp.spha is exactly what the release's
# notices cover: the archives and start-up objects named by the DLL's link
# map (link.exe's layout, which gives each public or static symbol's
# archive:member) against the rows of release/notices.txt for this
# architecture, the plug-in's own objects (OWN) aside. A static library that
# comes in without a row fails, and so does a row for something no longer
# linked.
#
# With ThinLTO the map names each compiled member
# <dll>.lto.<archive>.a<member><offset>, and each own object <dll>.lto.<object>;
# both are taken back to their archive or object.
# Run as: cmake -DMAP=<webp.spha.map> -DNOTICES=<release/notices.txt>
#         -DARCH=arm64|x64 -DOWN=<own objects, "|"-separated> -P linked_notices.cmake
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${MAP}" symbols REGEX "^ [0-9a-f]+:[0-9a-f]+ +[^ ]+ +[0-9a-f]+ .* [^ ]+$")
set(linked)
foreach(line IN LISTS symbols)
  string(REGEX MATCH "[^ ]+$" origin "${line}")
  if(origin MATCHES "^<.*>$")
    continue()  # <absolute>, <linker-defined>: made by the linker
  elseif(origin MATCHES "^([^:]+):")
    list(APPEND linked "${CMAKE_MATCH_1}")
  elseif(origin MATCHES "\\.lto\\.([^.]+)\\.a[^.]+\\..*[0-9]+$")
    list(APPEND linked "${CMAKE_MATCH_1}")
  elseif(origin MATCHES "\\.lto\\.(.+)$")
    list(APPEND linked "${CMAKE_MATCH_1}")
  else()
    list(APPEND linked "${origin}")
  endif()
endforeach()
list(REMOVE_DUPLICATES linked)
if(NOT linked)
  message(FATAL_ERROR "no symbols with their origin read from ${MAP}")
endif()

string(REPLACE "|" ";" own "${OWN}")
list(TRANSFORM own REPLACE "^.*/" "")
if(NOT own)
  message(FATAL_ERROR "no own objects given (OWN)")
endif()
list(REMOVE_ITEM linked ${own})

file(STRINGS "${NOTICES}" rows REGEX "^[^#]")
set(covered)
foreach(row IN LISTS rows)
  string(REGEX REPLACE " +" ";" fields "${row}")
  list(POP_FRONT fields item notice)
  if(NOT fields)
    message(FATAL_ERROR "${NOTICES}: a row needs what is linked, its notice and the DLLs: ${row}")
  endif()
  if(ARCH IN_LIST fields)
    list(APPEND covered "${item}")
  endif()
endforeach()
if(NOT covered)
  message(FATAL_ERROR "${NOTICES} has no rows for ${ARCH}")
endif()

set(unlisted ${linked})
list(REMOVE_ITEM unlisted ${covered})
set(gone ${covered})
list(REMOVE_ITEM gone ${linked})
if(unlisted OR gone)
  list(JOIN unlisted " " unlisted)
  list(JOIN gone " " gone)
  foreach(names unlisted gone)
    if(NOT ${names})
      set(${names} "none")
    endif()
  endforeach()
  message(FATAL_ERROR "the ${ARCH} DLL's link and ${NOTICES} disagree:\n"
    "  linked in, without a row: ${unlisted}\n"
    "  a row, not linked in: ${gone}\n"
    "Give a new archive or object its row and ship its notice (scripts/package).")
endif()
list(JOIN linked " " linked)
message(STATUS "linked in, each with its row: ${linked}")
