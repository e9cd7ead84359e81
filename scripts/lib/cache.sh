# shellcheck shell=bash disable=SC2034  # the sourcing scripts use it
# The folder that holds what the builds download and make once (libwebp's
# source, the Windows cross toolchain, Wine and its prefixes), outside the
# repo and shared by every work tree. Sourced; sets webp_spha_cache.
webp_spha_cache=${WEBP_SPHA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/webp-spha}
