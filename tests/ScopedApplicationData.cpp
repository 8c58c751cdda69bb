/*
 * Implements ScopedApplicationData: the constructor makes a uniquely named temporary folder and
 * points the plug-in's application-data lookup at it, and the destructor undoes that and deletes
 * the folder. On Windows, HKEY_CURRENT_USER is redirected for this process to a key named after
 * the folder, with AppData set there. Elsewhere HOME is saved and replaced, and applicationData
 * adds .config.
 */
#include "ScopedApplicationData.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace
{
    juce::File newTemporaryFolder()
    {
        // The Uuid makes each instance's folder distinct, so tests running side by side never
        // share one.
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TarnwickHome-" + juce::Uuid().toString());
        folder.createDirectory();
        return folder;
    }

#if JUCE_WINDOWS
    // Where this process's stand-in for the user's hive lives in the real one.
    juce::String userKeyPath (const juce::File& root)
    {
        return "Software\\" + root.getFileName();
    }
#endif
} // namespace

#if JUCE_WINDOWS
ScopedApplicationData::ScopedApplicationData()
    : root (newTemporaryFolder())
{
    HKEY key = nullptr;

    // On failure userKey stays null: nothing is redirected, and the destructor deletes only the
    // folder.
    if (RegCreateKeyExW (HKEY_CURRENT_USER, userKeyPath (root).toWideCharPointer(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;

    userKey = key;
    RegOverridePredefKey (HKEY_CURRENT_USER, key);

    HKEY shellFolders = nullptr;

    if (RegCreateKeyExW (HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &shellFolders, nullptr) == ERROR_SUCCESS)
    {
        const auto path = root.getFullPathName();
        // The count includes the closing zero: a 10-character path gives 11 × 2 = 22 bytes.
        const auto bytes = (DWORD) ((size_t) (path.length() + 1) * sizeof (WCHAR));
        RegSetValueExW (shellFolders, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*> (path.toWideCharPointer()), bytes);
        RegCloseKey (shellFolders);
    }
}

ScopedApplicationData::~ScopedApplicationData()
{
    // The override is dropped first, so the tree is then deleted from the real hive's Software
    // key.
    RegOverridePredefKey (HKEY_CURRENT_USER, nullptr);

    if (userKey != nullptr)
    {
        RegCloseKey (static_cast<HKEY> (userKey));
        RegDeleteTreeW (HKEY_CURRENT_USER, userKeyPath (root).toWideCharPointer());
    }

    root.deleteRecursively();
}

juce::File ScopedApplicationData::applicationData() const
{
    return root;
}
#else
ScopedApplicationData::ScopedApplicationData()
    : root (newTemporaryFolder())
{
    // HOME may be unset; previousHome then stays empty and the destructor unsets it.
    if (const char* home = std::getenv ("HOME"))
        previousHome = home;

    setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
}

ScopedApplicationData::~ScopedApplicationData()
{
    if (previousHome.has_value())
        setenv ("HOME", previousHome->c_str(), 1);
    else
        unsetenv ("HOME");

    root.deleteRecursively();
}

juce::File ScopedApplicationData::applicationData() const
{
    return root.getChildFile (".config");
}
#endif
