#pragma once
// The silent abort: a handler that has shown its own message (a failed
// validation) throws it to stop the running operation. The cached dataset
// catches it in Post, Delete and ApplyUpdates, which then answer failure
// without a second message.
#include <exception>

class EAbort : public std::exception {
public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort() { throw EAbort(); }
