// The editor as a person sees it: the built bundle hosted, its editor opened in a real window
// on the X server, and the window captured from the screen (a host-side snapshot of a hosted
// editor shows only the empty embedding window).

#include <cstdlib>

#include "HostedPlugin.h"
#include "XPointer.h"
#include "XScreenCapture.h"

namespace juce
{
// The framework's own message dispatch, which Linux builds export; it pumps the host's
// messages and, through the host's run loop, the plug-in's.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void pumpMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}

juce::Image captureWindow (juce::Rectangle<int> area)
{
    std::vector<std::uint32_t> pixels;
    if (! captureScreenArea (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels))
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));
    return image;
}

bool near (juce::Colour actual, juce::Colour expected)
{
    return std::abs (actual.getRed() - expected.getRed()) <= 2
        && std::abs (actual.getGreen() - expected.getGreen()) <= 2
        && std::abs (actual.getBlue() - expected.getBlue()) <= 2;
}

const juce::Colour badgeRed (0xffc4472d);
} // namespace

TEST (HostEditorWindow, OpensOnScreenAndIsCapturedAsAPicture)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the X server that scripts/test.sh starts";

    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1400);
    EXPECT_EQ (editor->getHeight(), 846);

    juce::Component window;
    window.setOpaque (true);
    window.setBounds (40, 30, editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);

    // A few pixels that only the finished panel has: the badge, the three deck tabs and the
    // strip behind the keyboard.
    const std::tuple<int, int, juce::Colour> landmarks[] = { { 250, 51, badgeRed },
                                                             { 61, 115, juce::Colour (0xffc4472d) },
                                                             { 499, 115, juce::Colour (0xffd29a1f) },
                                                             { 937, 115, juce::Colour (0xff2f8577) },
                                                             { 134, 704, juce::Colour (0xff2e180c) } };
    const auto showsThePanel = [&] (const juce::Image& image) {
        for (const auto& [x, y, colour] : landmarks)
            if (! near (image.getPixelAt (x, y), colour))
                return false;
        return true;
    };

    // Wait until the plug-in has painted its whole panel into its embedded window; on a busy
    // machine the first frames can show it half drawn.
    const auto area = window.getScreenBounds();
    juce::Image shot;
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        pumpMessagesFor (250);
        shot = captureWindow (area);
        if (shot.isValid() && showsThePanel (shot))
            break;
    }

    ASSERT_TRUE (shot.isValid()) << "could not read the X server's screen";

    const auto folder = juce::File (ORVANE_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile ("editor.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    }

    // The picture on disk is the whole window, and shows the panel, not an empty grey box.
    const auto written = juce::ImageFileFormat::loadFrom (file);
    ASSERT_EQ (written.getWidth(), 1400);
    ASSERT_EQ (written.getHeight(), 846);

    for (const auto& [x, y, colour] : landmarks)
        EXPECT_TRUE (near (written.getPixelAt (x, y), colour)) << x << "," << y << ": " << written.getPixelAt (x, y).toDisplayString (false);

    // The plug-in's window lives inside the host's: close the editor while the host window
    // still exists, as a host does.
    window.removeChildComponent (editor.get());
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    pumpMessagesFor (200);
    window.removeFromDesktop();
}

TEST (HostEditorWindow, APresetSteppedInTheEditorBecomesTheHostsProgram)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the X server that scripts/test.sh starts";

    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getCurrentProgram(), 0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::Component window;
    window.setOpaque (true);
    window.setBounds (40, 30, editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);

    // Click only once the plug-in has painted its panel into its own window.
    const auto painted = [&] {
        const auto shot = captureWindow (window.getScreenBounds().withSize (300, 80));
        return shot.isValid() && near (shot.getPixelAt (250, 51), badgeRed);
    };
    for (int attempt = 0; attempt < 40 && ! painted(); ++attempt)
        pumpMessagesFor (250);
    ASSERT_TRUE (painted());

    // Each click on the editor's ">" button steps to the next factory preset, from "Init"
    // (program 0) to program 2. The host's program follows.
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getWindowHandle();
    for (int program = 1; program <= 2; ++program)
    {
        ASSERT_TRUE (clickInDescendantWindow (handle, editor->getWidth(), editor->getHeight(), 1193, 53));
        for (int wait = 0; wait < 40 && plugin->getCurrentProgram() != program; ++wait)
            pumpMessagesFor (50);
        EXPECT_EQ (plugin->getCurrentProgram(), program);
    }

    // The plug-in did load program 2: its state names it as the current preset.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (wrapper, nullptr);
    auto* component = wrapper->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock blob;
    ASSERT_TRUE (blob.fromBase64Encoding (component->getAllSubText()));
    ASSERT_GT (blob.getSize(), 9u);
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (blob.getData(), 4));
    auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, length));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetId"), "3");

    window.removeChildComponent (editor.get());
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    pumpMessagesFor (200);
    window.removeFromDesktop();
}

