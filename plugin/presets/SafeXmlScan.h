#pragma once

#include <juce_core/juce_core.h>

// The check that outside text passes before the framework's XML parser sees it. That parser is
// only safe on text it was written for: it recurses once per nesting level, loops for ever on
// a processing instruction inside an element, reads past the end of an unterminated character
// reference, expands DTD entities without limit, lets a parse error inside a tag resume as
// content, and keeps an attribute given twice in one element (the first is read, while a
// value tree made of it keeps the last, which the next state written holds).

/** Deepest element nesting accepted. The plug-in's own documents nest four levels at most. */
constexpr int maxXmlNestingDepth = 256;

/** Most attributes accepted on one element. The plug-in writes five at most; turning an
    element into a value tree costs time that grows with the square of their number. */
constexpr int maxXmlAttributes = 256;

/** True when the text is plain well-formed XML of the kind the plug-in writes, and so safe
    for the framework's parser: before the root element only white space, comments and
    processing instructions such as the XML declaration; no DOCTYPE or other declaration;
    no processing instruction inside the root element; tags made of ASCII names and
    quoted attributes, each after white space and each name once (at most maxXmlAttributes on
    one element); only the five predefined entities and character references to legal
    characters; no element nested deeper than `maxDepth` levels; and the root element
    closed. Whatever follows the root element is not read by the parser and not looked at. */
bool isXmlSafeToParse (const juce::String& text, int maxDepth = maxXmlNestingDepth);
