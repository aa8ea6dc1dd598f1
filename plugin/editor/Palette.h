#pragma once

#include <juce_graphics/juce_graphics.h>

// clang-format off
/** The editor's thirteen colours. Every drawing routine takes its colours from here, apart
    from a few fixed shades that each routine names where it uses them. */
namespace Palette
{
    inline const juce::Colour gold       { 0xffd29a1f };
    inline const juce::Colour red        { 0xffc4472d };
    inline const juce::Colour darkBrown  { 0xff2a1a0e };
    inline const juce::Colour olive      { 0xff7a5f22 };
    inline const juce::Colour cream      { 0xfff3ead2 };
    inline const juce::Colour teal       { 0xff2f8577 };
    inline const juce::Colour greyBrown  { 0xff6b5640 };
    inline const juce::Colour brightRed  { 0xffe8482c };
    inline const juce::Colour white      { 0xffffffff };
    inline const juce::Colour black      { 0xff000000 };
    inline const juce::Colour tan        { 0xffb89440 };
    inline const juce::Colour beige      { 0xffd8c9a2 };
    inline const juce::Colour amber      { 0xffffb54a };
}
// clang-format on
