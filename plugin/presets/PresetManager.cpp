#include "PresetManager.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "FileSystemSeams.h"
#include "FileWriter.h"
#include "PresetCopyNumbers.h"
#include "PresetFileNames.h"
#include "Trash.h"
#include "XmlNumbers.h"
#include "XmlReading.h"
#include "XmlTags.h"

namespace
{
const juce::String rootPackName ("My Presets");

const int maxPresetNameBytes = maxWrittenNameBytes (PresetManager::presetExtension);

/** The text between the last separator and the last dot of the file name. */
juce::String nameWithoutExtension (const juce::File& file)
{
    const auto fileName = file.getFileName();
    return fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}

/** True when no folder between the preset folder and the file is a symbolic link, so that
    writing or removing the file stays inside the preset folder's real path. The preset folder
    itself may be a link, or lie below one. A file that is itself a link is safe: a write
    replaces the link (FileWriter renames its temporary file over it) and a removal removes
    the link, never what it points to. */
bool isReachedWithoutLinks (const juce::File& file, const juce::File& presetFolder)
{
    for (auto folder = file.getParentDirectory(); folder != presetFolder; folder = folder.getParentDirectory())
        if (folder.isSymbolicLink() || ! folder.isAChildOf (presetFolder))
            return false;

    return true;
}
} // namespace

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree)
    : apvts (&parameterTree)
{
    rescan();
}

PresetManager::~PresetManager() = default;

juce::File PresetManager::getUserPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("ORVANE 42")
        .getChildFile ("Presets");
}

void PresetManager::rescan()
{
    presets.clear();

    const auto folder = getUserPresetFolder();

    if (! folder.isDirectory())
        return;

    // The framework follows symbolic links by default: a link back to its own folder lists
    // the files below it many times over, and two such links, or one to "/", make the walk
    // endless. Links to folders are not followed, so a pack is listed only where it really
    // lies below the preset folder, and each file once.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, juce::String ("*") + presetExtension,
                                                   juce::File::FollowSymlinks::no))
    {
        const auto parent = file.getParentDirectory();
        const auto pack = parent == folder ? rootPackName : withWholeCharacters (parent.getFileName());
        presets.push_back ({ pack, withWholeCharacters (nameWithoutExtension (file)), file });
    }

    std::sort (presets.begin(), presets.end(), [] (const UserPreset& a, const UserPreset& b) {
        if (const auto byPack = a.pack.compareIgnoreCase (b.pack); byPack != 0)
            return byPack < 0;

        if (const auto byName = a.name.compareIgnoreCase (b.name); byName != 0)
            return byName < 0;

        // Same pack and name apart from case, or the same pack name in two places: keep
        // the order the same on every scan.
        return a.file.getFullPathName() < b.file.getFullPathName();
    });
}

juce::File PresetManager::getPresetFile (const juce::String& pack, const juce::String& name)
{
    const auto presetFolder = getUserPresetFolder();
    const auto packName = cleanFileName (pack, maxFileNameBytes);

    // The framework's folder walk skips every name made only of dots, so such a pack folder
    // would hide its presets.
    const auto packFolder = packName.containsOnly (".") ? presetFolder : literalChild (presetFolder, packName);

    return literalChild (packFolder, cleanFileName (name, maxPresetNameBytes) + presetExtension);
}

bool PresetManager::cleansToNothing (const juce::String& name)
{
    return cleanFileName (name, maxFileNameBytes).isEmpty();
}

juce::File PresetManager::savePreset (const juce::String& name, const juce::String& pack)
{
    const auto trimmedName = name.trim();

    if (cleansToNothing (trimmedName))
        return {};

    const auto packName = pack.trim().isEmpty() ? rootPackName : pack;

    if (cleansToNothing (packName))
        return {};

    const auto file = getPresetFile (packName, trimmedName);

    if (! isReachedWithoutLinks (file, getUserPresetFolder()))
        return {};

    file.getParentDirectory().createDirectory();

    using FileWriter::Flush, FileWriter::Placement, FileWriter::Result;

    if (FileWriter::writeXml (*createPresetXml (trimmedName, packName.trim()), file, Placement::replacing, Flush::beforeNaming) != Result::written)
        return {};

    rescan();
    return file;
}

