// Glue between the page commands of "plugin:updater|…" and the self-update
// logic: checks, downloads and installs run on the blocking pool; progress
// goes to the page's channel.
#include "plugin_args.hpp"
#include "self_update.hpp"
#include "services.hpp"

#include "os/process.hpp"
#include "src/shell/context.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace tavrel::services {

namespace {

using Clock = std::chrono::steady_clock;

// State shared by the page commands and the pool's tasks. app and settings are filled in setup and
// only read afterwards, so they are used without the mutex; app is not owned.
struct UpdaterService {
    std::optional<UpdaterOverride> override_settings;
    UpdaterSettings settings;
    shell::App* app = nullptr;

    std::mutex mutex; // guards the maps and the flag, never held across work
    std::uint64_t next_rid = 1;
    // Both maps use the id given out by "check", so a downloaded package is found under the id of
    // its offer.
    std::map<std::uint64_t, UpdateInfo> offered;
    std::map<std::uint64_t, std::string> downloaded; // verified packages
    bool busy = false;                               // a download or install runs
};

// Starts from the defaults and takes only the first endpoint. Missing or wrongly typed settings
// stay empty, and the update functions then report that no key or feed is configured.
UpdaterSettings read_settings(const shell::App& app, const std::optional<UpdaterOverride>& over) {
    const auto& config = app.context().config;
    UpdaterSettings settings;
    settings.current_version = config.version;
    settings.http.user_agent = app.context().package.name + "/" + config.version;
    if (auto updater = config.plugins.find("updater");
        updater != config.plugins.end() && updater->is_object()) {
        if (auto endpoints = updater->find("endpoints");
            endpoints != updater->end() && endpoints->is_array() && !endpoints->empty() &&
            endpoints->front().is_string())
            settings.endpoint = endpoints->front().get<std::string>();
        if (auto key = updater->find("pubkey"); key != updater->end() && key->is_string())
            settings.pubkey = key->get<std::string>();
    }
    // The override replaces both values together, even with empty ones, so a test feed is not
    // paired with the compiled key.
    if (over) {
        settings.endpoint = over->endpoint;
        settings.pubkey = over->pubkey;
    }
    // Taken at start-up: once replaced, the system names the old, deleted file.
    settings.program = os::program_path().value_or(std::filesystem::path());
    return settings;
}

// Progress reaches the page in events of at least 64 KiB or every 100 ms.
class ProgressPoster {
  public:
    ProgressPoster(shell::App& app, std::optional<std::uint64_t> channel)
        : app_(app), channel_(channel) {}
    // Without a channel this does nothing, so the page may leave out "onEvent" and still get the
    // final answer.
    void post(const char* event, shell::Json data) {
        if (channel_)
            app_.post_channel(*channel_, {{"event", event}, {"data", std::move(data)}});
    }
    void add(std::uint64_t bytes) {
        // Chunks of 16 KiB in quick succession are sent four at a time as one event of 65536
        // bytes. The time is looked at only when a chunk arrives, so a stalled download posts
        // nothing.
        pending_ += bytes;
        auto now = Clock::now();
        if (pending_ >= 64 * 1024 || now - last_ >= std::chrono::milliseconds(100))
            flush(now);
    }
    // Sends what has gathered and restarts the interval. The end of a download calls it too, so
    // that the chunk lengths add up to the whole package.
    void flush(Clock::time_point now = Clock::now()) {
        if (pending_ == 0)
            return;
        post("Progress", {{"chunkLength", pending_}});
        pending_ = 0;
        last_ = now;
    }

