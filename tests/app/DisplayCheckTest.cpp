// What the program says when it cannot open its window, from the environment alone.
#include <gtest/gtest.h>

#include "app/DisplayCheck.h"

using namespace ks;

namespace {
// Builds only the named variables on an empty environment, so no case depends on the test runner's
// own DISPLAY or platform.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> variables) {
    QProcessEnvironment env;
    for (const auto& [name, value] : variables) env.insert(name, value);
    return env;
}
}  // namespace

TEST(DisplayCheck, MissingOnlyWhenNoPlatformAndNoDisplayIsNamed) {
    EXPECT_TRUE(missingDisplay(environment({})).contains("neither DISPLAY nor WAYLAND_DISPLAY is set"));
    // A variable that is present but empty counts as unset.
    EXPECT_TRUE(missingDisplay(environment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}})).contains("neither"))
        << "set but empty is not set";
    // Any named X or Wayland display, or any QT_QPA_PLATFORM value, including one with options
    // after a colon, leaves nothing to report, which is the empty string.
    for (const auto& env : {environment({{"DISPLAY", ":0"}}), environment({{"WAYLAND_DISPLAY", "wayland-0"}}),
                            environment({{"QT_QPA_PLATFORM", "offscreen"}}),
                            environment({{"QT_QPA_PLATFORM", "offscreen:configfile=/tmp/s.json"}})})
        EXPECT_EQ(missingDisplay(env), "") << env.toStringList().join(' ').toStdString();
}

TEST(DisplayCheck, AFailedStartNamesWhatWasTried) {
    // Each case pairs an environment with a fragment the failure line must contain.
    // QT_QPA_PLATFORM decides which display is named: with wayland, WAYLAND_DISPLAY wins over
    // DISPLAY; with a platform set and its variable absent, that variable is named; any other
    // platform is named by the part before its colon.
    const struct {
        QProcessEnvironment env;
        const char* says;
    } cases[] = {
        {environment({{"DISPLAY", ":7"}}), "cannot open the display \":7\": no X server answers there"},
        {environment({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":7"}}), "no X server answers there"},
        {environment({{"WAYLAND_DISPLAY", "wayland-3"}}), "\"wayland-3\": no Wayland compositor answers there"},
        {environment({{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":7"}, {"WAYLAND_DISPLAY", "w-1"}}),
         "\"w-1\": no Wayland compositor"},
        {environment({{"QT_QPA_PLATFORM", "wayland"}}), "WAYLAND_DISPLAY is not set"},
        {environment({{"QT_QPA_PLATFORM", "xcb"}}), "DISPLAY is not set"},
        {environment({{"QT_QPA_PLATFORM", "eglfs:/dev/fb1"}, {"DISPLAY", ":7"}}), "\"eglfs\" (QT_QPA_PLATFORM)"},
        {environment({}), "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    };
    for (const auto& c : cases) {
        const QString line = displayFailure(c.env);
        EXPECT_TRUE(line.contains(c.says)) << line.toStdString();
        // Each message must fit on a single line.
        EXPECT_FALSE(line.contains('\n')) << "one line";
    }
    // A plugin that is there but cannot load is not a display that is missing.
    const QString unloadable = displayFailure(
        environment({{"DISPLAY", ":0"}}),
        {"qt.qpa.xcb: could not load xcb-cursor", "Could not load the Qt platform plugin \"xcb\" in \"\" even though it "
                                                   "was found."});
    EXPECT_TRUE(unloadable.contains("plugin \"xcb\" could not be loaded")) << unloadable.toStdString();
    // The same plugin failure after "could not connect to display" still points at the X server,
    // not the plugin.
    const QString unreachable = displayFailure(
        environment({{"DISPLAY", ":0"}}),
        {"could not connect to display :0", "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."});
    EXPECT_TRUE(unreachable.contains("no X server answers there")) << unreachable.toStdString();
}
