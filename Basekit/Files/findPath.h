// findPath: the case-insensitive resolution of a path that is not found as
// written. Each component is replaced in place by the first entry of its
// folder whose name matches when letter case is ignored, so data paths
// written with another case than the one on disk still resolve.
// Depends on: POSIX stat, opendir. Does not: allocate, alert, or change the
// path's length; a component nothing matches stays as written.
// Threads: any thread; it writes only into the caller's buffer.
#pragma once

// path: a NUL-terminated path in a writable buffer, corrected in place.
void findPath(char* path);
