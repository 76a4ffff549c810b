#pragma once
// Which way a train went past the two blocks: from block 1 to block 2 or back. One type from the
// detector that tells it to the row that keeps it; only those that write it make text of it.

namespace blocks {

enum class Direction { Unknown, OneToTwo, TwoToOne };

} // namespace blocks
