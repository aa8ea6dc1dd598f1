/*
 * Matches tags whatever their case, looking no deeper than direct children.
 */
#include "XmlTags.h"

bool hasTagNameIgnoringCase (const juce::XmlElement& element, juce::StringRef tagName)
{
    return element.getTagName().equalsIgnoreCase (tagName);
}

juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, juce::StringRef tagName)
{
    // Of two children tagged "Bank" and "BANK", the earlier wins.
    for (auto* child : parent.getChildIterator())
        if (hasTagNameIgnoringCase (*child, tagName))
            return child;

    return nullptr;
}
