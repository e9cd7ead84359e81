# Checks the zip that scripts/package makes of this build, as the person who
# downloads it gets it: exactly the DLL, the readme, the changelog, our
# licence and the notices of what the DLL links in; the DLL the one built
# here; the readme in UTF-8 with a byte-order mark, CRLF line ends and the
# version filled in.
# Run as: cmake -DREPO=<source tree> -DARCH=arm64|x64 -DPLUGIN=<webp.spha>
#         -DVERSION=<x.y> -DWORK=<empty folder> -P release_zip.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/unzipped")
execute_process(COMMAND "${REPO}/scripts/package" -o "${WORK}" ${ARCH}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/package ${ARCH} failed")
endif()
set(name webp-${VERSION}-windows-${ARCH})
file(ARCHIVE_EXTRACT INPUT "${WORK}/${name}.zip" DESTINATION "${WORK}/unzipped")

file(GLOB_RECURSE entries RELATIVE "${WORK}/unzipped" "${WORK}/unzipped/*")
list(SORT entries)
set(expected CHANGELOG.md LICENSE README.txt licenses/libwebp/COPYING licenses/libwebp/PATENTS
    licenses/mingw-w64/COPYING.MinGW-w64-runtime.txt webp.spha)
list(TRANSFORM expected PREPEND "${name}/")
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${name}.zip holds:\n  ${entries}\nexpected:\n  ${expected}")
endif()
foreach(entry IN LISTS entries)
  file(SIZE "${WORK}/unzipped/${entry}" size)
  if(size EQUAL 0)
    message(FATAL_ERROR "${entry} is empty")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${PLUGIN}"
                        "${WORK}/unzipped/${name}/webp.spha" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the zip's webp.spha is not ${PLUGIN}")
endif()

file(READ "${WORK}/unzipped/${name}/README.txt" readme HEX)
if(NOT readme MATCHES "^efbbbf")
  message(FATAL_ERROR "README.txt does not begin with a UTF-8 byte-order mark")
endif()
# Once every CR LF pair is taken out, no CR or LF byte is left.
string(REGEX MATCHALL ".." bytes "${readme}")
list(JOIN bytes " " bytes)
string(REPLACE "0d 0a" "crlf" bytes "${bytes}")
string(REPLACE " " ";" bytes "${bytes}")
list(GET bytes -1 last)
if("0a" IN_LIST bytes OR "0d" IN_LIST bytes OR NOT last STREQUAL "crlf")
  message(FATAL_ERROR "README.txt's lines do not all end in CRLF")
endif()
file(READ "${WORK}/unzipped/${name}/README.txt" text)
if(NOT text MATCHES "WebP import plug-in ${VERSION} for Windows" OR text MATCHES "@")
  message(FATAL_ERROR "README.txt does not carry version ${VERSION}, or has a placeholder left")
endif()
