# Shared part of the Windows toolchain files: the clang cross toolchain that
# scripts/windows-toolchain builds into the cache. The including file sets
# WEBP_SPHA_TRIPLE, WEBP_SPHA_WINDOWS_ARCH and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)

get_filename_component(_webp_spha_repo "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
execute_process(
  COMMAND "${_webp_spha_repo}/scripts/windows-toolchain" --print-dir
  OUTPUT_VARIABLE _webp_spha_toolchain
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _webp_spha_result)
if(NOT _webp_spha_result EQUAL 0 OR NOT IS_DIRECTORY "${_webp_spha_toolchain}")
  message(FATAL_ERROR "The Windows cross toolchain is not built: run scripts/windows-toolchain first.")
endif()

set(_webp_spha_bin "${_webp_spha_toolchain}/bin/${WEBP_SPHA_TRIPLE}")
set(CMAKE_C_COMPILER "${_webp_spha_bin}-clang")
set(CMAKE_CXX_COMPILER "${_webp_spha_bin}-clang++")
set(CMAKE_RC_COMPILER "${_webp_spha_bin}-windres")
set(CMAKE_AR "${_webp_spha_bin}-ar")
set(CMAKE_RANLIB "${_webp_spha_bin}-ranlib")
set(WEBP_SPHA_READOBJ "${_webp_spha_bin}-readobj")
# llvm-dis of the LLVM that the compiler is, to read the bitcode it writes.
get_filename_component(_webp_spha_llvm_bin "${WEBP_SPHA_READOBJ}" REALPATH)
get_filename_component(_webp_spha_llvm_bin "${_webp_spha_llvm_bin}" DIRECTORY)
set(WEBP_SPHA_LLVM_DIS "${_webp_spha_llvm_bin}/llvm-dis")

# Test programs use the static libc++, whose exception support needs the
# static libunwind; the plug-in DLL links without the C++ library at all.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -lunwind")

set(CMAKE_FIND_ROOT_PATH "${_webp_spha_toolchain}/${WEBP_SPHA_TRIPLE}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${_webp_spha_repo}/scripts/wine-run;${WEBP_SPHA_WINDOWS_ARCH}")
