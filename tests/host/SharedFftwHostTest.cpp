#include "SdkInstance.h"

#if JUCE_LINUX
#include <dlfcn.h>
#include <fftw3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    /** The system's shared FFTW, loaded into the global namespace as a DAW that links it has it. */
    struct HostFftw
    {
        HostFftw()
        {
            handle = dlopen ("libfftw3f.so.3", RTLD_NOW | RTLD_GLOBAL);

            if (handle != nullptr)
            {
                look (planR2c, "fftwf_plan_dft_r2c_1d");
                look (execute, "fftwf_execute");
                look (destroyPlan, "fftwf_destroy_plan");
                look (allocReal, "fftwf_alloc_real");
                look (allocComplex, "fftwf_alloc_complex");
                look (freeMemory, "fftwf_free");
                look (exportWisdom, "fftwf_export_wisdom_to_string");
            }
        }

        bool isLoaded() const { return handle != nullptr && exportWisdom != nullptr; }

        std::string wisdom() const
        {
            auto* text = exportWisdom();
            std::string result (text);
            freeMemory (text);
            return result;
        }

        /** Runs a real transform of this size, planned on these arrays, on a cosine of bin 3 and
            checks the spectrum against the exact one.
        */
        ::testing::AssertionResult transformsCorrectly (int size, fftwf_plan plan, float* in, fftwf_complex* out) const
        {
            for (int n = 0; n < size; ++n)
                in[n] = (float) std::cos (juce::MathConstants<double>::twoPi * 3.0 * n / size);

            execute (plan);

            for (int bin = 0; bin <= size / 2; ++bin)
            {
                const auto expected = bin == 3 ? (float) size / 2.0f : 0.0f;

                if (std::abs (out[bin][0] - expected) > 1e-3f || std::abs (out[bin][1]) > 1e-3f)
                    return ::testing::AssertionFailure() << "bin " << bin << " is " << out[bin][0] << " + " << out[bin][1] << "i, not " << expected;
            }

            return ::testing::AssertionSuccess();
        }

        template <typename Function>
        void look (Function& function, const char* name)
        {
            function = reinterpret_cast<Function> (dlsym (handle, name));
        }

        void* handle = nullptr;
        decltype (&fftwf_plan_dft_r2c_1d) planR2c = nullptr;
        decltype (&fftwf_execute) execute = nullptr;
        decltype (&fftwf_destroy_plan) destroyPlan = nullptr;
        decltype (&fftwf_alloc_real) allocReal = nullptr;
        decltype (&fftwf_alloc_complex) allocComplex = nullptr;
        decltype (&fftwf_free) freeMemory = nullptr;
        decltype (&fftwf_export_wisdom_to_string) exportWisdom = nullptr;
    };

    juce::AudioBuffer<float> renderLinealInput()
    {
        juce::AudioBuffer<float> audio (2, 24000);
        audio.clear();
        audio.setSample (0, 0, 1.0f);
        audio.setSample (1, 100, 0.5f);
        return audio;
    }

    /** Impulses through a fresh instance in Lineal, the mode that runs FFTW; the module is unloaded after. */
    juce::AudioBuffer<float> renderLineal()
    {
        auto audio = renderLinealInput();
        auto plugin = SdkInstance::load();

        if (plugin != nullptr)
        {
            plugin->activate (48000.0, 480);
            plugin->process (audio, { { (Steinberg::Vst::ParamID) expectedParameterId ("filter"), 1.0 } });
        }

        return audio;
    }

    /** renderLineal() in a child process, which has no FFTW but the module's own. */
    juce::AudioBuffer<float> renderLinealInChild()
    {
        auto audio = renderLinealInput();
        const auto bytes = (size_t) audio.getNumSamples() * sizeof (float);
        int fds[2];

        if (pipe (fds) != 0)
            return {};

        const auto child = fork();

        if (child == 0)
        {
            close (fds[0]);
            const auto rendered = renderLineal();

            for (int channel = 0; channel < 2; ++channel)
                for (size_t done = 0; done < bytes;)
                {
                    const auto written = write (fds[1], reinterpret_cast<const char*> (rendered.getReadPointer (channel)) + done, bytes - done);

                    if (written <= 0)
                        _exit (1);

                    done += (size_t) written;
                }

            _exit (0);
        }

        close (fds[1]);

        for (int channel = 0; channel < 2; ++channel)
            for (size_t done = 0; done < bytes;)
            {
                const auto got = read (fds[0], reinterpret_cast<char*> (audio.getWritePointer (channel)) + done, bytes - done);

                if (got <= 0)
                    break;

                done += (size_t) got;
            }

        close (fds[0]);
        int status = 0;
        waitpid (child, &status, 0);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the child's render failed";
        return audio;
    }

    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int channel = 0; channel < 2; ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), (size_t) a.getNumSamples() * sizeof (float)) != 0)
                return false;

        return true;
    }
} // namespace

// The module carries FFTW of its own. A host that has the system's FFTW loaded must neither lend it
// to the module (another build could sound different, and the module's planning would fill the
// host's planner) nor have it cleaned up under its feet when the module goes.
TEST (HostFftw, TheModuleKeepsToItsOwnFftw)
{
    // The module must first load with the host's FFTW already there, as in a DAW; the render to
    // compare with comes from a process without it.
    const auto alone = renderLinealInChild();
    ASSERT_GT (alone.getMagnitude (0, alone.getNumSamples()), 0.0f);

    HostFftw host;
    ASSERT_TRUE (host.isLoaded()) << dlerror();

    constexpr int size = 64;
    auto* in = host.allocReal (size);
    auto* out = host.allocComplex (size / 2 + 1);
    auto* plan = host.planR2c (size, in, out, FFTW_ESTIMATE);
    const auto wisdomBefore = host.wisdom();

    const auto beside = renderLineal();

    EXPECT_TRUE (identical (alone, beside)) << "the render changed with the host's FFTW loaded";
    EXPECT_TRUE (host.wisdom() == wisdomBefore) << "the module planned with the host's FFTW";
    EXPECT_TRUE (host.transformsCorrectly (size, plan, in, out)) << "a plan of the host's, made before the module loaded";

    auto* newPlan = host.planR2c (size, in, out, FFTW_ESTIMATE);
    EXPECT_TRUE (host.transformsCorrectly (size, newPlan, in, out)) << "a plan of the host's, made after the module went";

    host.destroyPlan (newPlan);
    host.destroyPlan (plan);
    host.freeMemory (out);
    host.freeMemory (in);
}
#endif
