// ZIP archives the way the show's data.pak is written: entries in the order
// given, each deflated when that makes it smaller, every timestamp 1980-01-01
// 00:00 and no extra fields, so the same entries always give the same bytes.
// Used by pakgen and by the tests that build small archives of their own.
#pragma once

#include <string>
#include <vector>

struct ZipEntry {
    std::string name;
    std::string data;  // the entry's bytes, uncompressed
};

// The whole archive in `out`; false (and `error`) for a name given twice, an
// empty name or an entry too large for a ZIP without extensions.
bool buildZip(const std::vector<ZipEntry>& entries, std::string& out, std::string& error);
