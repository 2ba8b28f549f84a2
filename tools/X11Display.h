#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The few direct X11 calls the tools make, kept apart from JUCE code because
// the X11 headers define macros that clash with it.

// JUCE sets and reads window properties such as WM_PROTOCOLS and WM_STATE
// through atoms that it only looks up, never creates, and it looks them up once
// when it first connects. On a bare X server (Xvfb without a window manager)
// they do not exist yet and the server rejects the requests. Call this before
// JUCE starts: it creates those atoms and keeps a connection open so that the
// server, which forgets its atoms when its last client leaves, keeps them.
// False without a display.
bool internWindowManagerAtoms();

// Reads back what the X server shows inside a window, child windows included
// (a hosted plug-in draws into a child window of its own).
struct CapturedPixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // row by row, opaque 0xffRRGGBB
};

bool captureWindow (unsigned long windowId, int width, int height, CapturedPixels& result, std::string& error);
