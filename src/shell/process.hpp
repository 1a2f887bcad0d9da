// The process service for the page: "plugin:process|restart" and "|exit".
#pragma once

#include "app.hpp"

namespace tavrel::shell {

Plugin process_plugin();

} // namespace tavrel::shell
