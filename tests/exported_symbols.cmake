# Checks the built plug-in as a POSIX host's dynamic linker sees it: exactly
# the host's eleven entries exported; libwebp linked in, so that no libwebp
# library is needed and no libwebp symbol is left to bind elsewhere (unless
# the build links the system's libwebp on purpose); and no thread-local
# storage, whose lazy allocation in a dlopen()ed library aborts the host
# when memory runs out.
# Run as: cmake -DPLUGIN=<webp.spha> -DNM=<nm> -DREADELF=<readelf>
#               -DSYSTEM_LIBWEBP=<bool> -P exported_symbols.cmake
function(run output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

run(symbols ${NM} -D --defined-only --format=just-symbols ${PLUGIN})
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" symbols "${symbols}")
list(SORT symbols)
set(expected ConfigurationDlg GetPicture GetPictureInfo GetPictureInfoW GetPictureW GetPluginInfo
    GetPluginInfoW GetPreview GetPreviewW IsSupported IsSupportedW)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exported: ${symbols}\nexpected: ${expected}")
endif()

if(NOT SYSTEM_LIBWEBP)
  run(dynamic ${READELF} --dynamic ${PLUGIN})
  string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
  list(FILTER needed INCLUDE REGEX "webp|sharpyuv")
  if(needed)
    message(FATAL_ERROR "needs a libwebp library: ${needed}")
  endif()
  run(undefined ${NM} -D --undefined-only --format=just-symbols ${PLUGIN})
  string(REGEX MATCHALL "(^|\n)(WebP|VP8|SharpYuv)[^\n]*" foreign "${undefined}")
  if(foreign)
    message(FATAL_ERROR "libwebp symbols bound from outside: ${foreign}")
  endif()
endif()

run(segments ${READELF} --program-headers --wide ${PLUGIN})
if(segments MATCHES "\n +TLS ")
  message(FATAL_ERROR "the plug-in has thread-local storage")
endif()
