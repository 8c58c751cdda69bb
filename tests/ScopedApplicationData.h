#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/** While it lives, the user's application-data folder that the plug-in looks up lies inside an
    empty temporary folder of its own, so that tests never touch the real one and tests running
    side by side never meet.

    On Linux HOME points at the temporary folder. On Windows the shell reads the folder from the
    user's registry hive, which is redirected for this process to a key of its own (a real Windows
    may keep answering from its cache; the fixtures then see a folder outside the temporary one).
*/
class ScopedApplicationData
{
public:
    ScopedApplicationData();
    ~ScopedApplicationData();

    /** The temporary folder; it is deleted with everything in it at the end. */
    const juce::File root;

    /** The application-data folder that the plug-in should now see. */
    juce::File applicationData() const;

private:
#if JUCE_WINDOWS
    void* userKey = nullptr;
#else
    std::optional<std::string> previousHome;
#endif

    JUCE_DECLARE_NON_COPYABLE (ScopedApplicationData)
};
