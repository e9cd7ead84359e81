# Makes every Windows binary depend only on the source, not on when or where
# it was built: no time stamp in the PE header (lld writes 0; the resource
# directory's stamp is 0 already), and the folders of the build tree, this
# tree and the cache (libwebp's unpacked source, the toolchain's headers)
# replaced by fixed names in whatever the compiler records of them (__FILE__,
# debug info). Included before libwebp and GoogleTest are added, so that
# their objects get it too.
execute_process(
  COMMAND "${WEBP_SPHA_REPO}/scripts/cache-dir"
  OUTPUT_VARIABLE _webp_spha_cache
  OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_webp_spha_cache "${_webp_spha_cache}" ABSOLUTE)
# clang 16 tries the longest matching folder first, so the build tree inside
# this tree keeps its own name.
foreach(map "${CMAKE_BINARY_DIR}=build" "${WEBP_SPHA_REPO}=." "${_webp_spha_cache}=cache")
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${map}>)
endforeach()
add_link_options(LINKER:--no-insert-timestamp)
