// What the plug-in is (GetPluginInfo, GetPluginInfoW) and its about box
// (ConfigurationDlg).
#pragma once

#include <cstdint>

#include "plugin_version.h"

// The makers' notice inside the description and the about text.
#define PLUGIN_NOTICE "(C) 2026 The WebP plug-in authors"

// Both end with the libwebp linked in: the pinned one.
#define PLUGIN_LIBWEBP " / use libwebp " PINNED_LIBWEBP_VERSION_TEXT

#define PLUGIN_DESCRIPTION \
  "WebP Plug-in Version " PLUGIN_VERSION_TEXT " " PLUGIN_NOTICE PLUGIN_LIBWEBP
constexpr char PluginDescription[] = PLUGIN_DESCRIPTION;
constexpr char16_t WidePluginDescription[] = u"" PLUGIN_DESCRIPTION;
// The about text runs "Plug-in" into "Version" with no space between them:
// that is the text hosts show, not a slip to mend.
constexpr char16_t AboutText[] =
    u"WebP Plug-inVersion " PLUGIN_VERSION_TEXT " " PLUGIN_NOTICE PLUGIN_LIBWEBP;
constexpr char16_t AboutCaption[] = u"WebP Plug-in";

// A host hands GetPluginInfoW's text on through a narrow buffer of 80 bytes,
// so no string may be longer than 79 bytes.
constexpr int32_t NarrowInfoCapacity = 80;
static_assert(sizeof PluginDescription <= NarrowInfoCapacity, "the description must fit");

// The request number that shows the about box.
constexpr int32_t AboutRequest = 1;
