// The user break inside the network's long loops (matrix loading and building, the walk over
// every node after a node is deleted). They poll the desk's break after each node or row, as
// every long operation of the desk does, and stop when it has become status 900.
#pragma once

#include <functional>

// Polls the break (app_poll_break); true when the status word is 900, or when the caller's own
// cancel test, if any, says stop. A break found here stays in the status word for the caller.
bool net_user_break(const std::function<bool()>& cancelled = {});
