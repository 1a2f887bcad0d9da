#include "config/app_context.hpp"
#include "src/shell/detail/completion.hpp"
#include "src/shell/runtime.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace tavrel;

// Stands in for the main loop: posted work waits until run() on this thread.
struct Loop {
    std::mutex mutex;
    std::vector<std::function<void()>> queue;

    shell::PostToMain poster() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(work));
        };
    }
    void run() {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex);
            now.swap(queue);
        }
        for (auto& work : now)
            work();
    }
};

TEST(Responders, OnlyTheFirstAnswerCountsAndArrivesOnTheLoop) {
    Loop loop;
    std::vector<int> statuses;
    const auto loop_thread = std::this_thread::get_id();
    std::thread::id delivered_on;
    {
        shell::UriResponder responder(std::make_shared<shell::UriResponder::State>(
            loop.poster(), [&](shell::UriResponse response) {
                delivered_on = std::this_thread::get_id();
                statuses.push_back(response.status);
            }));
        std::thread([&] {
            responder.respond({204, {}, {}});
            responder.respond({200, {}, {}});
        }).join();
    }
    EXPECT_TRUE(statuses.empty());
    loop.run();
    EXPECT_EQ(statuses, std::vector<int>{204});
    EXPECT_EQ(delivered_on, loop_thread);
}

TEST(Responders, DroppedUnansweredTheyStillAnswerOnce) {
    Loop loop;
    std::vector<int> statuses;
    std::vector<std::string> errors;
    {
        shell::UriResponder dropped(std::make_shared<shell::UriResponder::State>(
            loop.poster(), [&](shell::UriResponse r) { statuses.push_back(r.status); }));
        shell::UriResponder moved = std::move(dropped);
        shell::InvokeResolver resolver(std::make_shared<shell::InvokeResolver::State>(
            loop.poster(), [&](shell::InvokeOutcome o) { errors.push_back(o.error); }));
    }
    loop.run();
    EXPECT_EQ(statuses, std::vector<int>{500});
    EXPECT_EQ(errors, std::vector<std::string>{"command dropped"});
}

// The routing of page commands, with a platform that only queues work.
struct QueuePlatform final : shell::Platform {
    Loop& loop;
    explicit QueuePlatform(Loop& l) : loop(l) {}
    void run_on_main(std::function<void()> work) override { loop.poster()(std::move(work)); }
    void eval_in_page(const std::string&) override {}
    tavrel::Result<void> start_dragging() override { return {}; }
    void quit(int) override {}
    void restart() override {}
    [[noreturn]] void run(std::function<void()>) override { std::abort(); }
};

TEST(Commands, EachIsAnsweredOnceAndUnknownOnesDoNotExist) {
    Loop loop;
    shell::Registry registry;
    registry.invoke_key = "k";
    shell::Plugin updater;
    updater.name = "updater";
    updater.invoke = [](shell::Invocation& call) {
        if (call.command == "check") {
            auto dropped = std::move(call.resolver); // answered by its drop
            return true;
        }
        if (call.command == "install")
            throw std::runtime_error("install failed");
        return false;
    };
    registry.plugins.push_back(updater);
    registry.handler = [](shell::Invocation& call) {
        if (call.command != "launch_status")
            return false;
        call.resolver.resolve({{"enabled", true}});
        call.resolver.reject("too late");
        return true;
    };
    shell::ShellApp app(config::create_app_context(config::page_assets()), std::move(registry));
    app.attach(std::make_unique<QueuePlatform>(loop));

    struct Case {
        const char* command;
        const char* key;
        const char* reply;
    };
    const Case cases[] = {
        {"plugin:app|version", "k", R"({"ok":true,"value":"0.4.6"})"},
        {"plugin:app|version", "", R"({"error":"invalid invoke key","ok":false})"},
        {"launch_status", "k", R"({"ok":true,"value":{"enabled":true}})"},
        {"no_such_command", "k", R"({"error":"command no_such_command not found","ok":false})"},
        {"plugin:app|bundle_type", "k",
         R"({"error":"plugin:app|bundle_type not allowed: the command is not granted to the window main","ok":false})"},
        {"plugin:updater|check", "k", R"({"error":"command dropped","ok":false})"},
        {"plugin:updater|install", "k", R"({"error":"install failed","ok":false})"},
        // Granted, but no service answers it.
        {"plugin:http|fetch", "k", R"({"error":"command plugin:http|fetch not found","ok":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<std::string> replies;
        shell::Json message = {{"command", c.command}, {"key", c.key}};
        app.handle_message(message.dump(), [&](std::string reply) { replies.push_back(reply); });
        loop.run();
        EXPECT_EQ(replies, std::vector<std::string>{c.reply});
    }
}

} // namespace
