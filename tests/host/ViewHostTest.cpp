// The editor as a host sees it: its view attached to a real window of the host's own, sized through
// the view's interface, driven by the window system's pointer. Needs a display (Xvfb in CI).
#include "HostTestSupport.h"
#include "ScopedApplicationData.h"

#include "host/HostCommands.h"
#include "host/ViewHost.h"
#include "host/Vst3Sdk.h"

namespace juce
{
    // Found by GoogleTest through argument-dependent lookup.
    inline void PrintTo (const Rectangle<int>& rectangle, std::ostream* out)
    {
        *out << rectangle.toString();
    }

    inline void PrintTo (const StringArray& strings, std::ostream* out)
    {
        *out << "{ " << strings.joinIntoString (", ") << " }";
    }
} // namespace juce

using Steinberg::kResultTrue;
using Steinberg::ViewRect;

namespace
{
    // Long enough for a view to attach, lay out and paint under a loaded machine.
    constexpr int settleMilliseconds = 400;

    juce::Rectangle<int> viewSize (const ViewHost& host)
    {
        ViewRect rect;
        host.getView()->getSize (&rect);
        return { rect.getWidth(), rect.getHeight() };
    }

    std::unique_ptr<ViewHost> loadView()
    {
        juce::String error;
        auto host = ViewHost::load (bundleUnderTest(), error);
        EXPECT_NE (host, nullptr) << error;
        return host;
    }

    bool openView (ViewHost& host)
    {
        juce::String error;
        const auto opened = host.openView (error);
        EXPECT_TRUE (opened) << error;

        if (opened)
            host.runFor (settleMilliseconds);

        return opened;
    }

    /** The host state's root attribute, read from the plug-in's blob. */
    juce::String rootAttribute (const juce::MemoryBlock& state, const char* name)
    {
        const auto xml = juce::parseXML (blobText (state));
        return xml != nullptr ? xml->getStringAttribute (name) : juce::String ("(no state)");
    }

    /** The 16 values of one curve of one slot, as the host state carries them. */
    std::vector<float> curveValues (const juce::MemoryBlock& state, int slot, int curve)
    {
        std::vector<float> values;

        if (const auto xml = juce::parseXML (blobText (state)))
            if (const auto* curves = xml->getChildByName ("CURVES"))
                for (const auto& token : juce::StringArray::fromTokens (curves->getStringAttribute ("b" + juce::String (slot) + "c" + juce::String (curve * 2)), false))
                    values.push_back (token.getFloatValue());

        return values;
    }

    /** The largest difference between two colours in one of their channels. */
    int channelDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
    }

    /** A point of the band view in the window: the middle of a band, at a value. The plot starts at
        (24, 116), its bands are 57 wide and its height of 248 spans the values 1 to 0.
    */
    juce::Point<int> bandPoint (int band, float value)
    {
        return { 24 + 57 * band + 28, 116 + juce::roundToInt (248.0f * (1.0f - value)) };
    }

    const juce::Point<int> feedbackKnob{ 267, 505 };

    // The module may already be loaded when the first view test runs in a process that runs them all.
    [[maybe_unused]] const bool windowManagerAtomsCreated = NativeWindow::createWindowManagerAtoms();

    const char* const notTheDesignedEditor = "the view does not open at 960 x 600: the plug-in does not show its own editor";
} // namespace

TEST (HostView, OpensAtTheDesignSizeAndKeepsItsLimitsAndAspectRatio)
{
    auto host = loadView();
    ASSERT_TRUE (host != nullptr && openView (*host));

    EXPECT_EQ (viewSize (*host), juce::Rectangle<int> (960, 600)) << notTheDesignedEditor;
    EXPECT_EQ (host->getWindow().getSize(), juce::Rectangle<int> (960, 600));
    EXPECT_EQ (host->getView()->canResize(), kResultTrue);

    struct Case
    {
        int width, height;
        int expectedWidth, expectedHeight; // 0: any size of ratio 1.6 within the limits
    };

    const Case cases[]{
        { 960, 600, 960, 600 },
        { 1440, 900, 1440, 900 },
        { 100, 100, 576, 360 },
        { 576, 360, 576, 360 },
        { 4000, 4000, 1920, 1200 },
        { 1920, 1200, 1920, 1200 },
        { 1000, 1000, 0, 0 },
        { 1600, 500, 0, 0 },
        { 575, 359, 576, 360 },
    };

    for (const auto& c : cases)
    {
        ViewRect rect (0, 0, c.width, c.height);
        EXPECT_EQ (host->getView()->checkSizeConstraint (&rect), kResultTrue);
        const auto w = rect.getWidth(), h = rect.getHeight();
        const auto asked = juce::String (c.width) + " x " + juce::String (c.height) + " became " + juce::String (w) + " x " + juce::String (h);

        if (c.expectedWidth > 0)
        {
            EXPECT_EQ (w, c.expectedWidth) << asked;
            EXPECT_EQ (h, c.expectedHeight) << asked;
        }

        EXPECT_TRUE (w >= 576 && w <= 1920 && h >= 360 && h <= 1200) << asked;
        EXPECT_NEAR ((double) w / h, 1.6, 1.6 / h) << asked;
    }
}

