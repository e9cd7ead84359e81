# Cross build for Windows x64 (runs under Wine in the tests).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(WEBP_SPHA_TRIPLE x86_64-w64-mingw32)
set(WEBP_SPHA_WINDOWS_ARCH x64)
include("${CMAKE_CURRENT_LIST_DIR}/windows-cross.cmake")
