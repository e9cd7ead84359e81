# Cross build for Windows on ARM64 (the product).
set(CMAKE_SYSTEM_PROCESSOR ARM64)
set(WEBP_SPHA_TRIPLE aarch64-w64-mingw32)
set(WEBP_SPHA_WINDOWS_ARCH arm64)
include("${CMAKE_CURRENT_LIST_DIR}/windows-cross.cmake")