  private:
    shell::App& app_;
    std::optional<std::uint64_t> channel_;
    std::uint64_t pending_ = 0;
    Clock::time_point last_ = Clock::now();
};

// Copies the offer out under the lock and downloads without it, so checks can go on meanwhile and
// may even drop this offer from the map.
Result<void> run_download(UpdaterService& service, std::uint64_t rid,
                          std::optional<std::uint64_t> channel) {
    UpdateInfo update;
    {
        std::lock_guard lock(service.mutex);
        auto it = service.offered.find(rid);
        if (it == service.offered.end())
            return fail("unknown update (check again)");
        update = it->second;
    }
    ProgressPoster poster(*service.app, channel);
    DownloadEvents events;
    // The handlers hold references to locals of this function, which works because download_update
    // blocks and calls them before it returns.
    events.started = [&](std::optional<std::uint64_t> length) {
        shell::Json data = shell::Json::object();
        if (length)
            data["contentLength"] = *length;
        poster.post("Started", std::move(data));
    };
    events.progress = [&](std::uint64_t bytes) { poster.add(bytes); };
    events.finished = [&] {
        poster.flush();
        poster.post("Finished", shell::Json::object());
    };
    auto package = download_update(service.settings, update, events);
    if (!package)
        return package.failure();
    // Reached only with a verified package, so run_install finds nothing else in the map.
    // Downloading the same id again replaces the earlier bytes.
    std::lock_guard lock(service.mutex);
    service.downloaded[rid] = std::move(package).value();
    return {};
}

// Takes the package out of the map before installing, which frees the memory there. A failed
// install therefore needs a new download before it can be tried again.
Result<void> run_install(UpdaterService& service, std::uint64_t rid) {
    std::string package;
    {
        std::lock_guard lock(service.mutex);
        auto it = service.downloaded.find(rid);
        if (it == service.downloaded.end())
            return fail("the update was not downloaded");
        package = std::move(it->second);
        service.downloaded.erase(it);
    }
    return install_program_file(service.settings.program, package);
}

bool invoke(const std::shared_ptr<UpdaterService>& service, shell::Invocation& call) {
    const std::string command = call.command;
    if (command != "check" && command != "download" && command != "install" &&
        command != "download_and_install")
        return false;
    // From here on answers must go through this shared resolver, as call.resolver has been moved
    // from. The pool task keeps it alive after invoke returns.
    auto resolver = std::make_shared<shell::InvokeResolver>(std::move(call.resolver));
    if (command == "check") {
        call.app.spawn_blocking([service, resolver] {
            auto result = check_for_update(service->settings);
            if (!result)
                return resolver->reject(result.error());
            // Null tells the page that nothing newer is offered.
            if (!*result)
                return resolver->resolve(nullptr);
            std::uint64_t rid;
            {
                std::lock_guard lock(service->mutex);
                // Ids rise and the map is sorted by id, so begin() is the oldest offer. When the
                // ninth is added, the first goes, and a download with its id then answers "unknown
                // update".
                rid = service->next_rid++;
                service->offered[rid] = **result;
                while (service->offered.size() > 8) // the page keeps only its latest
                    service->offered.erase(service->offered.begin());
            }
            const auto& update = **result;
            resolver->resolve({{"rid", rid},
                               {"version", update.version},
                               {"currentVersion", service->settings.current_version},
                               {"date", update.pub_date.empty() ? shell::Json(nullptr)
                                                                : shell::Json(update.pub_date)},
                               {"body", update.notes.empty() ? shell::Json(nullptr)
                                                             : shell::Json(update.notes)}});
        });
        return true;
    }
    auto rid = id_arg(call.args, "rid");
    if (!rid) {
        resolver->reject(command + " needs the update's id (rid)");
        return true;
    }
    auto channel = id_arg(call.args, "onEvent");
    {
        // The flag is tested and set under one lock, so two commands arriving together cannot both
        // start. Setting it here and not in the task also covers the time the task waits in the
        // pool.
        std::lock_guard lock(service->mutex);
        if (service->busy) {
            resolver->reject("an update is already being downloaded or installed");
            return true;
        }
        service->busy = true;
    }
    call.app.spawn_blocking([service, resolver, command, rid = *rid, channel] {
        // A default Result<void> counts as success, so a plain "install" passes the test below
        // without a download. With "download_and_install" a failed download skips the install.
        Result<void> done;
        if (command != "install")
            done = run_download(*service, rid, channel);
        if (done && command != "download")
            done = run_install(*service, rid);
        {
            // The flag is cleared before the page gets its answer, so a page that sends "install"
            // as soon as "download" resolves is not turned away as busy.
            std::lock_guard lock(service->mutex);
            service->busy = false;
        }
        if (!done)
            resolver->reject(done.error());
        else
            resolver->resolve(nullptr);
    });
    return true;
}

} // namespace

shell::Plugin updater_plugin(std::optional<UpdaterOverride> override_settings) {
    auto service = std::make_shared<UpdaterService>();
    service->override_settings = std::move(override_settings);
    shell::Plugin plugin;
    plugin.name = "updater";
    // Setup has to run before the first command, because the tasks use app and the settings filled
    // here. The App must outlive them, as only a pointer to it is kept.
    plugin.setup = [service](shell::App& app) {
        service->app = &app;
        service->settings = read_settings(app, service->override_settings);
    };
    plugin.invoke = [service](shell::Invocation& call) { return invoke(service, call); };
    return plugin;
}

} // namespace tavrel::services
