// pakgen: writes the show's data archive, a ZIP file, from a list of
// name=path pairs. The output depends only on the inputs (see zip_writer.h),
// so two builds give the same bytes.
//
// Usage: pakgen OUTPUT.zip NAME=PATH...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zip_writer.h"

namespace {

// Reads the whole file as raw bytes; an empty file succeeds with empty data, and only a file that
// cannot be opened or a stream gone bad fails.
bool readFile(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

// Exit status 2 means a malformed command line, 1 a failed read, archive build or write, and 0 a
// written archive.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pakgen OUTPUT.zip NAME=PATH...\n");
        return 2;
    }
    std::vector<ZipEntry> entries;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // The split is at the first '=', so "a=b=c" names entry "a" read from path "b=c"; an empty
        // name or an empty path is refused.
        const size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size()) {
            std::fprintf(stderr, "pakgen: expected NAME=PATH, got '%s'\n", arg.c_str());
            return 2;
        }
        ZipEntry e{arg.substr(0, eq), {}};
        // Duplicates are caught here, before their file is read; buildZip checks again.
        for (const ZipEntry& earlier : entries) {
            if (earlier.name == e.name) {
                std::fprintf(stderr, "pakgen: entry '%s' given twice\n", e.name.c_str());
                return 2;
            }
        }
        const std::string path = arg.substr(eq + 1);
        if (!readFile(path, e.data)) {
            std::fprintf(stderr, "pakgen: cannot read '%s' for entry '%s'\n", path.c_str(), e.name.c_str());
            return 1;
        }
        entries.push_back(std::move(e));
    }

    std::string out, error;
    if (!buildZip(entries, out, error)) {
        std::fprintf(stderr, "pakgen: %s\n", error.c_str());
        return 1;
    }
    const std::string outPath = argv[1];
    // The archive goes to a side file first and is renamed over OUTPUT only after its write
    // succeeded, so a failed write leaves OUTPUT untouched.
    const std::string tmpPath = outPath + ".tmp";
    {
        // The enclosing block closes the stream before the rename below.
        std::ofstream f(tmpPath, std::ios::binary | std::ios::trunc);
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!f) {
            std::fprintf(stderr, "pakgen: cannot write '%s'\n", tmpPath.c_str());
            return 1;
        }
    }
    if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "pakgen: cannot move '%s' to '%s'\n", tmpPath.c_str(), outPath.c_str());
        return 1;
    }
    return 0;
}
