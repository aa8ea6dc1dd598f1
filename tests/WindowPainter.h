#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints a component the way a window on screen does, without a screen: once whole, then
    only the areas that something asked to repaint, into the same picture. As the window's
    peer does, each such area is cleared first and then painted with the clip limited to
    the areas. Whatever a change forgets to mark dirty keeps its old pixels.

    The component sits at (0, 0) in a frame that collects the repaint requests. */
class WindowPainter
{
public:
    explicit WindowPainter (juce::Component& componentToPaint)
        : content (componentToPaint)
    {
        frame.setBounds (content.getLocalBounds());
        frame.addAndMakeVisible (content);
        frame.setCachedComponentImage (dirtyAreas); // owned by the frame from here
        frame.setVisible (true);

        picture = juce::Image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
        paint (frame.getLocalBounds());
        dirtyAreas->areas.clear();
    }

    ~WindowPainter()
    {
        frame.removeChildComponent (&content);
    }

    /** Paints what was marked dirty since the last paint and returns those areas. */
    juce::RectangleList<int> paintDirtyAreas()
    {
        const auto areas = dirtyAreas->areas;
        dirtyAreas->areas.clear();
        paint (areas);
        return areas;
    }

    const juce::Image& getPicture() const noexcept { return picture; }

private:
    struct DirtyAreaCollector : public juce::CachedComponentImage
    {
        juce::RectangleList<int> areas;
        juce::Rectangle<int> bounds;

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.add (bounds);
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.add (area.getIntersection (bounds));
            return true;
        }
        void releaseResources() override {}
    };

    void paint (const juce::RectangleList<int>& areas)
    {
        for (const auto& area : areas)
            picture.clear (area);

        juce::LowLevelGraphicsSoftwareRenderer context (picture, {}, areas);
        juce::Graphics g (context);
        content.paintEntireComponent (g, true);
    }

    juce::Component& content;
    juce::Component frame;
    DirtyAreaCollector* dirtyAreas = makeCollector (content.getLocalBounds());
    juce::Image picture;

    static DirtyAreaCollector* makeCollector (juce::Rectangle<int> bounds)
    {
        auto* collector = new DirtyAreaCollector();
        collector->bounds = bounds;
        return collector;
    }

    JUCE_DECLARE_NON_COPYABLE (WindowPainter)
};
