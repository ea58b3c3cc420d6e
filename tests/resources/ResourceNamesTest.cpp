// Whether a resource name carries an extension: only a dot after the last separator counts.
#include "graphics/ResourceNames.h"

#include <gtest/gtest.h>

using namespace Vandrel;

TEST(ResourceNames, ExtensionIsTheDotAfterTheLastSeparator)
{
    const struct
    {
        const char* name;
        const char* extension;
    } cases[] = {
        {"wall", ""},
        {"wall.wal", ".wal"},
        {"env/sky_up.TGA", ".TGA"},
        {"maps.old/wall", ""},
        {"maps.old\\wall", ""},
        {"fonts\\arial.qjvfont", ".qjvfont"},
        {"two.dots.png", ".png"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(static_cast<const char*>(ExtensionOf(c.name)), c.extension) << c.name;
        EXPECT_EQ(HasExtension(c.name), *c.extension != '\0') << c.name;
    }
}