bool PresetManager::deletePreset (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) presets.size()))
        return false;

    const auto file = presets[(size_t) index].file;
    const auto folder = file.getParentDirectory();
    const auto presetFolder = getUserPresetFolder();
    auto removed = false;

    // A folder replaced by a link since the last scan would lead outside the preset folder.
    if (isReachedWithoutLinks (file, presetFolder))
    {
        // A file that cannot go to the trash is kept, never deleted outright.
        removed = Trash::moveToTrash (file);

        // Removing a folder fails while it holds anything (File::deleteFile is rmdir there),
        // so a preset that another instance has just saved into the pack stays, and so does
        // its folder.
        if (folder != presetFolder)
        {
            if (const auto& beforeRemoving = fileSystemSeams().beforeRemovingEmptiedFolder)
                beforeRemoving (folder);

            folder.deleteFile();
        }
    }

    rescan();
    return removed;
}

void PresetManager::applyPresetParameters (const juce::XmlElement& params)
{
    // The first "PARAM" child of each id counts; later ones are ignored.
    std::map<juce::String, const juce::XmlElement*> firstById;

    for (auto* child : params.getChildIterator())
        if (hasTagNameIgnoringCase (*child, "PARAM"))
            firstById.emplace (child->getStringAttribute ("id"), child);

    for (auto* parameter : apvts->processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        auto value = ranged->getDefaultValue();

        if (const auto found = firstById.find (ranged->getParameterID()); found != firstById.end())
        {
            const auto plain = plainValueFromText (*ranged, found->second->getStringAttribute ("value"));
            const auto& range = ranged->getNormalisableRange();
            value = range.convertTo0to1 (range.snapToLegalValue (plain));
        }

        ranged->setValueNotifyingHost (value);
    }
}

float PresetManager::plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    auto value = readXmlNumber (text);

    // The number reader accepts "nan"; it is not a value any range can hold.
    if (std::isnan (value))
        value = 0.0;

    const auto& range = parameter.getNormalisableRange();
    return (float) juce::jlimit ((double) range.start, (double) range.end, value);
}

juce::StringArray PresetManager::getPackNames() const
{
    juce::StringArray names;
    std::set<juce::String> seen;

    for (const auto& preset : presets)
        if (seen.insert (preset.pack).second)
            names.add (preset.pack);

    return names;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml (const juce::String& name, const juce::String& pack) const
{
    // A control character would make the document unreadable, even written as a reference.
    auto preset = std::make_unique<juce::XmlElement> ("ORVANE42_PRESET");
    preset->setAttribute ("name", withoutCharactersXmlCannotHold (name));
    preset->setAttribute ("pack", withoutCharactersXmlCannotHold (pack));
    preset->setAttribute ("version", 2);

    auto* params = preset->createNewChildElement (apvts->state.getType().toString());

    for (auto* parameter : apvts->processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            const auto plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getValue())));

            auto* param = params->createNewChildElement ("PARAM");
            param->setAttribute ("id", ranged->getParameterID());
            param->setAttribute ("value", (double) plain);
        }
    }

    return preset;
}

bool PresetManager::writePresetToLibrary (const juce::XmlElement& preset, const juce::String& pack, const juce::String& name)
{
    PresetCopyNumbers copyNumbers (presetExtension, maxPresetNameBytes);
    return fileNewPreset (preset, pack, name, copyNumbers, FileWriter::Flush::beforeNaming);
}

