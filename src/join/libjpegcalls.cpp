/*
 * Connects libjpeg objects to a JpegTrap and to open file descriptors. TrapErrors swaps in
 * handlers so that a fatal error formats its message into the trap and longjmps to the caller's
 * setjmp, and so that warnings are counted. WatchObject adds a progress hook that jumps back the
 * same way on a stop request or once a reader passes maxScans, and it caps libjpeg's memory. The
 * source and destination managers find their own structs by casting libjpeg's manager pointer,
 * which works because the manager is each struct's first member.
 */
#include "libjpegcalls.h"

// C++
#include <cerrno>
#include <cstdio>

// POSIX
#include <unistd.h>

// libjpeg
#include <jerror.h>

// Local
#include "common/stoptoken.h"

namespace tessaline {

namespace {
// Every handler reaches its trap through this, so errors must stay at the front of JpegTrap.
JpegTrap& TrapOf(j_common_ptr object)
{
    // The error manager is the trap's first member.
    return *reinterpret_cast<JpegTrap*>(object->err);
}

[[noreturn]] void JumpBack(j_common_ptr object)
{
    JpegTrap& trap = TrapOf(object);
    (*object->err->format_message)(object, trap.message);
    std::longjmp(trap.jump, 1);
}

void CountWarning(j_common_ptr object, int level)
{
    // Level -1 is a warning; the others are trace messages.
    if (level < 0)
        ++TrapOf(object).warnings;
}

bool PastScanBound(j_common_ptr object, const JpegTrap& trap)
{
    // Only a decompressor has a scan number, hence the guard before the cast; with maxScans 100,
    // scan 101 trips it.
    return object->is_decompressor
        && reinterpret_cast<j_decompress_ptr>(object)->input_scan_number > trap.maxScans;
}

void CheckStop(j_common_ptr object)
{
    JpegTrap& trap = TrapOf(object);
    // The stop is checked first, so a stopped job reports as stopped even when the scan bound is
    // also passed.
    if (trap.stop && trap.stop->requested()) {
        trap.stopped = true;
        std::longjmp(trap.jump, 1);
    }
    if (PastScanBound(object, trap)) {
        trap.tooManyScans = true;
        std::snprintf(trap.message, sizeof trap.message, "More than %d scans", trap.maxScans);
        std::longjmp(trap.jump, 1);
    }
}

// An end-of-image marker, handed over when the file runs out so that the decoder finishes instead
// of asking for more bytes.
constexpr JOCTET kFakeEnd[] = {0xFF, JPEG_EOI};

void NoOp(j_decompress_ptr) {}

boolean FillFromDescriptor(j_decompress_ptr reader)
{
    auto& source = *reinterpret_cast<DescriptorSource*>(reader->src);
    ssize_t got = -1;
    do {
        got = ::pread(source.descriptor, source.buffer, sizeof source.buffer, source.offset);
    } while (got < 0 && errno == EINTR);
    // Both end of file (0) and a read error other than EINTR count as an early end.
    if (got <= 0) {
        WARNMS(reader, JWRN_JPEG_EOF);
        source.manager.next_input_byte = kFakeEnd;
        source.manager.bytes_in_buffer = sizeof kFakeEnd;
        return TRUE;
    }
    // pread leaves the descriptor's own offset alone, so the source tracks its position here.
    source.offset += got;
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = size_t(got);
    return TRUE;
}

void SkipInDescriptor(j_decompress_ptr reader, long count)
{
    auto& source = *reinterpret_cast<DescriptorSource*>(reader->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source.manager.bytes_in_buffer) {
        source.manager.next_input_byte += count;
        source.manager.bytes_in_buffer -= size_t(count);
        return;
    }
    // A skip past the buffer only moves the offset, and the emptied buffer makes the next fill
    // read from there: with 100 bytes left, a skip of 300 moves offset by 200.
    source.offset += count - long(source.manager.bytes_in_buffer);
    source.manager.bytes_in_buffer = 0;
}

void StartDestination(j_compress_ptr writer)
{
    auto& destination = *reinterpret_cast<DescriptorDestination*>(writer->dest);
    destination.manager.next_output_byte = destination.buffer;
    destination.manager.free_in_buffer = sizeof destination.buffer;
}

void WriteAll(j_compress_ptr writer, const JOCTET* bytes, size_t count)
{
    auto& destination = *reinterpret_cast<DescriptorDestination*>(writer->dest);
    while (count > 0) {
        // Partial writes loop. ERREXIT jumps back through the trap and does not return.
        const ssize_t written = ::write(destination.descriptor, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ERREXIT(writer, JERR_FILE_WRITE);
        bytes += written;
        count -= size_t(written);
    }
}

boolean EmptyDestination(j_compress_ptr writer)
{
    auto& destination = *reinterpret_cast<DescriptorDestination*>(writer->dest);
    // libjpeg calls this only with the whole buffer full.
    WriteAll(writer, destination.buffer, sizeof destination.buffer);
    StartDestination(writer);
    return TRUE;
}

void FinishDestination(j_compress_ptr writer)
{
    auto& destination = *reinterpret_cast<DescriptorDestination*>(writer->dest);
    // Only the filled part is written: the buffer size minus what is still free.
    WriteAll(writer, destination.buffer, sizeof destination.buffer - destination.manager.free_in_buffer);
}
}

jpeg_error_mgr* TrapErrors(JpegTrap& trap)
{
    // Defaults are filled first, then two handlers are replaced.
    jpeg_std_error(&trap.errors);
    trap.errors.error_exit = JumpBack;
    trap.errors.emit_message = CountWarning;
    return &trap.errors;
}

void WatchObject(j_common_ptr object, JpegTrap& trap, long maxMemory)
{
    trap.progress.progress_monitor = CheckStop;
    object->progress = &trap.progress;
    object->mem->max_memory_to_use = maxMemory;
}

void ReadFromDescriptor(j_decompress_ptr reader, DescriptorSource& source, int descriptor)
{
    source.descriptor = descriptor;
    source.offset = 0;
    source.manager.init_source = NoOp;
    source.manager.fill_input_buffer = FillFromDescriptor;
    source.manager.skip_input_data = SkipInDescriptor;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = NoOp;
    // An empty buffer makes libjpeg's first request call FillFromDescriptor.
    source.manager.bytes_in_buffer = 0;
    source.manager.next_input_byte = nullptr;
    reader->src = &source.manager;
}

void WriteToDescriptor(j_compress_ptr writer, DescriptorDestination& destination, int descriptor)
{
    destination.descriptor = descriptor;
    destination.manager.init_destination = StartDestination;
    destination.manager.empty_output_buffer = EmptyDestination;
    destination.manager.term_destination = FinishDestination;
    writer->dest = &destination.manager;
}

} // namespace tessaline
