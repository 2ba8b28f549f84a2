#pragma once

#include <juce_core/juce_core.h>

#include "processor/ParameterTable.h"

// The presets that ship with Velisto: musical starting points, each a
// distinct use. A preset's settings name only the controls it changes, as
// "ID=VALUE" pairs separated by spaces, in velisto-render's --set syntax
// (plain values; a choice by its text); every other control takes its
// default. The .vstpreset files that the packages install are written from
// this table.
struct FactoryPreset
{
    const char* name;        // as a musician names it; no colon, no slash
    const char* category;    // one of factoryPresetCategories
    const char* description; // one line
    const char* settings;
};

extern const char* const factoryPresetCategories[];
extern const int factoryPresetCategoryCount;

extern const FactoryPreset factoryPresets[];
extern const int factoryPresetCount;

// The factory preset of that name (case-insensitive), or nullptr.
const FactoryPreset* findFactoryPreset (const juce::String& name);

// A plain value for every parameter, in table order: the defaults with the
// settings applied. False, with a one-line error, for an unknown ID, a value
// out of range, a fraction for a whole-number control or an unknown choice.
bool plainValuesOf (const char* settings, float (&plainValues)[parameterCount], juce::String& error);
