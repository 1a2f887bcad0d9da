// Glue between the page commands of "plugin:secrets|…" and SecretStore.
#include "plugin_args.hpp"
#include "secret_store.hpp"
#include "services.hpp"

#include "src/shell/context.hpp"

#include <memory>

namespace tavrel::services {

namespace {

// The store stays null until the plug-in's setup has run, and invoke rejects commands until then.
struct SecretsService {
    std::unique_ptr<SecretStore> store;
};

// Builds the callback that turns a store outcome into the page's answer. std::function needs a
// copyable target, so the resolver sits behind a shared_ptr and copies of the callback share it.
SecretCallback answer(shell::InvokeResolver resolver, bool with_value) {
    auto shared = std::make_shared<shell::InvokeResolver>(std::move(resolver));
    return [shared, with_value](SecretResult outcome) {
        if (!outcome)
            return shared->reject(outcome.error());
        // A secret that is not stored resolves to null rather than rejecting, so the page can tell
        // "none" from a failure.
        if (with_value && *outcome)
            shared->resolve(**outcome);
        else
            shared->resolve(nullptr);
    };
}

bool invoke(SecretsService& service, shell::Invocation& call) {
    const std::string& command = call.command;
    // False tells the caller that the command is not handled here; true means it was, even when
    // the answer is a rejection.
    if (command != "get" && command != "set" && command != "delete")
        return false;
    if (!service.store) {
        call.resolver.reject("protected storage is not set up");
        return true;
    }
    auto name = text_arg(call.args, "name");
    if (!name || !SecretStore::valid_name(*name)) {
        call.resolver.reject("a secret needs a name of letters, digits, '.', '-' or '_'");
        return true;
    }
    if (command == "get") {
        service.store->get(*name, answer(std::move(call.resolver), true));
    } else if (command == "delete") {
        service.store->remove(*name, answer(std::move(call.resolver), false));
    } else {
        // The value is checked while call.resolver is still whole, since moving it into answer()
        // would leave nothing to reject with.
        auto value = text_arg(call.args, "value");
        if (!value || value->empty()) {
            call.resolver.reject("a secret to store needs a non-empty text value");
            return true;
        }
        service.store->set(*name, *value, answer(std::move(call.resolver), false));
    }
    return true;
}

} // namespace

shell::Plugin secrets_plugin() {
    // Both lambdas hold the same service, so the store made in setup is the one invoke finds.
    auto service = std::make_shared<SecretsService>();
    shell::Plugin plugin;
    plugin.name = "secrets";
    plugin.setup = [service](shell::App& app) {
        service->store = std::make_unique<SecretStore>(app.context().config.identifier);
    };
    plugin.invoke = [service](shell::Invocation& call) { return invoke(*service, call); };
    return plugin;
}

} // namespace tavrel::services
