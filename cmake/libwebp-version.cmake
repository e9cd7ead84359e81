# The libwebp release that every build compiles in, and its upstream
# tarball's sha256: the one place that names them. scripts/fetch-libwebp
# reads these two set() lines as they are written here; the information
# strings, the about text and the tests get the version through
# plugin/plugin_version.h.in. Upgrading means going through docs/libwebp.md
# first: the loader relies on this release's internals.
set(WEBP_SPHA_LIBWEBP_VERSION 1.6.0)
set(WEBP_SPHA_LIBWEBP_SHA256 e4ab7009bf0629fd11982d4c2aa83964cf244cffba7347ecd39019a9e38c4564)