TEST (HostView, AResizeIsTakenAndTheNextViewAndTheSavedStateKeepTheWidth)
{
    auto host = loadView();
    ASSERT_TRUE (host != nullptr && openView (*host));
    ASSERT_EQ (viewSize (*host), juce::Rectangle<int> (960, 600)) << notTheDesignedEditor;

    EXPECT_EQ (host->resizeView (1440, 900), juce::Rectangle<int> (1440, 900));
    host->runFor (settleMilliseconds);
    EXPECT_EQ (viewSize (*host), juce::Rectangle<int> (1440, 900));
    EXPECT_EQ (host->getWindow().getSize(), juce::Rectangle<int> (1440, 900));
    host->closeView();

    ASSERT_TRUE (openView (*host));
    EXPECT_EQ (viewSize (*host), juce::Rectangle<int> (1440, 900));
    EXPECT_EQ (host->getWindow().getSize(), juce::Rectangle<int> (1440, 900));
    host->closeView();

    const auto saved = host->getComponentState();
    EXPECT_EQ (rootAttribute (saved, "editorWidth"), "1440");

    // The project reopened: a new instance given the saved state opens its view at that size.
    auto reopened = loadView();
    ASSERT_NE (reopened, nullptr);
    reopened->setComponentState (saved);
    ASSERT_TRUE (openView (*reopened));
    EXPECT_EQ (viewSize (*reopened), juce::Rectangle<int> (1440, 900));
}

TEST (HostView, AStoredWidthOpensWithinTheLimits)
{
    struct Case
    {
        const char* storedWidth;
        int width, height;
    };

    // Widths that a project may hold: past what the renderer can allocate, past the limits, below
    // them, and none stored (0 or less).
    const Case cases[]{
        { "100000", 1920, 1200 },
        { "5000000", 1920, 1200 },
        { "2147483647", 1920, 1200 },
        { "2000", 1920, 1200 },
        { "1440", 1440, 900 },
        { "100", 576, 360 },
        { "0", 960, 600 },
        { "-300", 960, 600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedWidth);
        auto host = loadView();
        ASSERT_NE (host, nullptr);

        juce::XmlElement project ("PARAMS");
        project.setAttribute ("editorWidth", c.storedWidth);
        host->setComponentState (PluginHost::stateFromPreset (project));
        ASSERT_TRUE (openView (*host));

        EXPECT_EQ (viewSize (*host), juce::Rectangle<int> (c.width, c.height));
        EXPECT_EQ (host->getWindow().getSize(), juce::Rectangle<int> (c.width, c.height));
        EXPECT_EQ (host->getWindow().capture().getBounds(), juce::Rectangle<int> (c.width, c.height));
        host->closeView();
        EXPECT_EQ (rootAttribute (host->getComponentState(), "editorWidth"), juce::String (c.width));
    }
}

