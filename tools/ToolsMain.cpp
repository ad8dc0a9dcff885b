// The multi-call program of tools/: runs the program named by the link it was started through
// (tools/<name>), or by its first argument when started as br_tools itself. The program sees its
// own name in argv[0] either way, as its usage lines print it.
#include "tools/ToolPrograms.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

std::string_view baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const tools::Program* findProgram(std::string_view name)
{
    for (size_t i = 0; i < tools::programCount; ++i)
        if (name == tools::programs[i].name) return &tools::programs[i];
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 1) return 2;
    if (const tools::Program* program = findProgram(baseName(argv[0]))) return program->main(argc, argv);
    if (argc > 1) {
        if (const tools::Program* program = findProgram(argv[1])) return program->main(argc - 1, argv + 1);
    }
    // Asked for, the usage is the answer (stdout, status 0); anything else it cannot run is a mistake.
    const bool asked = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    FILE* out = asked ? stdout : stderr;
    std::fprintf(out, "usage: br_tools <program> [arguments...]\nprograms:");
    for (size_t i = 0; i < tools::programCount; ++i) std::fprintf(out, " %s", tools::programs[i].name);
    std::fprintf(out, "\n");
    return asked ? 0 : 2;
}
