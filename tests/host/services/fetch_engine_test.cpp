#include "fetch_engine.hpp"
#include "test_servers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace tavrel::services {
namespace {

using namespace std::chrono_literals;
using testing::HttpServer;
using testing::RawServer;

struct HeadAnswer {
    std::optional<FetchHead> head;
    FetchError error;
};
struct BodyAnswer {
    std::optional<BodyPiece> piece;
    FetchError error;
};

HeadAnswer send(FetchEngine& engine, std::uint64_t rid) {
    std::promise<HeadAnswer> answer;
    engine.send(rid, [&](std::optional<FetchHead> head, FetchError error) {
        answer.set_value({std::move(head), std::move(error)});
    });
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
}

std::future<BodyAnswer> read_async(FetchEngine& engine, std::uint64_t rid) {
    auto answer = std::make_shared<std::promise<BodyAnswer>>();
    engine.read_body(rid, [answer](std::optional<BodyPiece> piece, FetchError error) {
        answer->set_value({std::move(piece), std::move(error)});
    });
    return answer->get_future();
}

BodyAnswer read(FetchEngine& engine, std::uint64_t rid) {
    auto future = read_async(engine, rid);
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
}

// The whole body, or the error that ended it.
std::pair<std::string, std::string> read_all(FetchEngine& engine, std::uint64_t rid) {
    std::string body;
    while (true) {
        auto answer = read(engine, rid);
        if (!answer.piece)
            return {body, answer.error.message};
        body += answer.piece->data;
        if (answer.piece->done)
            return {body, ""};
    }
}

std::uint64_t create(FetchEngine& engine, FetchRequest request) {
    auto created = engine.create(std::move(request));
    EXPECT_TRUE(created) << created.error();
    return created.value_or(0u);
}

std::string header(const FetchHead& head, const std::string& name) {
    for (const auto& [n, v] : head.headers)
        if (n == name)
            return v;
    return {};
}

class FetchEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tavrel-fetch-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        server.server.Get("/redirect", [](const auto&, auto& res) {
            res.status = 302;
            res.set_header("Location", "/final");
        });
        server.server.Get("/final", [](const auto&, auto& res) {
            res.set_header("X-Final", "yes");
            res.set_content("final", "text/plain");
        });
        server.server.Post("/echo", [](const httplib::Request& req, auto& res) {
            res.status = 201;
            res.set_content(req.method + " " + req.get_header_value("X-Token") + " " + req.body,
                            "text/plain");
        });
        server.server.Get("/set-cookie", [](const auto&, auto& res) {
            res.set_header("Set-Cookie", "session=abc123; Max-Age=3600; Path=/");
            res.set_content("ok", "text/plain");
        });
        server.server.Get("/cookie", [](const httplib::Request& req, auto& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        server.server.Get("/stream", [this](const auto&, httplib::Response& res) {
            res.set_header("Content-Type", "text/event-stream");
            res.set_chunked_content_provider("text/event-stream",
                                             [this](size_t offset, httplib::DataSink& sink) {
                                                 if (offset == 0) {
                                                     sink.write("data: one\n\n", 11);
                                                 } else {
                                                     second_piece.get_future().wait_for(10s);
                                                     sink.write("data: two\n\n", 11);
                                                     sink.done();
                                                 }
                                                 return true;
                                             });
        });
        server.server.Get("/hang", [this](const auto&, auto& res) {
            release_hang.get_future().wait_for(10s);
            res.set_content("late", "text/plain");
        });
        server.start();
    }
    void TearDown() override {
        release_hang.set_value();
        if (!second_sent)
            second_piece.set_value();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    HttpServer server;
    std::promise<void> second_piece;
    bool second_sent = false;
    std::promise<void> release_hang;
};

TEST_F(FetchEngineTest, StreamsTheHeadFirstThenEachPieceAsItArrives) {
    FetchEngine engine({});
    auto rid = create(engine, {.url = server.url("/stream")});
    auto head = send(engine, rid);
    ASSERT_TRUE(head.head) << head.error.message;
    EXPECT_EQ(head.head->status, 200);
    EXPECT_EQ(head.head->status_text, "OK");
    EXPECT_EQ(header(*head.head, "Content-Type"), "text/event-stream");

    auto first = read(engine, rid);
    ASSERT_TRUE(first.piece);
    EXPECT_EQ(first.piece->data, "data: one\n\n");
    EXPECT_FALSE(first.piece->done);

    // The second piece is not sent yet: the read waits for it.
    auto pending = read_async(engine, rid);
    EXPECT_EQ(pending.wait_for(200ms), std::future_status::timeout);
    second_sent = true;
    second_piece.set_value();
    auto second = pending.get();
    ASSERT_TRUE(second.piece);
    std::string rest = second.piece->data;
    if (!second.piece->done) {
        auto [more, error] = read_all(engine, rid);
        EXPECT_EQ(error, "");
        rest += more;
    }
    EXPECT_EQ(rest, "data: two\n\n");
    EXPECT_EQ(engine.open_transfers(), 0u);
}

TEST_F(FetchEngineTest, FollowsRedirectsAndReportsTheFinalAddress) {
    FetchEngine engine({});
    auto rid = create(engine, {.url = server.url("/redirect")});
    auto head = send(engine, rid);
    ASSERT_TRUE(head.head) << head.error.message;
    EXPECT_EQ(head.head->status, 200);
    EXPECT_EQ(head.head->url, server.url("/final"));
    EXPECT_EQ(header(*head.head, "X-Final"), "yes");
    EXPECT_EQ(read_all(engine, rid).first, "final");

    // Without following, the redirect itself is the answer.
    rid = create(engine, {.url = server.url("/redirect"), .max_redirects = 0});
    head = send(engine, rid);
    ASSERT_TRUE(head.head);
    EXPECT_EQ(head.head->status, 302);
    EXPECT_EQ(header(*head.head, "Location"), "/final");
}

TEST_F(FetchEngineTest, SendsMethodHeadersAndBodyUnchanged) {
    FetchEngine engine({});
    auto rid = create(engine, {.method = "POST",
                               .url = server.url("/echo"),
                               .headers = {{"X-Token", "Bearer t"}, {"Content-Type", "text/plain"}},
                               .body = std::string("{\"a\":1}")});
    auto head = send(engine, rid);
    ASSERT_TRUE(head.head) << head.error.message;
    EXPECT_EQ(head.head->status, 201);
    EXPECT_EQ(read_all(engine, rid).first, "POST Bearer t {\"a\":1}");
}

TEST_F(FetchEngineTest, RefusesBadRequestsBeforeAnyTransfer) {
    FetchEngine engine(
        {.admit = [](const std::string& url) { return url.find("denied") == url.npos; }});
    struct Case {
        FetchRequest request;
        const char* error;
    };
    const Case cases[] = {
        {{.url = "ftp://127.0.0.1/file"}, "only http and https"},
        {{.url = "file:///etc/passwd"}, "only http and https"},
        {{.url = server.url("/denied")}, "scope"},
        {{.method = "GE T", .url = server.url("/final")}, "method"},
        {{.url = server.url("/final"), .headers = {{"X-A", "1\r\nX-Injected: 1"}}}, "line break"},
        {{.url = server.url("/final"), .headers = {{"Bad Name", "1"}}}, "header name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto created = engine.create(c.request);
        EXPECT_FALSE(created);
        EXPECT_NE(created.error().find(c.error), std::string::npos) << created.error();
    }
}

TEST_F(FetchEngineTest, CancelRejectsWaitingCallsAsAborted) {
    FetchEngine engine({});
    auto rid = create(engine, {.url = server.url("/hang")});
    std::promise<HeadAnswer> answer;
    engine.send(rid, [&](std::optional<FetchHead> head, FetchError error) {
        answer.set_value({std::move(head), std::move(error)});
    });
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(200ms), std::future_status::timeout);
    engine.cancel(rid);
    ASSERT_EQ(future.wait_for(1s), std::future_status::ready);
    auto head = future.get();
    EXPECT_FALSE(head.head);
    EXPECT_TRUE(head.error.aborted);
    EXPECT_EQ(engine.open_transfers(), 0u);
    // The id is gone.
    auto late = read(engine, rid);
    EXPECT_FALSE(late.piece);
    EXPECT_FALSE(late.error.aborted);
}

TEST_F(FetchEngineTest, CancelDuringTheBodyRejectsTheRead) {
    FetchEngine engine({});
    auto rid = create(engine, {.url = server.url("/stream")});
    ASSERT_TRUE(send(engine, rid).head);
    ASSERT_TRUE(read(engine, rid).piece);
    auto pending = read_async(engine, rid);
    engine.cancel(rid);
    ASSERT_EQ(pending.wait_for(1s), std::future_status::ready);
    auto answer = pending.get();
    EXPECT_FALSE(answer.piece);
    EXPECT_TRUE(answer.error.aborted);
}

TEST_F(FetchEngineTest, KeepsCookiesInOneFileAcrossRuns) {
    const auto jar = dir / "data" / "http-cookies.txt";
    {
        FetchEngine engine({.cookie_file = jar});
        auto rid = create(engine, {.url = server.url("/set-cookie")});
        ASSERT_TRUE(send(engine, rid).head);
        read_all(engine, rid);
    }
    ASSERT_TRUE(std::filesystem::exists(jar));
    auto perms = std::filesystem::status(jar).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    FetchEngine engine({.cookie_file = jar});
    auto rid = create(engine, {.url = server.url("/cookie")});
    ASSERT_TRUE(send(engine, rid).head);
    EXPECT_EQ(read_all(engine, rid).first, "session=abc123");
}

TEST(FetchEngineFailures, BodyCutShortOrResetIsAnErrorNotAnEnd) {
    RawServer short_body([](int fd) {
        RawServer::send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
        ::close(fd);
    });
    RawServer short_chunks([](int fd) {
        RawServer::send_text(fd,
                             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
        ::close(fd);
    });
    RawServer reset([](int fd) {
        RawServer::send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
        std::this_thread::sleep_for(50ms);
        RawServer::reset(fd);
    });
    FetchEngine engine({});
    for (auto* server : {&short_body, &short_chunks, &reset}) {
        auto rid = create(engine, {.url = server->url("/")});
        auto head = send(engine, rid);
        ASSERT_TRUE(head.head) << head.error.message;
        auto [body, error] = read_all(engine, rid);
        EXPECT_FALSE(error.empty()) << "ended cleanly after " << body;
    }
}

TEST(FetchEngineFailures, ErrorTextsTellTheKindsApart) {
    RawServer silent([](int fd) {
        std::this_thread::sleep_for(1500ms);
        ::close(fd);
    });
    struct Case {
        FetchRequest request;
        const char* word;
        bool lookup; // a name-resolution failure
    };
    // A host name may hold the words that mark lookup failures; other kinds
    // must not pick them up from it ("*.localhost" is the loopback).
    const std::string named_host = "http://dns-name.localhost:";
    const Case cases[] = {
        {{.url = "http://tavrel-test.invalid/"}, "dns", true},
        {{.url = "http://127.0.0.1:" + std::to_string(testing::closed_port()) + "/"},
         "refused",
         false},
        {{.url = named_host + std::to_string(testing::closed_port()) + "/"}, "refused", false},
        {{.url = silent.url("/"), .timeout_ms = 300}, "timed out", false},
        {{.url = "https://127.0.0.1:" + std::to_string(silent.port) + "/", .timeout_ms = 300},
         "timed out",
         false},
    };
    FetchEngine engine({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.url);
        auto rid = create(engine, c.request);
        auto head = send(engine, rid);
        ASSERT_FALSE(head.head);
        const std::string text = head.error.message;
        EXPECT_NE(text.find(c.word), std::string::npos) << text;
        if (!c.lookup) {
            std::string lower = text;
            for (auto& ch : lower)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            for (const char* other : {"dns", "resolve", "not known", "enotfound", "name"})
                EXPECT_EQ(lower.find(other), std::string::npos) << text;
        }
    }
}

TEST(FetchEngineFailures, TlsFailuresSayTlsAndNothingElse) {
    // A plain-text server answering a TLS hello fails the handshake.
    RawServer plain([](int fd) {
        RawServer::send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
        ::close(fd);
    });
    FetchEngine engine({});
    auto rid = create(engine, {.url = "https://127.0.0.1:" + std::to_string(plain.port) + "/"});
    auto head = send(engine, rid);
    ASSERT_FALSE(head.head);
    const auto& text = head.error.message;
    EXPECT_NE(text.find("tls"), std::string::npos) << text;
    for (const char* other : {"dns", "name", "connect", "refused", "time"})
        EXPECT_EQ(text.find(other), std::string::npos) << text;
}

} // namespace
} // namespace tavrel::services
