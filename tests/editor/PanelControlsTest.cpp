/*
 * Checks that each of the fifteen parameter controls has its caption and style, carries no
 * tooltip, and moves its own parameter when set as a user sets it. It also checks that tooltips
 * appear only on the icons, the dice and the caution sign. styleOf turns a slider, combo box or
 * button into short text, so one table row can state what is expected of each control. someValue
 * picks a legal value of the parameter's range to set.
 */
#include "PanelTestSupport.h"

using namespace panel_test;

namespace
{
    struct PanelControls : public EditorFixture
    {
        PanelControls() { openEditor(); }

        float parameter (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

        /** A value of the parameter's range away from its default, as the control would set it. */
        float someValue (const char* id)
        {
            const auto range = processor.parameters.getParameterRange (id);
            // Takes 0.37 of the normalised range and snaps it to a legal value; a linear range of
            // 0 to 100 with step 1 gives 37.
            return range.snapToLegalValue (range.convertFrom0to1 (0.37f));
        }
    };

    juce::String styleOf (juce::Component& control)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        {
            // Only two slider styles get names; any other reads "other", so an unexpected style
            // still fails with readable text.
            juce::String style (slider->getSliderStyle() == juce::Slider::LinearVertical                 ? "vertical"
                                : slider->getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag ? "rotary"
                                                                                                         : "other");

            // A slider without the "thin" property reads as false and gets no suffix.
            if (slider->getProperties()["thin"])
                style << " thin";

            // Every knob has a value box below it that takes typed values.
            if (slider->getTextBoxPosition() != juce::Slider::TextBoxBelow || ! slider->isTextBoxEditable() || slider->getTextBoxWidth() != 70 || slider->getTextBoxHeight() != 16)
                style << " without its value box";

            return style;
        }

        if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        {
            juce::StringArray items;
            for (int i = 0; i < box->getNumItems(); ++i)
                items.add (box->getItemText (i) + "=" + juce::String (box->getItemId (i)));
            return items.joinIntoString (" ");
        }

        if (auto* button = dynamic_cast<juce::Button*> (&control))
            return button->getClickingTogglesState() ? "toggle" : "push";

        // Any other kind of component reads "?", which no row expects.
        return "?";
    }
} // namespace

TEST_F (PanelControls, EachOfTheFifteenIsBoundToItsParameterWithItsCaptionAndStyle)
{
    auto& p = panel();

    // One row holds a control, the caption read from the panel and the parameter id, caption and
    // style expected of it.
    struct Row
    {
        juce::Component& control;
        juce::String caption; // a knob's or box's caption, a button's own text
        const char* parameterId;
        const char* expectedCaption;
        const char* expectedStyle; // a slider's style, a box's items, or whether a button toggles
    };

    const auto knob = [&p] (int i) -> juce::Component&
    { return p.knobs[i].slider; };
    const auto caption = [&p] (int i)
    { return p.knobs[i].label.getText(); };

    const Row table[]{
        { knob (0), caption (0), "scale", "Scale", "rotary" },
        { knob (1), caption (1), "feedback", "Feedback", "rotary" },
        { knob (2), caption (2), "smoothing", "Smooth", "rotary" },
        { knob (3), caption (3), "morph", "Morph", "rotary" },
        { knob (4), caption (4), "hp", "HP", "rotary" },
        { knob (5), caption (5), "output", "Output", "rotary" },
        { knob (6), caption (6), "width", "Width", "rotary thin" },
        { knob (7), caption (7), "mix", "Mix", "vertical" },
        { p.toggleButtons[0], p.toggleButtons[0].getButtonText(), "warp", "Warp", "toggle" },
        { p.toggleButtons[1], p.toggleButtons[1].getButtonText(), "release", "Release", "toggle" },
        { p.toggleButtons[2], p.toggleButtons[2].getButtonText(), "tonal", "Tonal", "toggle" },
        { p.toggleButtons[3], p.toggleButtons[3].getButtonText(), "inKey", "In-key", "toggle" },
        { p.pingPongButton, p.pingPongButton.getButtonText(), "pingPong", "Ping Pong", "toggle" },
        { p.filterBox, p.filterLabel.getText(), "filter", "FILTER", "Soft=1 Hard=2 Lineal=3" },
        { p.processingBox, p.processingLabel.getText(), "processing", "PROCESSING", "Clean=1 Saturate=2" },
    };

    for (const auto& row : table)
    {
        const auto* id = row.parameterId;
        auto& control = row.control;
        EXPECT_EQ (row.caption, juce::String (row.expectedCaption)) << id;
        EXPECT_EQ (styleOf (control), juce::String (row.expectedStyle)) << id;
        // Sliders, buttons and combo boxes all derive from SettableTooltipClient, so this
        // reference cast holds for every row.
        EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient&> (control).getTooltip(), juce::String()) << id;
        // Set through the control as the user does, read back from the parameter.
        if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        {
            const auto value = someValue (id);
            // The value must differ from the current one, or the check below would pass with no
            // change made.
            ASSERT_NE (parameter (id), value) << id;
            slider->setValue (value, juce::sendNotificationSync);
            // Tolerance is 1e-4 of the value plus 1e-6, so zero still gets some slack; a value of
            // 200 allows 0.020001.
            EXPECT_NEAR (parameter (id), value, 1.0e-4f * std::abs (value) + 1.0e-6f) << id;
        }
        else if (auto* button = dynamic_cast<juce::Button*> (&control))
        {
            const auto on = ! button->getToggleState();
            button->setToggleState (on, juce::sendNotificationSync);
            // A toggle writes 1 when it turns on and 0 when it turns off.
            EXPECT_EQ (parameter (id), on ? 1.0f : 0.0f) << id;
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        {
            // Choosing the last of n items must give the parameter n - 1, because the parameter
            // counts items from 0 while item ids start at 1; Lineal, id 3, gives 2.
            box->setSelectedItemIndex (box->getNumItems() - 1, juce::sendNotificationSync);
            EXPECT_EQ (parameter (id), (float) (box->getNumItems() - 1)) << id;
        }
    }
}

TEST_F (PanelControls, OnlyTheIconsTheDiceAndTheCautionSignHaveTooltips)
{
    auto& p = panel();
    const std::map<juce::Component*, juce::String> tooltips{
        { &p.undoIcon, "Undo" },
        { &p.redoIcon, "Redo" },
        { &p.prevPresetIcon, "Previous preset" },
        { &p.nextPresetIcon, "Next preset" },
        { &p.dice, "Randomize all parameters" },
        { &p.lockIcon, "Lock Mix: the dice leaves it alone" },
        { &p.caution, "Release + Tonal is very loud: lower Output" },
    };

    // Walks every direct child, so a tooltip on any component outside the map fails.
    for (auto* child : p.getChildren())
    {
        // Any child not in the map must have an empty tooltip.
        const auto expected = tooltips.count (child) > 0 ? tooltips.at (child) : juce::String();

        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child))
            EXPECT_EQ (client->getTooltip(), expected) << child->getName() << " " << child->getBounds().toString();
        else
            EXPECT_EQ (expected, "");
    }
}
