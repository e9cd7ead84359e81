# libwebp 1.6.0 built from the pinned source that scripts/fetch-libwebp
# unpacks, as static libraries: libwebp::decode (decoder and demuxer, for the
# plug-in) and libwebp::encode (encoder, muxer and animation encoder, for the
# tests' fixtures and the benchmark). Every build uses it unless a native
# one asks for the system's libwebp (cmake/native-libwebp.cmake).
# The source folder is the cache variable WEBP_SPHA_LIBWEBP_SOURCE_DIR when it
# is set; when it is empty, scripts/fetch-libwebp says where it unpacks, asked
# at every configure so that a build folder follows the pin and the cache
# folder rather than keeping a first answer that has gone stale.
set(WEBP_SPHA_LIBWEBP_SOURCE_DIR "" CACHE PATH
  "libwebp 1.6.0's unpacked source; empty: where scripts/fetch-libwebp unpacks it")
set(_webp_spha_libwebp_dir "${WEBP_SPHA_LIBWEBP_SOURCE_DIR}")
if(NOT _webp_spha_libwebp_dir)
  execute_process(
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-libwebp" --print-dir
    OUTPUT_VARIABLE _webp_spha_libwebp_dir
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT EXISTS "${_webp_spha_libwebp_dir}/.unpacked")
  message(FATAL_ERROR "libwebp 1.6.0 is not unpacked in ${_webp_spha_libwebp_dir}: "
    "run scripts/fetch-libwebp first.")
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
