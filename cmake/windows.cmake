# The Windows build: the pinned libwebp compiled in statically, GoogleTest for
# the test programs, and webp_spha_windows_dll(), which makes the product DLL.
# Nothing is downloaded here: scripts/fetch-libwebp and the googletest
# package (installed by scripts/windows-toolchain) provide the sources.

get_filename_component(WEBP_SPHA_REPO "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
enable_language(RC)
include(${CMAKE_CURRENT_LIST_DIR}/reproducible.cmake)

# Test programs are listed when ctest runs them under Wine, not while
# building, so a build needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Control Flow Guard for all code built here, libwebp included: indirect calls
# go through the loader's check, and each object lists its valid call targets.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-mguard=cf>)
# ThinLTO for all code built here: objects and archives hold LLVM bitcode
# (with the guard recorded in each module), and lld optimises the plug-in and
# libwebp together when it links, inlining across their files.
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-flto=thin>)

# --- libwebp -----------------------------------------------------------------
include(${CMAKE_CURRENT_LIST_DIR}/libwebp-source.cmake)

# --- GoogleTest --------------------------------------------------------------
# Built from Debian's googletest sources; it defines GTest::gtest,
# GTest::gtest_main, GTest::gmock and GTest::gmock_main.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# --- The product DLL ---------------------------------------------------------
# Makes the plug-in's library target the product DLL: the eleven exports of
# plugin/webp.def, the version resource, no C++ library, everything but the
# system DLLs linked in statically, symbols stripped; Control Flow Guard (the
# load configuration and its table of call targets), and on x64 the mark of
# compatibility with hardware shadow stacks.
function(webp_spha_windows_dll target)
  target_sources(${target} PRIVATE
    "${WEBP_SPHA_REPO}/plugin/webp.def"
    "${WEBP_SPHA_REPO}/plugin/version.rc")
  target_link_options(${target} PRIVATE -nostdlib++ -static -s -mguard=cf)
  # The link-time optimisation at -O3, as the code is compiled (lld's default
  # is -O2).
  target_link_options(${target} PRIVATE LINKER:--Xlink=-opt:lldlto=3)
  # The link map (<dll>.map, link.exe's layout): every archive member and
  # object that ends up in the DLL, for the check on their licence notices.
  target_link_options(${target} PRIVATE "LINKER:--Xlink=-map:$<TARGET_FILE:${target}>.map")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "AMD64")
    target_link_options(${target} PRIVATE LINKER:--Xlink=-cetcompat)
  endif()
endfunction()
