# The native build links Debian's libwebp (libwebp-dev): the decoder and demux
# for the plug-in, the encoder and mux for the tests' fixtures. With
# WEBP_PLUGIN_LIBWEBP_SOURCE it builds the pinned libwebp 1.6.0 instead.
option(WEBP_PLUGIN_LIBWEBP_SOURCE "Build libwebp from the pinned source (scripts/fetch-libwebp)" OFF)
if(WEBP_PLUGIN_LIBWEBP_SOURCE)
  include(${CMAKE_CURRENT_LIST_DIR}/libwebp-source.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBWEBP_DECODE REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
pkg_check_modules(LIBWEBP_ENCODE REQUIRED IMPORTED_TARGET libwebp libwebpmux libwebpdemux)
add_library(libwebp::decode ALIAS PkgConfig::LIBWEBP_DECODE)
add_library(libwebp::encode ALIAS PkgConfig::LIBWEBP_ENCODE)

# libwebp before 1.3.2 has the Huffman-table heap overflow CVE-2023-4863. An
# older library is accepted only when its distribution package says it
# carries the fix.
set(WEBP_PLUGIN_LIBWEBP_MINIMUM 1.3.2)
set(libwebp_version ${LIBWEBP_DECODE_libwebp_VERSION})
if(libwebp_version VERSION_LESS WEBP_PLUGIN_LIBWEBP_MINIMUM)
  find_library(libwebp_file NAMES webp HINTS ${LIBWEBP_DECODE_LIBRARY_DIRS} NO_CACHE)
  get_filename_component(libwebp_file "${libwebp_file}" REALPATH)
  set(libwebp_fixed FALSE)
  find_program(DPKG_QUERY dpkg-query)
  if(DPKG_QUERY AND libwebp_file)
    execute_process(COMMAND dpkg-query -S "${libwebp_file}"
      OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0)
      string(REGEX REPLACE "^([^:]+).*" "\\1" package "${owner}")
      file(GLOB changelog "/usr/share/doc/${package}/changelog.Debian.gz")
      if(changelog)
        execute_process(COMMAND zgrep -q CVE-2023-4863 ${changelog} RESULT_VARIABLE status)
        if(status EQUAL 0)
          set(libwebp_fixed TRUE)
        endif()
      endif()
    endif()
  endif()
  if(NOT libwebp_fixed)
    message(FATAL_ERROR "libwebp ${libwebp_version} is older than ${WEBP_PLUGIN_LIBWEBP_MINIMUM} "
      "and its package does not record the fix for CVE-2023-4863; install a fixed libwebp.")
  endif()
  message(STATUS "libwebp ${libwebp_version} (${package}) carries the fix for CVE-2023-4863")
endif()