TEST (HostView, AnImposedSizeShowsTheWholePanelCentredInTheBackground)
{
    auto host = loadView();
    ASSERT_TRUE (host != nullptr && openView (*host));

    struct Case
    {
        int width, height;
        int ratioWidth, ratioHeight; // a size of the panel's aspect ratio at the same scale
    };

    // Too short, too tall and too narrow for the aspect ratio, as a host's window manager may make
    // the window.
    const Case cases[]{
        { 1600, 500, 800, 500 },
        { 960, 1000, 960, 600 },
        { 720, 800, 720, 450 },
    };

    const auto capture = [&] (int width, int height)
    {
        host->imposeSize (width, height);
        // The pointer away from the window, so that nothing is drawn hovered.
        host->getWindow().sendMouse (NativeWindow::Mouse::move, { width + 40, 10 });
        host->runFor (settleMilliseconds);
        return host->getWindow().capture();
    };

    for (const auto& c : cases)
    {
        const auto asked = juce::String (c.width) + " x " + juce::String (c.height);
        const auto atRatio = capture (c.ratioWidth, c.ratioHeight);
        const auto shown = capture (c.width, c.height);
        ASSERT_EQ (shown.getBounds(), juce::Rectangle<int> (c.width, c.height)) << asked;
        ASSERT_EQ (viewSize (*host), juce::Rectangle<int> (c.width, c.height)) << asked;

        const juce::Rectangle<int> panel ((c.width - c.ratioWidth) / 2, (c.height - c.ratioHeight) / 2, c.ratioWidth, c.ratioHeight);
        // The editor's corner resizer is drawn over whatever lies in the window's bottom-right corner.
        const auto cornerOf = [] (juce::Rectangle<int> window)
        { return window.removeFromBottom (18).removeFromRight (18); };
        const auto corner = cornerOf (shown.getBounds());
        const auto ratioCorner = cornerOf (atRatio.getBounds()) + panel.getPosition();
        int differing = 0, notBackground = 0;

        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
            {
                if (corner.contains (x, y) || ratioCorner.contains (x, y))
                    continue;

                const auto pixel = shown.getPixelAt (x, y);

                if (panel.contains (x, y))
                    differing += channelDistance (pixel, atRatio.getPixelAt (x - panel.getX(), y - panel.getY())) <= 8 ? 0 : 1;
                else
                    notBackground += pixel == juce::Colour (0xFF12141A) ? 0 : 1;
            }
        }

        // Where a part of the panel repaints alone at a scale other than 1, the anti-aliased corners at
        // the edges of its area are blended once more over what was there: a few pixels of rounded
        // corners then differ between two windows, a panel out of place or scale in thousands.
        EXPECT_LT (differing, panel.getWidth() * panel.getHeight() / 1000) << asked << ": the panel is not drawn as at " << c.ratioWidth << " x " << c.ratioHeight << ", centred";
        EXPECT_EQ (notBackground, 0) << asked << ": pixels around the panel not in the background colour";
    }
}

// The host is told that its project changed (setDirty) for a drawn curve, which it cannot see as a
// parameter, once per stroke; not by an idle editor, a state it restored itself or a knob.
TEST (HostView, TheWindowsPointerMovesAKnobAndDrawsACurve)
{
    auto host = loadView();
    ASSERT_TRUE (host != nullptr && openView (*host));
    ASSERT_EQ (viewSize (*host), juce::Rectangle<int> (960, 600)) << notTheDesignedEditor;

    const auto drag = [&] (juce::Point<int> from, juce::Point<int> to)
    {
        host->drag (from, to);
        host->runFor (settleMilliseconds);
    };

    host->runFor (1000);
    EXPECT_EQ (host->getDirtyReports(), 0) << "an idle editor";

    const auto project = juce::parseXML (R"(<PARAMS presetName="Reopened"><CURVES b0c0="0.25 0.5" state="2 1"/></PARAMS>)");
    ASSERT_NE (project, nullptr);
    host->setComponentState (PluginHost::stateFromPreset (*project));
    host->runFor (settleMilliseconds);
    EXPECT_EQ (host->getDirtyReports(), 0) << "a state the host restored";

    // The Feedback knob, dragged upwards from its centre: one gesture, so begin, performs, end.
    const auto feedback = (juce::uint32) expectedParameterId ("feedback");
    const auto feedbackBefore = host->getParameter (feedback);
    host->clearEdits();
    drag (feedbackKnob, feedbackKnob.translated (0, -60));

    const auto& edits = host->getEdits();
    ASSERT_GE (edits.size(), 3u) << "no edit reached the component handler";
    EXPECT_EQ (edits.front().kind, ViewHost::EditKind::begin);
    EXPECT_EQ (edits.back().kind, ViewHost::EditKind::end);

    for (size_t i = 0; i < edits.size(); ++i)
    {
        EXPECT_EQ (edits[i].id, feedback) << "edit " << i;

        if (i > 0 && i + 1 < edits.size())
        {
            EXPECT_EQ (edits[i].kind, ViewHost::EditKind::perform) << "edit " << i;
        }
    }

    EXPECT_GT (host->getParameter (feedback), feedbackBefore + 0.05);
    EXPECT_DOUBLE_EQ (edits[edits.size() - 2].value, host->getParameter (feedback));
    EXPECT_EQ (host->getDirtyReports(), 0) << "a parameter";

    // A Pencil stroke across the band view, from band 2 high to band 6 low, in the delay curve of
    // slot 1.
    const auto before = curveValues (host->getComponentState(), 0, 0);
    ASSERT_EQ (before.size(), 16u);

    host->clearEdits();
    drag (bandPoint (2, 0.8f), bandPoint (6, 0.2f));
    EXPECT_TRUE (host->getEdits().empty()) << "curves are not parameters";
    EXPECT_EQ (host->getDirtyReports(), 1);

    const auto after = curveValues (host->getComponentState(), 0, 0);
    ASSERT_EQ (after.size(), 16u);
    // Each drag event draws from the previous pointer position, so band 2 keeps the value at the
    // last position inside it, a little below 0.8; band 6 ends the stroke at 0.2.
    const auto onePixel = 1.0f / 248.0f + 0.001f;
    EXPECT_NEAR (after[6], 0.2f, onePixel);
    EXPECT_GT (after[2], 0.7f);
    EXPECT_LT (after[2], 0.8f + onePixel);

    for (int band = 3; band <= 6; ++band)
        EXPECT_LT (after[(size_t) band], after[(size_t) band - 1]) << "band " << band;

    for (int band : { 0, 1, 7, 8, 15 })
    {
        EXPECT_EQ (after[(size_t) band], before[(size_t) band]) << "band " << band;
    }

    host->runFor (settleMilliseconds);
    EXPECT_EQ (host->getDirtyReports(), 1) << "once per stroke";
}

