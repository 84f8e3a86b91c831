// An input error of the book builder: the kind decides nothing but is kept so a latched
// error can be handed out again unchanged; the message is what the user sees.
#pragma once

#include <string>

#include "base/status.h"

namespace tavrik {

enum class IoErrorKind : unsigned char {
  kOs,             // a failed system call; the message is the system's text
  kUnexpectedEof,  // the input ended inside a structure
  kInvalidData,    // bytes that cannot be what they claim to be
  kOther,
};

struct IoError {
  IoErrorKind kind = IoErrorKind::kOther;
  std::string message;
};

// The system's text for errno value `err`.
IoError os_error(int err);

// The input error as a failed status (input_error), its message unchanged.
inline Status input_status(const IoError& e) { return Status::input_error(e.message); }

}  // namespace tavrik