bool PresetManager::fileNewPreset (const juce::XmlElement& preset, const juce::String& pack, const juce::String& name,
                                   PresetCopyNumbers& copyNumbers, FileWriter::Flush flush)
{
    if (cleansToNothing (name))
        return false;

    const auto file = getPresetFile (pack, name);

    if (! isReachedWithoutLinks (file, getUserPresetFolder()))
        return false;

    const auto folder = file.getParentDirectory();
    folder.createDirectory();

    // A name taken meanwhile, by another instance sharing the folder, moves on to the next copy.
    for (auto target = file.existsAsFile() ? copyNumbers.findFreeFile (folder, nameWithoutExtension (file)) : file;;
         target = copyNumbers.findFreeFile (folder, nameWithoutExtension (file)))
    {
        using FileWriter::Placement, FileWriter::Result;
        const auto result = FileWriter::writeXml (*copyForLibrary (preset, pack, target), target, Placement::withoutReplacing, flush);

        if (result != Result::nameTaken)
            return result == Result::written;
    }
}

std::unique_ptr<juce::XmlElement> PresetManager::copyForLibrary (const juce::XmlElement& preset, const juce::String& pack,
                                                                 const juce::File& file)
{
    auto copy = std::make_unique<juce::XmlElement> (preset);
    copy->setAttribute ("pack", withoutCharactersXmlCannotHold (pack));
    copy->setAttribute ("name", nameWithoutExtension (file));
    return copy;
}

int PresetManager::importFile (const juce::File& file)
{
    const auto root = parseXmlFile (file);

    if (root == nullptr)
        return 0;

    int written = 0;

    if (hasTagNameIgnoringCase (*root, "ORVANE42_PACK"))
    {
        const auto packName = root->getStringAttribute ("name", file.getFileNameWithoutExtension());
        PresetCopyNumbers copyNumbers (presetExtension, maxPresetNameBytes);

        for (auto* child : root->getChildIterator())
        {
            if (! hasTagNameIgnoringCase (*child, "ORVANE42_PRESET"))
                continue;

            const auto name = child->getStringAttribute ("name", "Preset " + juce::String (written + 1));

            if (fileNewPreset (*child, packName, name, copyNumbers, FileWriter::Flush::byCaller))
                ++written;
        }

        // One flush for the whole pack: the presets are copies of the pack file, which stays.
        if (written > 0)
            FileWriter::flushFileSystem (getUserPresetFolder());
    }
    else if (hasTagNameIgnoringCase (*root, "ORVANE42_PRESET"))
    {
        const auto name = root->getStringAttribute ("name", file.getFileNameWithoutExtension());
        const auto pack = root->getStringAttribute ("pack", "Imported");
        written = writePresetToLibrary (*root, pack, name) ? 1 : 0;
    }

    rescan();
    return written;
}

bool PresetManager::exportPack (const juce::String& packName, const juce::File& target) const
{
    if (target.getFullPathName().isEmpty())
        return false;

    // Same as File::withFileExtension, without reading a leading "~" as a home folder.
    const auto packFile = target.hasFileExtension (packExtension)
                            ? target
                            : literalChild (target.getParentDirectory(), nameWithoutExtension (target) + packExtension);

    juce::XmlElement pack ("ORVANE42_PACK");
    pack.setAttribute ("name", withoutCharactersXmlCannotHold (packName));
    pack.setAttribute ("version", 1);

    for (const auto& preset : presets)
    {
        if (preset.pack != packName)
            continue;

        if (auto document = parseXmlFile (preset.file))
        {
            document->setAttribute ("name", withoutCharactersXmlCannotHold (preset.name));
            document->setAttribute ("pack", withoutCharactersXmlCannotHold (packName));
            pack.addChildElement (document.release());
        }
    }

    if (pack.getNumChildElements() == 0)
        return false;

    using FileWriter::Flush, FileWriter::Placement, FileWriter::Result;
    return FileWriter::writeXml (pack, packFile, Placement::replacing, Flush::beforeNaming) == Result::written;
}