TEST (HostView, ClosingTheViewAndTheHostWithTheSavePromptOpenTakesThePromptAlong)
{
    // An empty preset folder, so that the User menu holds only its fixed items.
    ScopedApplicationData applicationData;

    {
        auto host = loadView();
        ASSERT_TRUE (host != nullptr && openView (*host));
        ASSERT_EQ (viewSize (*host), juce::Rectangle<int> (960, 600)) << notTheDesignedEditor;

        const auto click = [&] (juce::Point<int> p)
        {
            host->drag (p, p);
            host->runFor (settleMilliseconds);
        };

        // The middle of the window, where the prompt opens over the band view.
        const auto middle = [&]
        { return host->getWindow().capture().getClippedImage ({ 330, 230, 300, 140 }).createCopy(); };
        const auto before = middle();

        // The preset box, "User" in its menu, then "Save preset..." in the sub-menu: the prompt opens.
        click ({ 712, 60 });
        click ({ 712, 110 });
        click ({ 870, 141 });

        const auto prompt = middle();
        int changed = 0;
        for (int y = 0; y < prompt.getHeight(); ++y)
            for (int x = 0; x < prompt.getWidth(); ++x)
                changed += prompt.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
        ASSERT_GT (changed, prompt.getWidth() * prompt.getHeight() / 2) << "the save prompt did not open";

        // The host closes the view and ends: the prompt goes with the editor, and no JUCE assertion
        // fires in the module (a build with them fails this test on any).
        host->closeView();
        host->runFor (settleMilliseconds);
    }
}

#if JUCE_LINUX
namespace
{
    using Focus = NativeWindow::Focus;

    /** Runs the host until its window's focus is as expected; false when it is not within 2 s. */
    bool focusBecomes (ViewHost& host, Focus expected)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;

        while (host.getWindow().getFocus() != expected && juce::Time::getMillisecondCounter() < deadline)
            host.runFor (10);

        return host.getWindow().getFocus() == expected;
    }

    /** The keys that reached the host's window after this one was pressed, wherever the pointer is. */
    juce::StringArray keysReceivedAfter (ViewHost& host, const char* key)
    {
        auto& window = host.getWindow();
        window.takeKeysReceived();
        window.sendKey (key);
        host.runFor (50);
        return window.takeKeysReceived();
    }

    const juce::StringArray space{ "space" };

} // namespace

