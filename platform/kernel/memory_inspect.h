// What tests check and steer of global and local memory: the live blocks and
// injected allocation failures.
#pragma once

// Live blocks of GlobalAlloc and LocalAlloc (for leak checks).
int LiveGlobalBlocks();
int LiveLocalBlocks();
// Makes the n-th GlobalAlloc/LocalAlloc/...ReAlloc from now fail (n = 1: the
// next one); 0 turns it off.
void FailAllocationAfter(int n);
