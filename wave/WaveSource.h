#pragma once
// Where the bytes of an audio file come from, for WaveReader and its
// decoders: a regular file, read in place at any offset, or bytes in memory.
//
// A stream (a FIFO, a character device) cannot be read at an offset, and
// libsndfile's readers of FLAC, MP3 and Ogg seek while they open a file
// (back to the start after looking at it, to the end for tags), so a
// stream is read to its end into memory first, counted against the memory
// budget; the same memory source serves bytes a caller holds (the content
// of a Python file object). Opening never blocks: a FIFO that no program
// writes yet is waited for while the run control is polled, so a stop ends
// the wait within milliseconds.
//
// One thread at a time.
#include "platform/MemoryBudget.h"

#include <cstddef>
#include <string>

class TRunControl;

class TWaveSource {
public:
    TWaveSource() = default;
    ~TWaveSource();
    TWaveSource(const TWaveSource&) = delete;
    TWaveSource& operator=(const TWaveSource&) = delete;

    // Opens `fileName`: a regular file in place, anything else read to its
    // end, polling `control` (a stop throws RunStopped; std::bad_alloc when
    // the stream does not fit into the budget). Returns 0, or the errno of
    // what failed (EISDIR for a folder).
    int Open(const std::string& fileName, TRunControl* control);
    // `size` bytes at `data`, which the caller keeps alive and unchanged
    // while the source is used.
    void Borrow(const unsigned char* data, std::size_t size);
    // The regular file open on `descriptor` from byte `start` on, read
    // through a copy of the descriptor. Returns 0, or the errno of what
    // failed (ESPIPE for a file that is not a regular one).
    int OpenDescriptor(int descriptor, long long start);

    long long Size() const { return m_lSize; }
    // Reads up to `size` bytes at `offset`; returns how many (fewer at the
    // end of the file), or -1 with errno set.
    long long ReadAt(long long offset, unsigned char* out, std::size_t size) const;

private:
    int ReadStream(int fd, TRunControl* control);

    int m_iFd = -1;
    long long m_lSize = 0;
    long long m_lStart = 0;
    const unsigned char* m_pBytes = nullptr;
    BudgetVector<unsigned char> m_Stream;
};
