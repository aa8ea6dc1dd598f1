// Test entry point shared by the test programs. Every run gets a fresh temporary HOME, so
// the documents folder, the preset folder and the trash are never the real user's, and one
// JUCE GUI initialiser for its whole life.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

std::string makeTemporaryHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-home-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();
    return pattern;
}
} // namespace

void installHostXErrorHandler(); // XErrorHandler.cpp

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    installHostXErrorHandler();

    const auto home = makeTemporaryHome();
    ::setenv ("HOME", home.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    // Fonts come from one known folder, so renders do not depend on what else is installed.
    ::setenv ("JUCE_FONT_PATH", "/usr/share/fonts/truetype/dejavu", 0);

    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
