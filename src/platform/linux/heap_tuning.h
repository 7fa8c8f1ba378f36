#pragma once
// Loading a large bookmark file touches a few hundred megabytes of fresh heap;
// with 4 KiB pages that is tens of thousands of page faults, the larger part of
// the start-up time on 100,000 bookmarks. glibc backs its heap with transparent
// huge pages when its tunable says so, and reads tunables only when a process
// starts: the program therefore starts itself once more with the tunable set.

namespace tessellink {

// Call first thing in main. Either replaces the process with a copy of itself
// that has the tunable (and never returns), or returns: in that copy (after
// putting the environment back as it was, so that programs it starts do not
// inherit the tunable), or when the start did not work (the program then runs
// as it is).
// `program` is this program's executable (tests name another one).
void StartWithHugePageHeap(char** argv, const char* program = "/proc/self/exe");

}  // namespace tessellink
