#pragma once

// C++
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Qt
#include <QRect>

// Local
#include "huffmantables.h"

// Where the lossless join keeps blocks: libjpeg's block arrays served from rows of its own, and
// each piece's rows packed by their nonzero coefficients.
namespace tessaline {

// Arrays of blocks handed to a libjpeg object in place of its memory manager's virtual arrays: the
// object asks for one a component, in order, and each access to rows goes to access, which hands
// out the rows or null for rows it cannot give.
struct ServedArrays
{
    struct Array
    {
        JDIMENSION across = 0;
        JDIMENSION rows = 0;
    };
    jpeg_memory_mgr libjpegMethods{};
    size_t handedOut = 0;
    std::vector<Array> arrays;
    std::function<JBLOCKARRAY(size_t component, JDIMENSION first, JDIMENSION count)> access;

    void serve(j_common_ptr object);
};

// A few rows of blocks, each row filled out to whole sampling units: what is handed to libjpeg
// while it reads or writes one row of sampling units.
class BlockRows
{
public:
    BlockRows(JDIMENSION across, JDIMENSION rows)
        : m_size(size_t(across) * rows)
        , m_blocks(new JBLOCK[m_size]())
    {
        for (JDIMENSION row = 0; row < rows; ++row)
            m_rows.push_back(m_blocks.get() + size_t(row) * across);
    }
    JBLOCKARRAY rows() { return m_rows.data(); }
    JDIMENSION count() const { return JDIMENSION(m_rows.size()); }
    void clear() { std::memset(static_cast<void*>(m_blocks.get()), 0, m_size * sizeof(JBLOCK)); }

private:
    size_t m_size = 0;
    std::unique_ptr<JBLOCK[]> m_blocks;
    std::vector<JBLOCKROW> m_rows;
};

// The most bytes one block's AC coefficients take packed: a bit for each place, then every value.
constexpr size_t kMostPackedBlockBytes = sizeof(std::uint64_t) + (DCTSIZE2 - 1) * sizeof(JCOEF);

// One component's blocks of one piece, as they lie in the joined picture, row after row from the
// top of its place: each block's AC coefficients packed (a bit for each nonzero one, then their
// values), as most of a photo's are zero. Its DCs go to the joined picture's plane of them.
class PackedRows
{
public:
    // Takes the memory for the most the blocks can take; the pages are used as rows are added.
    explicit PackedRows(QRect blocks)
        : m_blocks(blocks)
        , m_bytes(new std::uint8_t[size_t(blocks.width()) * size_t(blocks.height()) * kMostPackedBlockBytes])
    {
        m_rowStarts.reserve(size_t(blocks.height()));
    }

    const QRect& blocks() const { return m_blocks; }
    qint64 rowsAdded() const { return qint64(m_rowStarts.size()); }

    // Adds the next row, whose DCs go to dcs; false for a coefficient no table codes.
    bool add(const JBLOCK* row, JCOEF* dcs, SymbolCounts& ac)
    {
        m_rowStarts.push_back(m_used);
        bool coded = true;
        for (int x = 0; x < m_blocks.width(); ++x) {
            const JCOEF* block = row[x];
            const std::uint64_t nonzero = NonzeroCoefficients(block) & ~std::uint64_t(1);
            std::memcpy(m_bytes.get() + m_used, &nonzero, sizeof nonzero);
            m_used += sizeof nonzero;
            for (std::uint64_t left = nonzero; left != 0; left &= left - 1) {
                std::memcpy(m_bytes.get() + m_used, block + std::countr_zero(left), sizeof(JCOEF));
                m_used += sizeof(JCOEF);
            }
            dcs[x] = block[0];
            coded = CountAcSymbols(block, nonzero, ac) && coded;
        }
        return coded;
    }

    // The row's AC coefficients into blocks that are zero.
    void unpack(int row, JBLOCKROW to) const
    {
        const std::uint8_t* next = m_bytes.get() + m_rowStarts[size_t(row)];
        for (int x = 0; x < m_blocks.width(); ++x) {
            std::uint64_t nonzero = 0;
            std::memcpy(&nonzero, next, sizeof nonzero);
            next += sizeof nonzero;
            for (; nonzero != 0; nonzero &= nonzero - 1) {
                std::memcpy(to[x] + std::countr_zero(nonzero), next, sizeof(JCOEF));
                next += sizeof(JCOEF);
            }
        }
    }

private:
    QRect m_blocks;
    std::unique_ptr<std::uint8_t[]> m_bytes;
    size_t m_used = 0;
    std::vector<size_t> m_rowStarts;
};

} // namespace tessaline