// The host's window keeps the keys, even with the pointer resting over the view, except while the
// user types into the editor or a list of it is open.
TEST (HostView, KeysStayWithTheHostUnlessTheUserTypes)
{
    auto host = loadView();
    ASSERT_TRUE (host != nullptr && openView (*host));
    ASSERT_EQ (viewSize (*host), juce::Rectangle<int> (960, 600)) << notTheDesignedEditor;
    auto& window = host->getWindow();

    // The user has clicked the host's window before moving to the plug-in's.
    window.takeFocus();
    ASSERT_TRUE (focusBecomes (*host, Focus::window));

    struct Gesture
    {
        const char* name;
        juce::Point<int> from, to;
    };

    const Gesture gestures[]{
        { "a drag of the Feedback knob", feedbackKnob, feedbackKnob.translated (0, -60) },
        { "a stroke on the band view", bandPoint (2, 0.8f), bandPoint (6, 0.2f) },
        { "a click on the slot button 2", { 412, 60 }, { 412, 60 } },
        { "a click on the dice", { 829, 60 }, { 829, 60 } },
    };

    for (const auto& g : gestures)
    {
        host->drag (g.from, g.to);
        EXPECT_TRUE (focusBecomes (*host, Focus::window)) << "after " << g.name << " the host's window has not the keys";
        EXPECT_EQ (keysReceivedAfter (*host, "space"), space) << "with the pointer over the view after " << g.name;
    }

    // The Filter list stays open, with the keys, until an item is chosen from it.
    host->drag ({ 80, 463 }, { 80, 463 });
    host->runFor (settleMilliseconds);
    EXPECT_NE (window.getFocus(), Focus::window) << "the open list lost the keys";
    EXPECT_TRUE (keysReceivedAfter (*host, "Escape").isEmpty()) << "the open list's Escape reached the host";
    EXPECT_TRUE (focusBecomes (*host, Focus::window)) << "after the list closed";

    // The Feedback knob's value box takes the keys for typing, and gives them back after Return.
    const auto feedback = (juce::uint32) expectedParameterId ("feedback");
    host->drag ({ 267, 553 }, { 267, 553 });
    host->runFor (settleMilliseconds);
    EXPECT_EQ (window.getFocus(), Focus::view) << "the value box does not have the keys";

    for (const auto* key : { "7", "5", "Return" })
        EXPECT_TRUE (keysReceivedAfter (*host, key).isEmpty()) << key << " typed into the value box reached the host";

    EXPECT_TRUE (focusBecomes (*host, Focus::window)) << "after Return in the value box";
    EXPECT_NEAR (host->getParameter (feedback), 0.75, 0.001);
    EXPECT_EQ (keysReceivedAfter (*host, "space"), space) << "after the value box";
}

// Another program had the keys and the pointer; the user drags a knob of the view. The keys then
// belong to the host, whose window the user clicked, and never go back to that program: it might
// be a terminal, for which the next Return runs whatever was typed there.
TEST (HostView, TheKeysGoToTheHostAloneAfterAClick)
{
    auto host = loadView();
    ASSERT_TRUE (host != nullptr && openView (*host));
    ASSERT_EQ (viewSize (*host), juce::Rectangle<int> (960, 600)) << notTheDesignedEditor;
    auto& window = host->getWindow();

    // Another client's window, beside the host's.
    juce::String error;
    auto other = NativeWindow::open (200, 150, error);
    ASSERT_NE (other, nullptr) << error;
    other->setPosition ({ 1000, 100 });

    struct Case
    {
        const char* name;
        bool windowManagerFocusesTheHost;
    };

    for (const auto& c : { Case{ "no window manager", false }, Case{ "a click-to-focus window manager", true } })
    {
        SCOPED_TRACE (c.name);
        other->takeFocus();
        other->sendMouse (NativeWindow::Mouse::move, { 100, 75 });
        host->runFor (50);
        ASSERT_EQ (other->getFocus(), Focus::window);

        const std::function<void()> focusTheHost = [&]
        { window.takeFocus(); };
        host->drag (feedbackKnob, feedbackKnob.translated (0, -30), c.windowManagerFocusesTheHost ? focusTheHost : nullptr);

        EXPECT_TRUE (focusBecomes (*host, Focus::window)) << "the host's window has not the keys";
        other->dispatchEvents (0);
        other->takeKeysReceived();
        EXPECT_EQ (keysReceivedAfter (*host, "space"), space);
        other->dispatchEvents (0);
        EXPECT_TRUE (other->takeKeysReceived().isEmpty()) << "a key reached the other program";
    }
}

