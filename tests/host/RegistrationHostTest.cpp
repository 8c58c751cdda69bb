/*
 * Loads the bundle as a module and checks its factory details and its two classes, the audio
 * module and then the controller, which share their name, vendor, versions and subcategories.
 */
#include "HostTestSupport.h"

TEST (HostRegistration, FactoryAndBothClasses)
{
    juce::String error;
    const auto module = PluginModule::open (bundleUnderTest(), error);
    ASSERT_NE (module, nullptr) << error.toStdString();

    const auto factory = module->getFactoryInfo();
    EXPECT_EQ (factory.vendor, "Velmora");
    EXPECT_EQ (factory.url, "");
    EXPECT_EQ (factory.email, "");

    const auto classes = module->getClasses();
    const char* categories[] { "Audio Module Class", "Component Controller Class" };
    // The classes must appear in this order, since each index is checked against its category.
    ASSERT_EQ (classes.size(), std::size (categories));

    for (size_t i = 0; i < classes.size(); ++i)
    {
        const auto& info = classes[i];
        SCOPED_TRACE (categories[i]);
        EXPECT_EQ (info.category, categories[i]);
        EXPECT_EQ (info.name, "Tarnwick");
        EXPECT_EQ (info.vendor, "Velmora");
        EXPECT_EQ (info.version, "1.0.0");
        EXPECT_EQ (info.sdkVersion, "VST 3.8.0");
        EXPECT_EQ (info.subCategories, "Fx|Delay");
        EXPECT_EQ (info.classFlags, 0);
        EXPECT_EQ (info.cardinality, 0x7fffffff); // many instances
    }

    // The two classes must have different class IDs.
    EXPECT_NE (classes[0].cid, classes[1].cid);
}
