#pragma once

// Shared set-up for the tests of the user preset library: every test starts without a
// documents folder and without a trash, inside the temporary HOME of the test process.

#include <gtest/gtest.h>

#include "ProcessorProbe.h"
#include "presets/FileSystemSeams.h"
#include "presets/PresetManager.h"
#include "presets/XmlReading.h"

/** Lets a test change the library's file system seams, and puts them back as they were at the
    end of its scope. */
class ScopedFileSystemSeams
{
public:
    ScopedFileSystemSeams() : saved (fileSystemSeams()) {}
    ~ScopedFileSystemSeams() { fileSystemSeams() = saved; }

    FileSystemSeams* operator->() { return &fileSystemSeams(); }

    /** The seams as they were when this object was made: the system's own calls, unless an
        outer scope changed them. */
    const FileSystemSeams& original() const { return saved; }

private:
    FileSystemSeams saved;
    JUCE_DECLARE_NON_COPYABLE (ScopedFileSystemSeams)
};

class PresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
        ASSERT_TRUE (home.getFileName().startsWith ("orvane-home-")) << home.getFullPathName();

        for (const auto* name : { "Documents", ".local", ".Trash" })
            home.getChildFile (name).deleteRecursively();

        presetFolder = PresetManager::getUserPresetFolder();
        ASSERT_EQ (presetFolder, home.getChildFile ("Documents/ORVANE 42/Presets"));
    }

    /** Writes a file (creating its folders) and returns it. */
    static juce::File writeFile (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr)) << file.getFullPathName();
        return file;
    }

    /** A small preset document; `attributes` is written as it stands into the root tag. */
    static juce::String presetText (const juce::String& attributes, const juce::String& params = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ORVANE42_PRESET " + attributes + ">"
             + "<PARAMS>" + params + "</PARAMS></ORVANE42_PRESET>\n";
    }

    /** A pack document holding one preset for each entry of `presetAttributes`, written as it
        stands into that preset's tag. */
    static juce::String packText (const juce::String& rootAttributes, const juce::StringArray& presetAttributes,
                                  const juce::String& packTag = "ORVANE42_PACK", const juce::String& presetTag = "ORVANE42_PRESET")
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + packTag + " " + rootAttributes + ">\n");
        for (const auto& attributes : presetAttributes)
            text << "  <" << presetTag << " " << attributes << "><PARAMS><PARAM id=\"D1_LEVEL\" value=\"0.5\"/></PARAMS></"
                 << presetTag << ">\n";
        return text + "</" + packTag + ">\n";
    }

    juce::File presetAt (const juce::String& relativePath) const { return presetFolder.getChildFile (relativePath); }

    /** An attribute of a file's document element as the plug-in reads it, or "(no document)"
        when the file does not parse: a check on a file that is not there fails on its own,
        and the tests after it still run. */
    static juce::String attributeOf (const juce::File& file, const juce::String& attribute)
    {
        const auto document = parseXmlFile (file);
        return document != nullptr ? document->getStringAttribute (attribute) : "(no document)";
    }

    /** Every file below a folder, as paths relative to it, sorted. */
    static juce::StringArray filesBelow (const juce::File& folder)
    {
        juce::StringArray paths;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
            paths.add (f.getRelativePathFrom (folder));
        paths.sort (false);
        return paths;
    }

    static juce::StringArray namesOf (const PresetManager& manager)
    {
        juce::StringArray names;
        for (const auto& p : manager.presets)
            names.add (p.pack + "/" + p.name);
        return names;
    }

    static float plainValue (QuenlorAudioProcessor& processor, const juce::String& id)
    {
        return processor.apvts.getRawParameterValue (id)->load();
    }

    static void setPlainValue (QuenlorAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::File home, presetFolder;
};
