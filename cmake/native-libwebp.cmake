# The native build links the pinned libwebp 1.6.0 that the Windows DLLs
# contain, built from the source scripts/fetch-libwebp unpacks, so that the
# native tests, sanitizers and fuzzing exercise the decoder the product ships.
# With WEBP_SPHA_SYSTEM_LIBWEBP it links the system's libwebp instead.
option(WEBP_SPHA_SYSTEM_LIBWEBP "Link the system's libwebp (pkg-config) instead of the pinned source" OFF)
if(NOT WEBP_SPHA_SYSTEM_LIBWEBP)
  include(${CMAKE_CURRENT_LIST_DIR}/libwebp-source.cmake)
  return()
endif()

# libwebp before 1.3.2 has the Huffman-table heap overflow CVE-2023-4863.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBWEBP_DECODE REQUIRED IMPORTED_TARGET libwebp>=1.3.2 libwebpdemux>=1.3.2)
pkg_check_modules(LIBWEBP_ENCODE REQUIRED IMPORTED_TARGET libwebp>=1.3.2 libwebpmux>=1.3.2
  libwebpdemux>=1.3.2)
add_library(libwebp::decode ALIAS PkgConfig::LIBWEBP_DECODE)
add_library(libwebp::encode ALIAS PkgConfig::LIBWEBP_ENCODE)
