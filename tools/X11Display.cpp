/*
 * Two kinds of Xlib connection are opened here. One is kept for the life of the process and
 * interns the window-manager atoms. The other is opened for each capture: it reads the window as a
 * ZPixmap image, turns each pixel into opaque ARGB through the image's channel masks, and is
 * closed on both the failure and the success path.
 */
#include "tools/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <initializer_list>

namespace
{
    // Moves a channel selected by mask down to 0 ... 255.
    std::uint32_t channel (unsigned long pixel, unsigned long mask)
    {
        // A zero mask has no set bit, so the shift search below would never end; such a channel
        // reads as 0.
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        // This is the field's all-ones value, which scales to 255. For example, mask 0xf800 gives
        // shift 11 and maximum 31, so a field of 31 becomes 255 and a field of 16 becomes 16 * 255
        // / 31 = 131.
        const unsigned long maximum = mask >> shift;
        return (std::uint32_t) ((((pixel & mask) >> shift) * 255u) / maximum);
    }
}

bool internWindowManagerAtoms()
{
    // The lambda runs only on the first call. Later calls just report whether that first open
    // succeeded.
    static Display* const keptOpen = []
    {
        Display* display = XOpenDisplay (nullptr);
        if (display != nullptr)
        {
            for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE", "_NET_WM_STATE" })
                XInternAtom (display, name, False);
            // Waits until the server has handled every intern before returning.
            XSync (display, False);
        }
        return display;
    }();
    return keptOpen != nullptr;
}

bool captureWindow (unsigned long windowId, int width, int height, CapturedPixels& result, std::string& error)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no X display";
        return false;
    }

    XSync (display, False);
    XImage* image = XGetImage (display, (Window) windowId, 0, 0, (unsigned int) width, (unsigned int) height,
                               AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        XCloseDisplay (display);
        error = "the window's pixels could not be read";
        return false;
    }

    result.width = width;
    result.height = height;
    // The pixels are stored row-major, at index y * width + x.
    result.argb.resize ((size_t) width * (size_t) height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel (image, x, y);
            // The alpha byte is always 0xff because the X image carries no alpha.
            result.argb[(size_t) y * (size_t) width + (size_t) x] = 0xff000000u
                                                                   | (channel (pixel, image->red_mask) << 16)
                                                                   | (channel (pixel, image->green_mask) << 8)
                                                                   | channel (pixel, image->blue_mask);
        }
    }

    XDestroyImage (image);
    XCloseDisplay (display);
    return true;
}
