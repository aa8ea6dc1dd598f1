#pragma once

#include <utility>
#include <vector>

/** One factory preset: its category, its name (also its program name) and the plain
    parameter values it sets, in the order they are applied. */
struct FactoryPreset
{
    const char* category;
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

/** The 61 factory presets, in program order. Built on first use and shared by every
    plug-in instance in the process. */
const std::vector<FactoryPreset>& getFactoryPresets();
