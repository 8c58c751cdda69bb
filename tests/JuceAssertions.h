#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>

/** Turns a JUCE assertion into a test failure: a build configured with TARNWICK_JUCE_ASSERTIONS logs
    every failed jassert instead of compiling it out, and this catches the log line.

    It catches it twice over. JUCE hands the line to the current juce::Logger of the copy of JUCE that
    fired, so this program's copy reports to the logger installed here; a plug-in module loaded into
    the program has its own copy with no logger, which writes the line to std::cerr, and std::cerr is
    watched too. A line logged while a test runs fails that test, on whichever thread it came; one
    logged outside every test fails the program through result().
*/
class JuceAssertionCheck : private juce::Logger,
                           private std::streambuf
{
public:
    JuceAssertionCheck()
        : cerrBuffer (std::cerr.rdbuf (this))
    {
        juce::Logger::setCurrentLogger (this);
    }

    ~JuceAssertionCheck() override
    {
        juce::Logger::setCurrentLogger (nullptr);
        std::cerr.rdbuf (cerrBuffer);
    }

    /** The program's exit code: the tests' own, or a failure when an assertion fired between tests
        or while JUCE shut down.
    */
    int result (int testsResult) const
    {
        if (outsideTests > 0)
        {
            std::fprintf (stderr, "%d JUCE assertion(s) fired outside the tests\n", outsideTests.load());
            return 1;
        }

        return testsResult;
    }

private:
    static constexpr const char* marker = "JUCE Assertion failure";

    void report (const juce::String& message)
    {
        // JUCE's VST3 hosting wants restartComponent on the host's message thread, but JUCE's VST3
        // client on Linux serves its messages (a latency change among them) on a thread of its own
        // until an open view brings the host's run loop: JUCE's two halves disagree, not our code.
        if (message.endsWith ("juce_VST3PluginFormat.cpp:3635"))
            return;

        if (testing::UnitTest::GetInstance()->current_test_info() != nullptr)
            ADD_FAILURE() << message;
        else
            ++outsideTests;
    }

    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (message.startsWith (marker))
            report (message);
    }

    // What reaches std::cerr goes on to the terminal unchanged; each whole line is looked at.
    int overflow (int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof (c);

        const auto ch = (char) c;
        return xsputn (&ch, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn (const char* text, std::streamsize count) override
    {
        const std::lock_guard<std::mutex> lock (cerrLock);

        for (std::streamsize i = 0; i < count; ++i)
        {
            if (text[i] != '\n')
            {
                pendingLine += text[i];
                continue;
            }

            if (pendingLine.find (marker) != std::string::npos)
                report (pendingLine);

            pendingLine.clear();
        }

        return cerrBuffer->sputn (text, count);
    }

    int sync() override { return cerrBuffer->pubsync(); }

    std::streambuf* cerrBuffer;
    std::mutex cerrLock;
    std::string pendingLine;
    std::atomic<int> outsideTests{ 0 };
};
