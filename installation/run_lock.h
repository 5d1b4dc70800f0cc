// The run lock of a JF18 installation, as both programs take it: the lock
// file's name, and what they tell the player when the lock was not theirs
// (the lock says what happened, this names the programs).
#pragma once

#include <string>

#include "platform/run_lock.h"

namespace installation {

// In JF18's folder, locked while a run of either program lasts.
constexpr const char* kRunLockName = "Zorvane.lock";

// The message a program shows when RunLock::Acquire did not give it the lock
// on `installDirectory`.
std::string RunLockMessage(platform::RunLock::Result result, const char* installDirectory);

}  // namespace installation
