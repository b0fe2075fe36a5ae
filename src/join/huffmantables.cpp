#include "huffmantables.h"

// C++
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessaline {

namespace {
// The largest sizes 8-bit samples give: 11 bits for a DC difference, 10 for an AC coefficient.
constexpr int kMostDcBits = 11;
constexpr int kMostAcBits = 10;
// The symbol for sixteen zeros in a row, and the one that ends a block's coefficients early.
constexpr int kSixteenZeros = 0xF0;
constexpr int kEndOfBlock = 0x00;

struct ZigzagOrder
{
    // For each place in zigzag order, the coefficient's place in the block (row by row), and back.
    std::array<int, DCTSIZE2> natural{};
    std::array<int, DCTSIZE2> zigzag{};
};

// The scan runs along the block's anti-diagonals, up and right on even ones, down and left on odd.
constexpr ZigzagOrder MakeZigzagOrder()
{
    ZigzagOrder order;
    int next = 0;
    for (int diagonal = 0; diagonal < 2 * DCTSIZE - 1; ++diagonal) {
        for (int step = 0; step <= diagonal; ++step) {
            const int row = diagonal % 2 == 0 ? diagonal - step : step;
            const int column = diagonal - row;
            if (row < DCTSIZE && column < DCTSIZE) {
                order.natural[size_t(next)] = row * DCTSIZE + column;
                order.zigzag[size_t(row * DCTSIZE + column)] = next++;
            }
        }
    }
    return order;
}
constexpr ZigzagOrder kZigzag = MakeZigzagOrder();

int SizeOf(int value)
{
    return std::bit_width(unsigned(std::abs(value)));
}

}

std::uint64_t NonzeroCoefficients(const JCOEF* block)
{
#ifdef __SSE2__
    std::uint64_t zeros = 0;
    const __m128i zero = _mm_setzero_si128();
    for (int part = 0; part < 4; ++part) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + part * 16));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + part * 16 + 8));
        const __m128i bytes = _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
        zeros |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(bytes))) << (part * 16);
    }
    return ~zeros;
#else
    std::uint64_t nonzero = 0;
    for (int k = 0; k < DCTSIZE2; ++k)
        nonzero |= std::uint64_t(block[k] != 0) << k;
    return nonzero;
#endif
}

bool CountDcSymbol(int difference, SymbolCounts& dc)
{
    const int size = SizeOf(difference);
    if (size > kMostDcBits)
        return false;
    ++dc[size_t(size)];
    return true;
}

bool CountAcSymbols(const JCOEF* block, std::uint64_t nonzero, SymbolCounts& ac)
{
    // The nonzero AC coefficients in zigzag order: most blocks hold few.
    std::uint64_t natural = nonzero & ~std::uint64_t(1);
    std::uint64_t zigzag = 0;
    for (; natural != 0; natural &= natural - 1)
        zigzag |= std::uint64_t(1) << kZigzag.zigzag[size_t(std::countr_zero(natural))];
    int last = 0;
    for (; zigzag != 0; zigzag &= zigzag - 1) {
        const int place = std::countr_zero(zigzag);
        int zeros = place - last - 1;
        for (; zeros > 15; zeros -= 16)
            ++ac[kSixteenZeros];
        const int size = SizeOf(block[kZigzag.natural[size_t(place)]]);
        if (size > kMostAcBits)
            return false;
        ++ac[size_t(zeros * 16 + size)];
        last = place;
    }
    if (last < DCTSIZE2 - 1)
        ++ac[kEndOfBlock];
    return true;
}

void MakeOptimalTable(const SymbolCounts& counts, JHUFF_TBL& table)
{
    // Huffman's procedure over the symbols counted and one more, counted once and the last among
    // equals, which so takes a longest code: the all-ones code it would get is left unused.
    constexpr int kSymbols = 257;
    std::array<long, kSymbols> frequency{};
    std::copy(counts.begin(), counts.end(), frequency.begin());
    frequency[256] = 1;
    std::array<int, kSymbols> codeSize{};
    // The symbols that share a subtree, chained.
    std::array<int, kSymbols> nextInTree;
    nextInTree.fill(-1);
    for (;;) {
        int least = -1;
        int second = -1;
        for (int symbol = 0; symbol < kSymbols; ++symbol) {
            if (frequency[size_t(symbol)] == 0)
                continue;
            if (least < 0 || frequency[size_t(symbol)] <= frequency[size_t(least)]) {
                second = least;
                least = symbol;
            } else if (second < 0 || frequency[size_t(symbol)] <= frequency[size_t(second)]) {
                second = symbol;
            }
        }
        if (second < 0)
            break;
        frequency[size_t(least)] += frequency[size_t(second)];
        frequency[size_t(second)] = 0;
        int symbol = least;
        for (;; symbol = nextInTree[size_t(symbol)]) {
            ++codeSize[size_t(symbol)];
            if (nextInTree[size_t(symbol)] < 0)
                break;
        }
        nextInTree[size_t(symbol)] = second;
        for (symbol = second; symbol >= 0; symbol = nextInTree[size_t(symbol)])
            ++codeSize[size_t(symbol)];
    }
    // How many codes each length has; a tree of 257 leaves is at most 256 deep.
    std::array<int, kSymbols + 1> codesOfLength{};
    for (const int size : codeSize)
        ++codesOfLength[size_t(size)];
    codesOfLength[0] = 0;
    // Codes past 16 bits move up: two leaves at the deepest length become one a length shorter,
    // and a shorter leaf becomes a node with two (JPEG's own adjustment).
    for (int length = kSymbols; length > 16; --length) {
        while (codesOfLength[size_t(length)] > 0) {
            int shorter = length - 2;
            while (codesOfLength[size_t(shorter)] == 0)
                --shorter;
            codesOfLength[size_t(length)] -= 2;
            codesOfLength[size_t(length - 1)] += 1;
            codesOfLength[size_t(shorter + 1)] += 2;
            codesOfLength[size_t(shorter)] -= 1;
        }
    }
    int longest = 16;
    while (codesOfLength[size_t(longest)] == 0)
        --longest;
    --codesOfLength[size_t(longest)];
    std::fill(std::begin(table.bits), std::end(table.bits), UINT8(0));
    for (int length = 1; length <= 16; ++length)
        table.bits[length] = UINT8(codesOfLength[size_t(length)]);
    // The symbols by the length Huffman's procedure gave them, which the adjusted lengths follow.
    int next = 0;
    for (int length = 1; length <= kSymbols; ++length) {
        for (int symbol = 0; symbol < 256; ++symbol) {
            if (codeSize[size_t(symbol)] == length)
                table.huffval[next++] = UINT8(symbol);
        }
    }
    table.sent_table = FALSE;
}

} // namespace tessaline
