# Checks that the built plug-in exports exactly the host's eleven entries.
# Run as: cmake -DPLUGIN=<webp.spha> -DNM=<nm> -P exported_symbols.cmake
execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${PLUGIN}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PLUGIN}")
endif()
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" symbols "${symbols}")
list(SORT symbols)
set(expected ConfigurationDlg GetPicture GetPictureInfo GetPictureInfoW GetPictureW GetPluginInfo
    GetPluginInfoW GetPreview GetPreviewW IsSupported IsSupportedW)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exported: ${symbols}\nexpected: ${expected}")
endif()
