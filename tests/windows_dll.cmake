# Checks the built Windows plug-in as a host and the Windows loader see it:
# exactly the eleven entries at ordinals 1 to 11 (so the ordinal base is 1),
# imports from the system DLLs only (no C++, unwind or libwebp DLL), and a
# version resource.
# Run as: cmake -DPLUGIN=<webp.spha> -DREADOBJ=<llvm-readobj> -P windows_dll.cmake
execute_process(COMMAND ${READOBJ} --coff-exports --coff-imports --coff-resources ${PLUGIN}
  OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READOBJ} failed on ${PLUGIN}")
endif()

string(REGEX MATCHALL "Export {[^}]*}" exports "${dump}")
set(found)
foreach(export IN LISTS exports)
  string(REGEX MATCH "Ordinal: ([0-9]+)" _ "${export}")
  set(ordinal ${CMAKE_MATCH_1})
  string(REGEX MATCH "Name: ([^\n]*)" _ "${export}")
  list(APPEND found "${ordinal}=${CMAKE_MATCH_1}")
endforeach()
set(expected 1=GetPluginInfoW 2=IsSupportedW 3=GetPictureInfoW 4=GetPictureW 5=GetPreviewW
    6=GetPluginInfo 7=IsSupported 8=GetPictureInfo 9=GetPicture 10=GetPreview 11=ConfigurationDlg)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports: ${found}\nexpected: ${expected}")
endif()

string(REGEX MATCHALL "Import {\n  Name: [^\n]*" imports "${dump}")
list(TRANSFORM imports REPLACE "Import {\n  Name: " "")
set(foreign ${imports})
list(FILTER foreign EXCLUDE REGEX "^(KERNEL32|USER32)\\.dll$|^api-ms-win-crt-[a-z]+-l1-1-0\\.dll$")
if(NOT imports OR foreign)
  message(FATAL_ERROR "imports: ${imports}\nnot system DLLs: ${foreign}")
endif()

if(NOT dump MATCHES "Type: VERSIONINFO \\(ID 16\\)")
  message(FATAL_ERROR "no version resource in ${PLUGIN}")
endif()
