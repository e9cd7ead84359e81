// The texts the plug-in gives the host, typed out once for every test that
// checks them: an upgrade of libwebp or a new version of the plug-in changes
// them here. String literals, so that a test takes them in the width it
// compares (u"" or L"" in front).
#pragma once

#define EXPECTED_PLUGIN_NAME "WebP Plug-in"
#define EXPECTED_VERSION_AND_NOTICE \
  "Version 1.2 (C) 2026 The WebP plug-in authors / use libwebp 1.6.0"

// GetPluginInfo's description: the name, a space, the version and notice.
#define EXPECTED_DESCRIPTION EXPECTED_PLUGIN_NAME " " EXPECTED_VERSION_AND_NOTICE
// The about box's text runs the name into the version, with no space.
#define EXPECTED_ABOUT_TEXT EXPECTED_PLUGIN_NAME EXPECTED_VERSION_AND_NOTICE
