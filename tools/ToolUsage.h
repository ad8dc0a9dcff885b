#pragma once

// The first step of every program of tools/: "--help" (or "-h") prints its usage and ends it, and an
// option it does not take ends it with the usage rather than being read as a file name.
//
// Header only, standard library only, so that each tool includes it whatever it links.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace tools {

struct ToolOption {
    const char* name;
    bool takesValue;
};

// Call first in main, before the application object (so that --help needs no display).
// --help or -h anywhere: "usage: NAME USAGE" to stdout, exit status 0. An argument starting with
// "-" that is neither one of options, nor one of Qt's own (-platform X, -style X, -reverse, ...),
// nor a number: the fault and the usage to stderr, exit status 2. A lone "-" is an argument.
inline void answerUsage(int argc, char** argv, const char* usage, std::initializer_list<ToolOption> options = {})
{
    static const ToolOption qtOptions[] = {
        {"-platform", true},   {"-platformpluginpath", true}, {"-platformtheme", true}, {"-plugin", true},
        {"-qwindowgeometry", true}, {"-qwindowtitle", true}, {"-qwindowicon", true}, {"-display", true},
        {"-geometry", true},   {"-style", true},          {"-stylesheet", true},    {"-session", true},
        {"-reverse", false},   {"-nograb", false},        {"-dograb", false},       {"-sync", false}};
    const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const char* name = slash ? slash + 1 : (argc > 0 ? argv[0] : "tool");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: %s %s\n", name, usage);
            std::exit(0);
        }
    }
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-' || argument[1] == '\0') continue;
        char* end = nullptr;
        std::strtod(argument, &end);
        if (end && *end == '\0') continue; // a negative number
        const ToolOption* found = nullptr;
        for (const ToolOption& option : options)
            if (std::strcmp(option.name, argument) == 0) found = &option;
        for (const ToolOption& option : qtOptions)
            if (std::strcmp(option.name, argument) == 0) found = &option;
        if (!found) {
            std::fprintf(stderr, "%s: unknown option %s\nusage: %s %s\n", name, argument, name, usage);
            std::exit(2);
        }
        if (found->takesValue) ++i;
    }
}

} // namespace tools

namespace tools {

// For scene programs that show a map: its tiles are asked only of a closed loopback port (unless the
// caller set BR_MAP_TILE_URL_TEMPLATE), so a picture never reaches a tile server. Call before the
// application object.
inline void keepMapTilesOffline()
{
    if (!std::getenv("BR_MAP_TILE_URL_TEMPLATE")) setenv("BR_MAP_TILE_URL_TEMPLATE", "http://127.0.0.1:9/{z}/{x}/{y}.png", 0);
}

} // namespace tools
