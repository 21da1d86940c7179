#pragma once

namespace ampora {

// Ends the process with "Fatal error: <message>" on standard error: a broken contract or a
// packaging error, never bad input.
[[noreturn]] void fatalError(const char* message);

}
