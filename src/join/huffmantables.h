#pragma once

// C++
#include <array>

// Local
#include "libjpegcalls.h"

namespace tessaline {

// How often a baseline scan codes each symbol of one Huffman table. A DC symbol is the size of a
// block's difference from the previous block's DC; an AC symbol a run of zeros and the size of
// the coefficient after it.
using SymbolCounts = std::array<long, 256>;

// Adds the symbols one block of a baseline scan codes, after a block whose DC was previousDc.
// False for a coefficient larger than 8-bit samples give, which no table codes.
bool CountBlockSymbols(const JCOEF* block, int previousDc, SymbolCounts& dc, SymbolCounts& ac);

// The table that codes the counted symbols in the fewest bits under JPEG's rules: no code longer
// than 16 bits and none of all ones.
void MakeOptimalTable(const SymbolCounts& counts, JHUFF_TBL& table);

} // namespace tessaline
