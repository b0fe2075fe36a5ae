#pragma once

// C++
#include <csetjmp>
#include <cstdio>

// libjpeg
#include <jpeglib.h>

namespace tessaline {

class StopToken;

// Encoders write ten scans or so, and tuned ones a few dozen; past this a file is refused.
inline constexpr int kMaxJpegScans = 100;

// libjpeg ends the process on a fatal error unless error_exit never returns: ours jumps back to
// the setjmp of the caller, who keeps the message. Warnings (data that ends early or is corrupt)
// are counted, not printed. A stop token set while libjpeg reads or writes jumps back the same way,
// and so does a reader past its bound of scans: each scan of a progressive picture is another pass
// over all its blocks, and a small file can hold thousands. Code between the setjmp and a jump back
// holds no object with a destructor.
struct JpegTrap
{
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX]{};
    int warnings = 0;
    bool stopped = false;
    bool tooManyScans = false;
    const StopToken* stop = nullptr;
    // The most scans a reader takes.
    int maxScans = kMaxJpegScans;
};

// Sets the trap's handlers on a libjpeg object before jpeg_create_*; the trap outlives the object.
jpeg_error_mgr* TrapErrors(JpegTrap& trap);
// After jpeg_create_*: reads the stop token as libjpeg reports progress, and bounds its memory.
void WatchObject(j_common_ptr object, JpegTrap& trap, long maxMemory);

// Reads the file behind an open descriptor from its start, with pread: the descriptor's offset,
// shared with whoever else holds it, is left alone. A file that ends before its end-of-image marker
// reads as if it ended there, with a warning, as libjpeg's own file reader does.
struct DescriptorSource
{
    jpeg_source_mgr manager{};
    int descriptor = -1;
    long long offset = 0;
    JOCTET buffer[65536];
};
void ReadFromDescriptor(j_decompress_ptr reader, DescriptorSource& source, int descriptor);

// Writes to an open descriptor, checking every write; a failed write is a fatal error.
struct DescriptorDestination
{
    jpeg_destination_mgr manager{};
    int descriptor = -1;
    JOCTET buffer[65536];
};
void WriteToDescriptor(j_compress_ptr writer, DescriptorDestination& destination, int descriptor);

} // namespace tessaline
