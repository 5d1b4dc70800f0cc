// Every call of the file seam that changes something on disk passes through
// BeforeChange first, in the order the calls are made. A test points this at
// one of them, by its number, to kill the program there or to have that one
// call fail, the way a database's test file system does; a run with nothing
// asked of it only counts.
//
// Set from the environment when the first change is made:
//   ZRV_CHANGE_FAULT=<n>:<what>  at the n-th change (counted from 1): "kill"
//                                ends the process as SIGKILL would; "EIO",
//                                "ENOSPC", "EACCES" or "EROFS" make that call
//                                fail with that error, without making it
//   ZRV_CHANGE_TRACE=<file>      at exit, one line per change made: its
//                                number and its kind
// The count is the same from run to run where one thread makes the changes:
// the steps' workers are as many as the cores the process may run on, so a
// sweep pins each run to one core.
#pragma once

namespace platform {

enum class Change {
    Create,        // a file opened to be made or written
    Write,         // bytes written
    Copy,          // bytes copied from one file to another by the system
    Rename,        // a name moved, or a file put in another's place
    Link,          // a second name for a file
    Remove,        // a name removed
    MakeFolder,    // a folder made
    RemoveFolder,  // a folder removed
    Flush,         // a file or a folder flushed to disk
    Attributes,    // a file's mode or attributes changed
    Size,          // a file's size set or its space reserved
};

const char* ChangeName(Change change);

// 0 when the call may go ahead; else the error it must fail with (an errno
// value), the call not made. May not return at all (a kill).
int BeforeChange(Change change);

// For tests: `hook` is called by BeforeChange with each change and `context`
// before anything else is asked of it; a value other than 0 fails the call
// with that error, unmade. nullptr takes the hook away.
void SetChangeHookForTests(int (*hook)(Change change, void* context), void* context);

}  // namespace platform
