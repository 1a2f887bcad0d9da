/*
 * Answers the page's restart and exit commands by passing them on to the application.
 */
#include "process.hpp"

namespace tavrel::shell {

Plugin process_plugin() {
    Plugin plugin;
    plugin.name = "process";
    plugin.invoke = [](Invocation& call) {
        if (call.command == "restart") {
            // The answer is posted to the main thread before the restart is, as is done for exit
            // below.
            call.resolver.resolve(nullptr);
            call.app.restart();
            return true;
        }
        if (call.command == "exit") {
            // Reaching here needs a grant entry, which the program does not give.
            int code = 0;
            // A missing or non-integer code leaves 0.
            if (auto it = call.args.find("code"); it != call.args.end() && it->is_number_integer())
                code = it->get<int>();
            call.resolver.resolve(nullptr);
            call.app.exit(code);
            return true;
        }
        return false;
    };
    return plugin;
}

} // namespace tavrel::shell