// A host that keeps its keys in a key window of its own, as GTK's do (Ardour among them), behind a
// click-to-focus window manager: at every press the manager focuses the host's top-level window,
// with the time of the press, and tells the host, which moves the focus on to its key window. The
// pointer's move and the press come together, as from a touch screen, a pen or a remote desktop,
// so the view sees its window entered only after the manager's focus; and its window takes the
// focus later than that time, so the host's move comes too late. Once the click ends, the keys
// must be back in the key window: on the top-level window GTK takes none.
TEST (HostView, AClickThatComesWithThePointerLeavesTheKeysWhereTheHostKeepsThem)
{
    auto host = loadView();
    juce::String error;
    ASSERT_NE (host, nullptr);
    ASSERT_TRUE (host->openView (error, NativeWindow::Keys::inKeyWindow)) << error;
    host->runFor (settleMilliseconds);
    auto& window = host->getWindow();

    window.takeFocus();
    ASSERT_TRUE (focusBecomes (*host, Focus::keyWindow));

    const juce::Point<int> targets[]{ feedbackKnob, bandPoint (9, 0.5f) };
    int lost = 0;

    for (int trial = 0; trial < 50; ++trial)
    {
        SCOPED_TRACE ("trial " + std::to_string (trial));

        // From beyond the window's right edge onto the view, and the press with it.
        window.sendMouse (NativeWindow::Mouse::move, { 1100, 300 });
        host->runFor (30);
        const auto target = targets[trial % 2];
        window.sendMouse (NativeWindow::Mouse::press, target);
        window.takeFocus();

        // The display's clock, in milliseconds, moves on before the view takes the press.
        juce::Thread::sleep (2);
        host->runFor (50);
        window.sendMouse (NativeWindow::Mouse::release, target);

        const auto keysBack = focusBecomes (*host, Focus::keyWindow);
        EXPECT_TRUE (keysBack) << "the focus is not back in the host's key window";
        EXPECT_EQ (keysReceivedAfter (*host, "space"), space);
        lost += keysBack ? 0 : 1;
    }

    EXPECT_EQ (lost, 0) << "of 50 clicks";
}
#endif

#if JUCE_LINUX
// xvfb-run's screen (1280 x 1024) is smaller than the editor at its largest. The command is run on a
// screen smaller still, in a process of its own (the module keeps the display it first opened), and
// must capture and drag the whole editor as on the test's large screen.
TEST (HostView, AViewLargerThanTheScreenIsCapturedAndDraggedWhole)
{
    const auto folder = juce::File::createTempFile ("TarnwickScreen");
    ASSERT_TRUE (folder.createDirectory());
    const auto bundle = bundleUnderTest().getFullPathName();

    // A Pencil stroke across every band, from the screen's inside past its right and bottom edges.
    const juce::StringArray shot{ "--width", "1920", "--wait", "300", "--drag", "218,332,1814,632" };

    const auto runHere = [&] (const char* name, const juce::StringArray& options)
    {
        juce::MemoryOutputStream out, err;
        const auto file = folder.getChildFile (name);
        juce::StringArray args{ "screenshot", bundle, file.getFullPathName() };
        args.addArray (options);
        EXPECT_EQ (runHostCommand (args, out, err), 0) << err.toString();
        return juce::ImageFileFormat::loadFrom (file);
    };

    const auto reference = runHere ("reference.png", shot);
    const auto undragged = runHere ("undragged.png", { "--width", "1920", "--wait", "300" });

    const auto smallScreen = folder.getChildFile ("small-screen.png");
    juce::StringArray command{ "xvfb-run", "-a", "-s", "-screen 0 800x600x24 -nolisten tcp", TARNWICK_HOST_PATH, "screenshot", bundle, smallScreen.getFullPathName() };
    command.addArray (shot);
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command)) << command.joinIntoString (" ");
    const auto output = child.readAllProcessOutput();
    ASSERT_EQ (child.getExitCode(), 0u) << output;
    const auto captured = juce::ImageFileFormat::loadFrom (smallScreen);

    ASSERT_EQ (reference.getBounds(), juce::Rectangle<int> (1920, 1200));
    ASSERT_EQ (undragged.getBounds(), reference.getBounds());
    ASSERT_EQ (captured.getBounds(), reference.getBounds()) << output;

    // Where the stroke ends, beyond both of the small screen's edges, it was drawn.
    const juce::Rectangle<int> beyondTheEdges (800, 600, 1120, 600);
    int differing = 0, stroked = 0;

    for (int y = 0; y < reference.getHeight(); ++y)
    {
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            differing += channelDistance (captured.getPixelAt (x, y), reference.getPixelAt (x, y)) > 8 ? 1 : 0;

            if (beyondTheEdges.contains (x, y))
                stroked += channelDistance (reference.getPixelAt (x, y), undragged.getPixelAt (x, y)) > 8 ? 1 : 0;
        }
    }

    EXPECT_GT (stroked, 1000) << "the stroke did not reach beyond the small screen's edges";
    EXPECT_LT (differing, 100) << "on the small screen the editor is not captured or dragged as on a large one";
    folder.deleteRecursively();
}
#endif
