#pragma once

// C++
#include <array>
#include <cstdint>

// Local
#include "libjpegcalls.h"

namespace tessaline {

// How often a baseline scan codes each symbol of one Huffman table. A DC symbol is the size of a
// block's difference from the previous block's DC; an AC symbol a run of zeros and the size of
// the coefficient after it.
using SymbolCounts = std::array<long, 256>;

// A bit for each nonzero coefficient of the block, in the block's own order (row by row).
std::uint64_t NonzeroCoefficients(const JCOEF* block);

// Adds the DC symbol a baseline scan codes for a block whose DC differs by difference from the
// block before. False for a difference larger than 8-bit samples give, which no table codes.
bool CountDcSymbol(int difference, SymbolCounts& dc);

// Adds the AC symbols a baseline scan codes for the block, whose nonzero coefficients are given.
// False for a coefficient larger than 8-bit samples give.
bool CountAcSymbols(const JCOEF* block, std::uint64_t nonzero, SymbolCounts& ac);

// The table that codes the counted symbols in the fewest bits under JPEG's rules: no code longer
// than 16 bits and none of all ones.
void MakeOptimalTable(const SymbolCounts& counts, JHUFF_TBL& table);

} // namespace tessaline
