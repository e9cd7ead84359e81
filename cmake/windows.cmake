# The Windows build: libwebp 1.6.0 compiled in statically, GoogleTest for the
# test programs, and webp_spha_windows_dll(), which makes the product DLL.
# Nothing is downloaded here: scripts/fetch-libwebp and the googletest
# package (installed by scripts/windows-toolchain) provide the sources.

get_filename_component(WEBP_SPHA_REPO "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
enable_language(RC)

# Test programs are listed when ctest runs them under Wine, not while
# building, so a build needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# --- libwebp -----------------------------------------------------------------
execute_process(
  COMMAND "${WEBP_SPHA_REPO}/scripts/fetch-libwebp" --print-dir
  OUTPUT_VARIABLE WEBP_SPHA_LIBWEBP_SOURCE_DIR
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${WEBP_SPHA_LIBWEBP_SOURCE_DIR}/.unpacked")
  message(FATAL_ERROR "libwebp 1.6.0 is not fetched: run scripts/fetch-libwebp first.")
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
add_subdirectory("${WEBP_SPHA_LIBWEBP_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/libwebp" EXCLUDE_FROM_ALL)

# Decoder and demuxer, for the plug-in.
add_library(webp_spha_libwebp_decode INTERFACE)
target_link_libraries(webp_spha_libwebp_decode INTERFACE webpdemux webp)
add_library(libwebp::decode ALIAS webp_spha_libwebp_decode)

# Encoder, muxer and animation encoder, for the tests' fixtures.
add_library(webp_spha_libwebp_encode INTERFACE)
target_link_libraries(webp_spha_libwebp_encode INTERFACE libwebpmux webpdemux webp sharpyuv)
target_include_directories(webp_spha_libwebp_encode INTERFACE "${WEBP_SPHA_LIBWEBP_SOURCE_DIR}/src")
add_library(libwebp::encode ALIAS webp_spha_libwebp_encode)

# --- GoogleTest --------------------------------------------------------------
# Built from Debian's googletest sources; it defines GTest::gtest,
# GTest::gtest_main, GTest::gmock and GTest::gmock_main.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# --- The product DLL ---------------------------------------------------------
# Turns a SHARED or MODULE library target into webp.spha in the build tree's
# top folder: the eleven exports of plugin/webp.def, the version resource, no
# C++ library, everything but the system DLLs linked in statically, symbols
# stripped.
function(webp_spha_windows_dll target)
  target_sources(${target} PRIVATE
    "${WEBP_SPHA_REPO}/plugin/webp.def"
    "${WEBP_SPHA_REPO}/plugin/version.rc")
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  target_link_options(${target} PRIVATE -nostdlib++ -static -s)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME webp
    SUFFIX .spha
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()
