// The wholeness checks on the show's own data.pak and on damaged copies of it:
// the archive against its directory's CRC-32s, and each entry cut short; and
// the archive's reader with the threads that wait for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine_integrity.h"
#include "engine/engine_state.h"
#include "test_engine_fixture.h"

using namespace orbisane_detail;

namespace {

std::string showArchive() {
    std::ifstream in(LUMIVARRE_TEST_DATA, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry of the show's archive, read through the engine.
const std::map<std::string, std::string>& showEntries() {
    static const std::map<std::string, std::string> entries = [] {
        std::map<std::string, std::string> all;
        EXPECT_EQ(archiveTryOpen(LUMIVARRE_TEST_DATA), "");
        for (const std::string& name : archiveList()) {
            const std::vector<uint8_t> bytes = archiveRead(name.c_str());
            all[name] = std::string(bytes.begin(), bytes.end());
        }
        archiveClose();
        return all;
    }();
    return entries;
}

std::string checkZip(const std::string& bytes) { return checkZipEntries(MemorySource(bytes.data(), bytes.size())); }

// The archive with `count` bytes changed `at` bytes into an entry's stored data
// (pakgen writes no extra fields, so the data follows the local header's name).
std::string damagedInside(std::string archive, const std::string& entry, size_t at, size_t count) {
    const size_t data = archive.find(entry) + entry.size() + at;
    for (size_t i = 0; i < count; ++i) archive[data + i] = static_cast<char>(archive[data + i] ^ 0x55);
    return archive;
}

}  // namespace

TEST(ArchiveCheck, AWholeArchivePassesAndDamageIsNamed) {
    const std::string archive = showArchive();
    std::string junk(64 * 1024, '\0');
    uint32_t seed = 12345;
    for (char& c : junk) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string stored = engine_fixture::makeZip({{"a.txt", "stored, not deflated"}, {"folder/", ""}});
    std::string storedDamaged = stored;
    storedDamaged[storedDamaged.find("stored,")] = 'S';
    std::string countLies = archive;
    countLies[countLies.size() - 22 + 10] = 11;  // the end record's count of entries: 11 for 10

    const struct {
        const char* what;
        std::string bytes;
        std::string answer;  // "" for whole, else a part of the answer
    } cases[] = {
        {"the show's archive", archive, ""},
        {"stored entries and a folder", stored, ""},
        {"an archive behind 4096 other bytes", std::string(4096, 'x') + archive, ""},
        {"four bytes changed in the song", damagedInside(archive, "song1.xm", 500000, 4),
         "entry \"song1.xm\" is damaged ("},
        {"one byte changed in a picture", damagedInside(archive, "title.png", 1000, 1), "entry \"title.png\" is damaged ("},
        {"one byte changed in a stored entry", storedDamaged, "entry \"a.txt\" is damaged (its CRC-32 is "},
        {"a count of entries the directory lacks", countLies, "its directory is damaged"},
        {"cut to a third", archive.substr(0, archive.size() / 3), "it is cut short (its directory is missing)"},
        {"empty", "", kNotZip},
        {"junk", junk, kNotZip},
    };
    for (const auto& c : cases) {
        const std::string got = checkZip(c.bytes);
        if (c.answer.empty()) {
            EXPECT_EQ(got, "") << c.what;
        } else {
            EXPECT_NE(got.find(c.answer), std::string::npos) << c.what << ": " << got;
        }
    }
}

TEST(EntryCheck, EverySongAndPictureThatEndsEarlyIsFound) {
    const auto& entries = showEntries();
    ASSERT_EQ(entries.size(), 10u);
    for (const auto& entry : entries) {
        const std::string& name = entry.first;
        const std::string& bytes = entry.second;
        const bool song = name == "song1.xm";
        auto check = [&](const std::string& b) {
            const auto* data = reinterpret_cast<const uint8_t*>(b.data());
            return song ? checkModuleWhole(data, b.size()) : checkPictureWhole(data, b.size());
        };
        EXPECT_EQ(check(bytes), "") << name;
        EXPECT_EQ(check(""), "it is empty") << name;
        for (size_t keep : {bytes.size() / 3, bytes.size() - 1}) {
            EXPECT_NE(check(bytes.substr(0, keep)), "") << name << " cut to " << keep << " bytes";
        }
    }
    // What the checks do not know is left to the decoders.
    EXPECT_EQ(checkPictureWhole(reinterpret_cast<const uint8_t*>("GIF89a"), 6), "");
    EXPECT_EQ(checkModuleWhole(reinterpret_cast<const uint8_t*>("M.K. and more"), 13), "");
}

// A few bytes of header can claim a picture of billions of pixels; the check
// refuses it before the JPEG reader allocates its coefficients (gigabytes) or
// SDL_image its surface. The show's own pictures, with their sizes rewritten.
TEST(EntryCheck, APictureLargerThanAnyTextureIsRefusedBeforeItIsRead) {
    const auto& entries = showEntries();
    auto putBe16 = [](std::string& b, size_t at, unsigned v) {
        b[at] = static_cast<char>(v >> 8);
        b[at + 1] = static_cast<char>(v & 0xFF);
    };
    std::string jpeg = entries.at("texture_11.jpg");
    size_t frame = jpeg.find("\xFF\xC0");
    if (frame == std::string::npos) frame = jpeg.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos);
    putBe16(jpeg, frame + 5, 28310);  // height, then width
    putBe16(jpeg, frame + 7, 61973);
    std::string png = entries.at("title.png");
    putBe16(png, 16, 0);
    putBe16(png, 18, 16385);  // width: one more than allowed
    std::string pngAtLimit = entries.at("title.png");
    putBe16(pngAtLimit, 18, 16384);
    std::string pcx = entries.at("fontti.pcx");
    pcx[8] = static_cast<char>(40000 & 0xFF);  // the last column, little-endian
    pcx[9] = static_cast<char>(40000 >> 8);
    struct Case {
        const char* what;
        const std::string& bytes;
        std::string answer;
    } cases[] = {
        {"a JPEG of 61973x28310", jpeg, "it claims 61973x28310 pixels, more than 16384 on a side"},
        {"a PNG one pixel too wide", png, "more than 16384 on a side"},
        {"a PCX 40001 pixels wide", pcx, "more than 16384 on a side"},
        {"a PNG as wide as allowed (its CRC no longer fits)", pngAtLimit, "its IHDR chunk fails its CRC"},
    };
    for (const Case& c : cases) {
        const std::string got = checkPictureWhole(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_NE(got.find(c.answer), std::string::npos) << c.what << ": " << got;
    }
}

// The archive's reader inflates each entry once, while it checks it, and hands
// the bytes over once; a second read goes to the archive again. Both must
// give what was put in: the files pakgen packed into the show's (deflated)
// archive, the entries of one whose entry is stored (junk does not deflate)
// and of one that holds a name twice (the later copy counts), and the files
// of a folder, nested ones included.
TEST(ArchiveReader, WhatItKeepsIsWhatTheArchiveHolds) {
    std::string junk(100000, '\0');
    uint32_t seed = 777;
    for (char& c : junk) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string mixed = engine_fixture::writeFile(
        "reader_mixed.pak", engine_fixture::makeZip({{"junk.bin", junk}, {"text.txt", std::string(5000, 'a')}}));
    // pakgen refuses a name twice: the second is renamed in the bytes.
    std::string twiceBytes = engine_fixture::makeZip({{"a.txt", "old"}, {"sub/", ""}, {"sub/b.txt", "b"}, {"A.txt", "new"}});
    for (size_t at; (at = twiceBytes.find("A.txt")) != std::string::npos;) twiceBytes[at] = 'a';
    const std::string twice = engine_fixture::writeFile("reader_twice.pak", twiceBytes);
    const std::string folder = std::string(LUMIVARRE_BINARY_DIR) + "/tests/" + std::to_string(getpid()) + "_folder";
    std::filesystem::create_directories(folder + "/sub");
    std::ofstream(folder + "/a.txt", std::ios::binary) << "a file";
    std::ofstream(folder + "/sub/b.bin", std::ios::binary) << std::string("\0\1\2", 3);
    std::ofstream(folder + "/sub.txt", std::ios::binary) << "listed after sub/";
    std::map<std::string, std::string> show;
    for (const char* name : {"song1.xm", "zarnequist.png", "name.png", "texture_11_orig.jpg", "texture_11.jpg",
                             "texture_03.jpg", "rain_tex.png", "endscreen4.png", "title.png", "fontti.pcx"}) {
        // pakgen's inputs lie beside the archive it made.
        std::ifstream in(std::filesystem::path(LUMIVARRE_TEST_DATA).parent_path() / "data" / name, std::ios::binary);
        show[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const struct {
        const char* what;
        std::string path;
        std::vector<std::pair<std::string, std::string>> entries;  // in the listing's order
    } cases[] = {
        {"the show's archive", LUMIVARRE_TEST_DATA, {show.begin(), show.end()}},
        {"a stored and a deflated entry", mixed, {{"junk.bin", junk}, {"text.txt", std::string(5000, 'a')}}},
        {"a name held twice", twice, {{"a.txt", "new"}, {"sub/b.txt", "b"}}},
        {"a folder", folder, {{"a.txt", "a file"}, {"sub/b.bin", std::string("\0\1\2", 3)}, {"sub.txt", "listed after sub/"}}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(archiveTryOpen(c.path.c_str()), "") << c.what;
        const std::vector<std::string> names = archiveList();
        ASSERT_EQ(names.size(), c.entries.size()) << c.what;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            const std::vector<uint8_t> put(c.entries[i].second.begin(), c.entries[i].second.end());
            EXPECT_EQ(name, c.entries[i].first) << c.what;
            EXPECT_TRUE(archiveHas(name.c_str())) << c.what << ": " << name;
            std::vector<uint8_t> kept, again;
            std::string error;
            EXPECT_TRUE(archiveTake(name, kept, error)) << c.what << ": " << name;
            EXPECT_EQ(error, "") << c.what << ": " << name;
            EXPECT_FALSE(archiveTake(name, again, error)) << c.what << ": " << name << " handed over twice";
            EXPECT_FALSE(put.empty()) << c.what << ": " << name;
            EXPECT_EQ(kept, put) << c.what << ": " << name;
            EXPECT_EQ(archiveRead(name.c_str()), put) << c.what << ": " << name << " read again";
        }
        EXPECT_FALSE(archiveHas("sub")) << c.what << ": a folder is no entry";
        archiveClose();
        EXPECT_TRUE(archiveList().empty()) << c.what << ": listed after closing";
    }
}

// An entry damaged after the archive was opened is named when it is read
// again: the second read checks it as the reader did.
TEST(ArchiveReader, ASecondReadChecksTheEntryAgain) {
    const std::string bytes = engine_fixture::makeZip({{"a.txt", std::string(3000, 'z')}});
    const std::string path = engine_fixture::writeFile("reader_changed.pak", bytes);
    ASSERT_EQ(archiveTryOpen(path.c_str()), "");
    EXPECT_EQ(archiveRead("a.txt").size(), 3000u);
    engine_fixture::writeFile("reader_changed.pak", damagedInside(bytes, "a.txt", 2, 1));
    try {
        archiveRead("a.txt");
        ADD_FAILURE() << "a damaged entry was read without a word";
    } catch (const char* text) {
        EXPECT_NE(std::string(text).find(path + ": entry \"a.txt\" is damaged"), std::string::npos) << text;
    }
    archiveClose();
}

// Closing the archive while its reader still works and other threads wait for
// entries (the song's and the pictures' decoders, when start-up fails) lets
// every one of them go, each with its entry or without, never waiting on.
TEST(ArchiveReader, ClosingReleasesEveryThreadThatWaitsForAnEntry) {
    for (int round = 0; round < 40; ++round) {
        ASSERT_EQ(archiveTryBegin(LUMIVARRE_TEST_DATA), "") << "round " << round;
        const std::vector<std::string> names = archiveList();
        ASSERT_FALSE(names.empty());
        // Shared with the threads: one that still waits after a failure is left
        // running, and must not count into a variable that is gone.
        const auto finished = std::make_shared<std::atomic<int>>(0);
        std::vector<std::thread> takers;
        for (const std::string& name : names) {
            takers.emplace_back([finished, name] {
                std::vector<uint8_t> bytes;
                std::string error;
                archiveTake(name, bytes, error);
                finished->fetch_add(1);
            });
        }
        archiveClose();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (finished->load() < static_cast<int>(takers.size()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (finished->load() < static_cast<int>(takers.size())) {
            for (std::thread& t : takers) t.detach();
            FAIL() << "round " << round << ": " << takers.size() - finished->load() << " of " << takers.size()
                   << " threads still wait for an entry of a closed archive";
        }
        for (std::thread& t : takers) t.join();
    }
}

#ifndef _WIN32  // named pipes in a folder: POSIX only
// An early shut-down (start-up failed or was stopped while the archive is
// still being read) stops the reader before it waits for the decoders, so a
// decoder waiting for an entry the reader has not reached goes at once. A
// folder of named pipes holds the reader where the test wants it: at the
// first file until the shut-down has begun, and at the song for ever, should
// the reader ever get there.
TEST(Loader, AnEarlyShutDownDoesNotWaitForTheArchive) {
    // Opening a pipe's writing end lets a reader that waits on it go on.
    auto letGo = [](const std::string& pipe) {
        std::thread([pipe] {
            const int fd = ::open(pipe.c_str(), O_WRONLY);
            if (fd >= 0) ::close(fd);
        }).detach();
    };
    auto stopAsked = [] {
        ArchiveReader& r = engine().loading.reader;
        std::lock_guard<std::mutex> lock(r.mutex);
        return r.stop;
    };
    // On a busy machine the reader may not have reached the first file when
    // the stop comes; it then ends without opening it, the shut-down is over
    // before the test looks, and the run shows nothing: it is run again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const std::string folder =
            std::string(LUMIVARRE_BINARY_DIR) + "/tests/" + std::to_string(getpid()) + "_pipes";
        ::mkdir(folder.c_str(), 0755);
        const std::string gate = folder + "/0_gate", song = folder + "/song1.xm";
        ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(song.c_str(), 0600), 0);

        ASSERT_EQ(archiveTryBegin(folder.c_str()), "");
        musicBeginDecode();  // waits for song1.xm, the reader's second file
        auto shutDown = std::async(std::launch::async, [] { orbShutDown(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stopAsked() && std::chrono::steady_clock::now() < deadline &&
               shutDown.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        }
        const bool askedFirst = stopAsked();
        // Over with the reader never held at the gate (a held reader is joined last).
        const bool readerNeverHeld = !askedFirst && shutDown.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        letGo(gate);
        const bool finished = shutDown.wait_until(deadline) == std::future_status::ready;
        if (!finished) letGo(song);  // so that the test can end
        shutDown.wait();
        ::unlink(gate.c_str());
        ::unlink(song.c_str());
        ::rmdir(folder.c_str());
        if (readerNeverHeld && attempt < 3) continue;
        EXPECT_TRUE(askedFirst) << "the shut-down waited for the decoders before it stopped the reader";
        EXPECT_TRUE(finished) << "the shut-down waited for the reader to reach the song";
        break;
    }
}
#endif
