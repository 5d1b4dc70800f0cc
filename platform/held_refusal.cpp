/*
 * Turns an errno value into the sentence for a folder that cannot be held; errors without their
 * own wording carry the C library's text.
 */
#include "platform/held_refusal.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string HoldRefusal(const std::string& place, int error) {
    switch (error) {
    case ELOOP:
        return place + " is a link to another place";
    case ENOENT:
        return place + " does not exist";
    case ENOTDIR:
        return place + " is not a folder";
    default:
        return place + " cannot be opened (" + std::strerror(error) + ")";
    }
}

}  // namespace platform
