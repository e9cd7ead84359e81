# shellcheck shell=bash disable=SC2034  # the sourcing scripts use these
# Where the Wine installations, prefixes and the shared X server live, and the
# environment that every Wine command of an architecture runs with.  Sourced
# by wine-setup, wine-run and wine-stop.
#
#   wine_layout <x64|arm64>   sets wine_loader, wine_server, wine_prefix,
#                             wine_prefix_display and exports the variables
#                             that Wine (and, for arm64, qemu) read.

# shellcheck source=scripts/lib/cache.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/cache.sh"
wine_cache="$webp_spha_cache"
wine_locale_dir="$wine_cache/wine-locale" # LOCPATH with ja_JP.UTF-8
wine_x11_dir="$wine_cache/wine-x11"       # the shared Xvfb's number and pid

# The arm64 Wine comes from this suite, unpacked into $wine_arm64_root.
wine_arm64_suite=trixie
wine_arm64_root="$wine_cache/wine-arm64/root"

# The dynamic loader that wine-setup makes the unpacked arm64 wine64 ask for.
wine_arm64_ld="$wine_arm64_root/usr/lib/aarch64-linux-gnu/ld-linux-aarch64.so.1"

wine_layout() {
    case "$1" in
    x64)
        wine_loader=/usr/lib/wine/wine64
        wine_server=/usr/lib/wine/wineserver64
        wine_prefix="$wine_cache/wine-x64/prefix"
        ;;
    arm64)
        wine_loader="$wine_arm64_root/usr/lib/wine/wine64"
        wine_server="$wine_arm64_root/usr/lib/wine/wineserver"
        wine_prefix="$wine_cache/wine-arm64/prefix"
        # Without BTI in the emulated CPU; with qemu's default CPU Wine 10
        # hangs at start.
        export QEMU_CPU=cortex-a72
        # The arm64 libraries are not at the loader's default paths.
        export LD_LIBRARY_PATH="$wine_arm64_root/usr/lib/aarch64-linux-gnu"
        ;;
    *)
        echo "unknown architecture '$1' (x64 or arm64)" >&2
        return 2
        ;;
    esac
    wine_prefix_display="$wine_prefix-display"
    export WINEPREFIX="$wine_prefix"
    export WINESERVER="$wine_server"
    export WINEDEBUG="${WINEDEBUG:--all}"
    # No Mono or Gecko installer, no desktop menu entries in $HOME.
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
    export LC_ALL=C.UTF-8
    unset DISPLAY WAYLAND_DISPLAY
}
