/* The implementation half of Wuffs' single-file release, for the decoder
 * benchmark's side-by-side run; the benchmark includes the same file for
 * its declarations only. Found through the include path the build sets
 * when ../shared/peers holds the file. */
#define WUFFS_IMPLEMENTATION
#include "wuffs-v0.4.c"
