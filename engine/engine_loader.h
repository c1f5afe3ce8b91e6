// The threads that load while start-up goes on, and what they hand over: the
// archive's reader (engine_archive.cpp), the song's decoder (engine_music.cpp)
// and the picture decoders (engine_textures.cpp). One object owns all three,
// so that they stop in the one order that never waits on the archive: the
// reader first, which lets every thread waiting for an entry go, then the
// decoders, then the reader's own thread. Internal to engine/.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_integrity.h"
#include "gl/draw.h"

struct SDL_Surface;
struct SDL_Thread;
namespace openmpt {
class module;
}

namespace orbisane_detail {

// >>archive reader: each entry inflated once, checked, and kept for whoever
// takes it. The main thread alone fills and empties `entries`, under the
// mutex, and only while no reader runs and no taker waits.

// What the reader has made of one entry.
struct KeptEntry {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string error;  // a folder's file that could not be read: the whole message
    size_t at = 0;      // a ZIP file's: the entry's place in the directory
    bool ready = false;
    bool taken = false;
};

struct ArchiveReader {
    std::thread thread;
    bool open = false;               // an archive is open: `path`, `directory` and the names hold
    std::filesystem::path path;      // the ZIP file or the folder, resolved
    int fd = -1;                     // the ZIP file while its reader reads it
    bool folder = false;
    ZipDirectory directory;          // the ZIP file's, read when it opened
    std::vector<KeptEntry> entries;  // each file of the ZIP file in its order, or of the folder
    std::mutex mutex;                // guards the entries' contents and what follows
    std::condition_variable changed;
    bool running = false;  // started and not yet met again (archiveFinishReading)
    bool done = false;     // the reader has stopped, all entries read or not
    bool stop = false;     // asked to stop at the next entry
    std::string damage;    // the first entry that does not match the directory
    int waiting = 0;       // threads waiting for the reader (archiveTake, a folder's listing)
};

// >>song decoder: song 1 decoded as soon as the reader has checked its entry,
// while the GL driver loads and the window and the context come up.
struct PendingSong {
    PendingSong();
    ~PendingSong();  // where the module's type is known
    std::thread decoder;
    std::shared_ptr<std::vector<uint8_t>> bytes;
    std::unique_ptr<openmpt::module> module;
    std::string error;      // what libopenmpt said when it refused the file
    std::string readError;  // the archive's whole message when the entry could not be read
};

// >>picture decoders: a worker on each core but the main thread's, each
// picture as soon as the reader has checked its entry.

// A decoded picture: SDL_image's own surface when GL takes its layout as it
// is (most pictures), else its 0xAARRGGBB words; or why it did not decode.
struct DecodedPicture {
    std::shared_ptr<SDL_Surface> surface;
    // The layout of `surface` when it is uploaded as it is; bgraWords when
    // `pixels` hold the picture instead.
    GxPixels layout = GxPixels::bgraWords;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    std::string error;      // "does not decode: ..." and the like; empty when fine
    std::string readError;  // the archive's whole message when the entry could not be read
    bool unread = false;    // the reader kept nothing of it: decoded when it is uploaded
};

struct PendingPictures {
    std::vector<std::string> names;
    std::vector<DecodedPicture> decoded;
    std::vector<char> claimed;  // a thread has begun decoding it
    std::vector<char> ready;
    std::mutex mutex;           // guards decoded, claimed and ready
    std::condition_variable done;
    std::atomic<bool> stop{false};
    // SDL's own threads: SDL_image reports a picture it cannot decode through
    // SDL's per-thread error text, which SDL frees only with threads it made.
    std::vector<SDL_Thread*> workers;
};

struct Loader {
    ArchiveReader reader;
    PendingSong song;
    PendingPictures pictures;
};

// Stops every loading thread and forgets what they kept; the archive stays
// mounted. The reader is told first and stops at its next entry, so a
// decoder waiting for an entry the reader has not reached goes at once.
void loaderStop();

// The halves loaderStop puts in order (each unit's own).
void archiveAskReaderToStop();  // engine_archive.cpp: at the next entry, without waiting
void musicStopDecoding();       // engine_music.cpp: joins the song's decoder
void texturesStopDecoding();    // engine_textures.cpp: joins the picture decoders
void archiveStopReader();       // engine_archive.cpp: joins the reader, forgets what it kept

}  // namespace orbisane_detail
