# The pinned libwebp (cmake/libwebp-version.cmake) built from the source that
# scripts/fetch-libwebp unpacks, as static libraries: libwebp::decode (decoder
# and demuxer, for the plug-in) and libwebp::encode (encoder, muxer and
# animation encoder, for the tests' fixtures and the benchmark). Every build uses it unless a native
# one asks for the system's libwebp (cmake/native-libwebp.cmake).
# The source folder is the cache variable WEBP_SPHA_LIBWEBP_SOURCE_DIR when it
# is set; when it is empty, scripts/fetch-libwebp says where it unpacks, asked
# at every configure so that a build folder follows the pin and the cache
# folder rather than keeping a first answer that has gone stale.
set(WEBP_SPHA_LIBWEBP_SOURCE_DIR "" CACHE PATH
  "libwebp ${WEBP_SPHA_LIBWEBP_VERSION}'s unpacked source; empty: where scripts/fetch-libwebp unpacks it")
set(_webp_spha_libwebp_dir "${WEBP_SPHA_LIBWEBP_SOURCE_DIR}")
if(NOT _webp_spha_libwebp_dir)
  execute_process(
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-libwebp" --print-dir
    OUTPUT_VARIABLE _webp_spha_libwebp_dir
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT EXISTS "${_webp_spha_libwebp_dir}/.unpacked")
  message(FATAL_ERROR "libwebp ${WEBP_SPHA_LIBWEBP_VERSION} is not unpacked in "
    "${_webp_spha_libwebp_dir}: run scripts/fetch-libwebp first.")
endif()

# The source's decoder version, as WebPGetDecoderVersion() gives it, must be
# the pinned one: the loader relies on that release's internals.
file(STRINGS "${_webp_spha_libwebp_dir}/src/dec/vp8i_dec.h" _webp_spha_decoder_version
  REGEX "^#define DEC_(MAJ|MIN|REV)_VERSION [0-9]+")
string(REGEX REPLACE "#define DEC_[A-Z]+_VERSION ([0-9]+)" "\\1" _webp_spha_decoder_version
  "${_webp_spha_decoder_version}")
string(REPLACE ";" "." _webp_spha_decoder_version "${_webp_spha_decoder_version}")
if(NOT _webp_spha_decoder_version STREQUAL WEBP_SPHA_LIBWEBP_VERSION)
  message(FATAL_ERROR "The libwebp source in ${_webp_spha_libwebp_dir} is version "
    "'${_webp_spha_decoder_version}', not the pinned ${WEBP_SPHA_LIBWEBP_VERSION} "
    "(cmake/libwebp-version.cmake). The loader relies on the pinned release's internals; "
    "docs/libwebp.md lists what to check before the pin moves.")
endif()

# Only the libraries, SIMD on (NEON, or SSE2/SSE4.1/AVX2 with run-time
# selection), and no threads: the decoder is used without threaded options.
set(BUILD_SHARED_LIBS OFF)
set(WEBP_ENABLE_SIMD ON CACHE BOOL "" FORCE)
set(WEBP_USE_THREAD OFF CACHE BOOL "" FORCE)
set(WEBP_BUILD_LIBWEBPMUX ON CACHE BOOL "" FORCE)
foreach(tool ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS)
  set(WEBP_BUILD_${tool} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory("${_webp_spha_libwebp_dir}" "${CMAKE_BINARY_DIR}/libwebp" EXCLUDE_FROM_ALL)

# Decoder and demuxer, for the plug-in.
add_library(webp_spha_libwebp_decode INTERFACE)
target_link_libraries(webp_spha_libwebp_decode INTERFACE webpdemux webp)
add_library(libwebp::decode ALIAS webp_spha_libwebp_decode)

# Encoder, muxer and animation encoder, for the tests' fixtures.
add_library(webp_spha_libwebp_encode INTERFACE)
target_link_libraries(webp_spha_libwebp_encode INTERFACE libwebpmux webpdemux webp sharpyuv)
target_include_directories(webp_spha_libwebp_encode INTERFACE "${_webp_spha_libwebp_dir}/src")
add_library(libwebp::encode ALIAS webp_spha_libwebp_encode)
