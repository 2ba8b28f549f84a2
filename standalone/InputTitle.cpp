/*
 * Builds the window title from the app name, checking in order: no inputs, muted, one input or the
 * first on both sides, else two sides.
 */
#include "standalone/InputTitle.h"

namespace InputTitle
{
juce::String make (const juce::String& appName, const Inputs& inputs)
{
    // Plain ASCII: the X11 title drops what Latin-1 lacks.
    const juce::String dash = " - ";
    if (inputs.names.isEmpty())
        return appName + dash + "no input";
    if (inputs.muted)
        return appName + dash + "input muted";
    // With a single name, names[1] is never read, so this case must come before the left/right
    // form.
    if (inputs.names.size() == 1 || inputs.firstOnBothSides)
        return appName + dash + inputs.names[0] + " on both sides";
    return appName + dash + inputs.names[0] + " left, " + inputs.names[1] + " right";
}
}