namespace
{
/** The hosted plug-in's editor in a window on the X server, closed again as a host closes it. */
struct EditorWindow
{
    explicit EditorWindow (juce::AudioPluginInstance& p) : plugin (p), editor (p.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        window.setBounds (40, 30, editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~EditorWindow()
    {
        if (editor != nullptr)
        {
            window.removeChildComponent (editor.get());
            plugin.editorBeingDeleted (editor.get());
            editor.reset();
        }
        pumpMessagesFor (200);
        window.removeFromDesktop();
    }

    /** The window as the screen shows it once two captures a quarter of a second apart agree. */
    juce::Image captureWhenSettled()
    {
        juce::Image previous;
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            pumpMessagesFor (250);
            auto shot = captureWindow (window.getScreenBounds());
            if (shot.isValid() && previous.isValid() && countDifferentPixels (shot, previous) == 0)
                return shot;
            previous = shot;
        }
        return previous;
    }

    static int countDifferentPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }

    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component window;
};
} // namespace

TEST (HostEditorWindow, AfterAHostProgramChangeTheWindowShowsWhatAFreshlyOpenedOneShows)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs the X server that scripts/test.sh starts";

    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);

    juce::Image changed, fresh;
    {
        EditorWindow shown (*plugin);
        ASSERT_NE (shown.editor, nullptr);
        ASSERT_TRUE (shown.captureWhenSettled().isValid());

        // "Init" to a preset that switches deck 2 on: its knobs and their captions light up.
        plugin->setCurrentProgram (3);
        changed = shown.captureWhenSettled();
    }
    {
        EditorWindow reopened (*plugin);
        ASSERT_NE (reopened.editor, nullptr);
        fresh = reopened.captureWhenSettled();
    }

    ASSERT_TRUE (changed.isValid() && fresh.isValid()) << "could not read the X server's screen";
    // The framework places a gradient relative to the area being repainted, so a box that
    // repainted itself (the preset box, a deck's source box) can come out a few levels off
    // at its rounded edge; a caption left in its old colour is off by ten levels and more,
    // its letters by sixty and more.
    const auto closeEnough = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 8 && std::abs (a.getGreen() - b.getGreen()) <= 8
            && std::abs (a.getBlue() - b.getBlue()) <= 8;
    };

    int wrong = 0;
    juce::String differences;
    for (int y = 0; y < fresh.getHeight(); ++y)
        for (int x = 0; x < fresh.getWidth(); ++x)
            if (! closeEnough (changed.getPixelAt (x, y), fresh.getPixelAt (x, y)) && ++wrong <= 10)
                differences << x << "," << y << ": " << changed.getPixelAt (x, y).toDisplayString (false)
                            << " instead of " << fresh.getPixelAt (x, y).toDisplayString (false) << "; ";

    EXPECT_EQ (wrong, 0) << differences;
}
