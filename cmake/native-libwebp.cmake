# The native build links the pinned libwebp (cmake/libwebp-version.cmake)
# that the Windows DLLs contain, built from the source scripts/fetch-libwebp
# unpacks, so that the native tests, sanitizers and fuzzing exercise the
# decoder the product ships. With WEBP_SPHA_SYSTEM_LIBWEBP it links the
# system's libwebp instead, which must be that same release.
option(WEBP_SPHA_SYSTEM_LIBWEBP "Link the system's libwebp (pkg-config) instead of the pinned source; it must be the pinned release" OFF)
if(NOT WEBP_SPHA_SYSTEM_LIBWEBP)
  include(${CMAKE_CURRENT_LIST_DIR}/libwebp-source.cmake)
  return()
endif()

# The loader relies on the pinned release's internals (docs/libwebp.md), so
# the system's libwebp is taken only at exactly that version.
find_package(PkgConfig REQUIRED)
foreach(module libwebp libwebpdemux libwebpmux)
  pkg_check_modules(_webp_spha_${module} QUIET ${module})
  set(_webp_spha_found "${_webp_spha_${module}_VERSION}")
  if(NOT _webp_spha_found STREQUAL WEBP_SPHA_LIBWEBP_VERSION)
    if(NOT _webp_spha_found)
      set(_webp_spha_found "not found")
    endif()
    message(FATAL_ERROR "WEBP_SPHA_SYSTEM_LIBWEBP: the system's ${module} is "
      "${_webp_spha_found}; only the pinned libwebp ${WEBP_SPHA_LIBWEBP_VERSION} "
      "(cmake/libwebp-version.cmake) is accepted, as the loader relies on that release's "
      "internals (docs/libwebp.md). Configure without WEBP_SPHA_SYSTEM_LIBWEBP to build the "
      "pinned source.")
  endif()
endforeach()
pkg_check_modules(LIBWEBP_DECODE REQUIRED IMPORTED_TARGET
  libwebp=${WEBP_SPHA_LIBWEBP_VERSION} libwebpdemux=${WEBP_SPHA_LIBWEBP_VERSION})
pkg_check_modules(LIBWEBP_ENCODE REQUIRED IMPORTED_TARGET
  libwebp=${WEBP_SPHA_LIBWEBP_VERSION} libwebpmux=${WEBP_SPHA_LIBWEBP_VERSION}
  libwebpdemux=${WEBP_SPHA_LIBWEBP_VERSION})
add_library(libwebp::decode ALIAS PkgConfig::LIBWEBP_DECODE)
add_library(libwebp::encode ALIAS PkgConfig::LIBWEBP_ENCODE)
