#pragma once

// C++
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// POSIX
#include <sys/mman.h>
#include <unistd.h>

// Qt
#include <QByteArray>
#include <QChar>
#include <QString>

// Helpers shared by the fuzz targets: turning the fuzzer's bytes into the inputs of our routines.

inline QByteArray FuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The bytes as UTF-16 code units, so that lone surrogates and NULs reach the routines too.
inline QString FuzzUtf16(const uint8_t* data, size_t size)
{
    return QString(reinterpret_cast<const QChar*>(data), qsizetype(size / sizeof(QChar)));
}

// The first byte picks the separator rules (POSIX or Windows), the rest is the text.
inline QChar FuzzSeparator(const uint8_t*& data, size_t& size)
{
    if (size == 0)
        return QLatin1Char('/');
    const QChar separator = (data[0] & 1) ? QLatin1Char('\\') : QLatin1Char('/');
    ++data;
    --size;
    return separator;
}

// A broken property is a crash to the fuzzer, in every build type.
inline void FuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}

// The bytes as a file in memory, open for reading and writing from its start; -1 when it cannot be made.
inline int FuzzFile(const uint8_t* data, size_t size)
{
    const int descriptor = ::memfd_create("fuzzed", MFD_CLOEXEC);
    if (descriptor >= 0 && ::write(descriptor, data, size) != ssize_t(size)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}
