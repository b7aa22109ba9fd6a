// SPDX-License-Identifier: MIT
// The HTTP client over real HTTP on loopback: answers reach the main thread in a later
// frame, failures carry their status, the limits hold, and a slow service never holds
// up a frame.
#include "engine/http.h"
#include "engine/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/loopback.h"
#include "tests/support/quiet_engine.h"

using namespace engine;
using zbtest::Loopback;

namespace {

// Where a handler leaves what it heard. It must outlive its request, since into() holds a
// reference to it.
struct Received {
    bool done = false;
    HttpAnswer answer;
    std::thread::id thread;
};

// Makes a handler that copies the answer into r and notes the thread it ran on. The test reads
// that back to tell whether the answer came through its own thread.
HttpClient::Handler into(Received& r) {
    return [&r](const HttpAnswer& a) {
        r.done = true;
        r.answer = a;
        r.thread = std::this_thread::get_id();
    };
}

// Drives a client that has no engine around it. Handlers run inside pump() on this thread, which
// is why a plain bool is enough and why done is taken by reference: the handler changes it while
// this loop looks on. Returns true without pumping if done is already set, and false once the time
// is up, so callers wrap it in ASSERT_TRUE before they read the answer.
bool pumpUntil(HttpClient& http, const bool& done, double seconds = 10.0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done) {
        if (std::chrono::steady_clock::now() > until) return false;
        http.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

TEST(Http, AnswerArrivesOnTheMainThreadInALaterFrame) {
    Loopback server([](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.method + " " + req.path, "text/plain");
    });
    Engine e(quiet());
    e.setHttp(makeCurlHttpClient());
    Received r;
    bool sentInFrame = false;
    std::uint64_t sentFrame = 0, answerFrame = 0;
    e.frame();
    // Wraps the handler from into() to note the frame count as well. Compared with the count taken
    // right after send(), it shows that the answer came in a later frame.
    e.http().send(httpGet(server.url("/hello")), [&](const HttpAnswer& a) {
        into(r)(a);
        answerFrame = e.time().drawnFrames;
    });
    sentFrame = e.time().drawnFrames;
    // Taken before any further frame: it could be true only if send() had run the handler itself.
    sentInFrame = r.done;
    // Even an answer that is already in must wait for the next frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(r.done);
    ASSERT_TRUE(zbtest::framesUntil(e, [&] { return r.done; }));
    EXPECT_FALSE(sentInFrame);
    EXPECT_GT(answerFrame, sentFrame);
    EXPECT_EQ(r.thread, std::this_thread::get_id());
    EXPECT_TRUE(r.answer.ok());
    EXPECT_EQ(r.answer.status, 200);
    EXPECT_EQ(r.answer.body, "GET /hello");
    // An answered request no longer counts as pending.
    EXPECT_EQ(e.http().pending(), 0u);
}

TEST(Http, FormAndJsonPostsSendTheirBodiesExactly) {
    // The server calls its handler on threads of its own, so the two lists need a lock there. The
    // test reads them once both answers are in, and each entry is made before its answer is sent.
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> seen;  // content type, body
    std::vector<std::pair<std::string, std::string>> params;
    Loopback server([&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        seen.emplace_back(req.get_header_value("Content-Type"), req.body);
        // The server's own parser fills params from a form body. That gives a second opinion on
        // the encoding, next to the comparison of the raw bytes.
        if (req.get_header_value("Content-Type") == "application/x-www-form-urlencoded")
            for (auto& [k, v] : req.params) params.emplace_back(k, v);
        res.set_content("ok", "text/plain");
    });
    auto http = makeCurlHttpClient();
    Received a, b;
    // The values hold what would break a naive form body: & and = would split the pair, a bare +
    // would be read as a space, and à is two bytes, C3 83, each escaped by itself.
    http->send(formPost(server.url("/form"), {{"api_key", "k&=1"}, {"username", "JOÃO DA SILVA+"}, {"score", "11110"}}),
               into(a));
    // Waiting here before the second send fixes the order of the entries in seen.
    ASSERT_TRUE(pumpUntil(*http, a.done));
    http->send(jsonPost(server.url("/json"), R"({"name": "A\"B", "score": 1})"), into(b));
    ASSERT_TRUE(pumpUntil(*http, b.done));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second, "api_key=k%26%3D1&username=JO%C3%83O+DA+SILVA%2B&score=11110");
    EXPECT_EQ(seen[1].first, "application/json");
    EXPECT_EQ(seen[1].second, R"({"name": "A\"B", "score": 1})");
    // Looking up a missing key in this map gives an empty string, so a lost parameter shows up as
    // a failed comparison.
    std::map<std::string, std::string> got(params.begin(), params.end());
    EXPECT_EQ(got["api_key"], "k&=1");
    EXPECT_EQ(got["username"], "JOÃO DA SILVA+");
    EXPECT_EQ(got["score"], "11110");
}

TEST(Http, StatusesOf400AndAboveAreFailuresThatKeepTheirStatus) {
    Loopback server([](const httplib::Request& req, httplib::Response& res) {
        // The path names the status to send: "/404" without its slash becomes 404.
        res.status = std::atoi(req.path.c_str() + 1);
        res.set_content("body " + req.path.substr(1), "text/plain");
    });
    auto http = makeCurlHttpClient();
    // 399 and 400 stand on either side of the border. The 302 comes without a Location header, so
    // there is nowhere to follow it to, and it counts as a plain success.
    const struct {
        int status;
        bool ok;
    } cases[] = {{200, true}, {201, true}, {302, true}, {399, true}, {400, false}, {401, false}, {404, false},
                 {500, false}, {503, false}};
    for (auto c : cases) {
        Received r;
        http->send(httpGet(server.url("/" + std::to_string(c.status))), into(r));
        ASSERT_TRUE(pumpUntil(*http, r.done)) << c.status;
        EXPECT_EQ(r.answer.ok(), c.ok) << c.status;
        EXPECT_EQ(r.answer.status, c.status);
        // The error text is empty exactly when the answer is ok, so callers may test either one.
        EXPECT_EQ(r.answer.error.empty(), c.ok) << c.status;
    }
}

TEST(Http, NoAnswerIsAFailureWithStatusZero) {
    auto http = makeCurlHttpClient();
    Received refused, badScheme;
    http->send(httpGet("http://127.0.0.1:" + std::to_string(zbtest::closedPort()) + "/x"), into(refused));
    // A scheme other than http or https has to fail like a dead service. If the client opened it,
    // the body would hold the contents of a local file, which the empty body check below rules
    // out.
    http->send(httpGet("file:///etc/hostname"), into(badScheme));
    // Both requests are under way together, and pumping for the first moves the second along too.
    // The order in which they fail does not matter.
    ASSERT_TRUE(pumpUntil(*http, refused.done));
    ASSERT_TRUE(pumpUntil(*http, badScheme.done));
    for (const Received* r : {&refused, &badScheme}) {
        EXPECT_FALSE(r->answer.ok());
        EXPECT_EQ(r->answer.status, 0);
        EXPECT_FALSE(r->answer.error.empty());
        EXPECT_TRUE(r->answer.body.empty());
    }
}

// A service that does not answer is said once a run, by its address alone; one that
// answers, even with an error status, is not "unreachable".
TEST(Http, AnUnreachableServiceIsOneWarningARun) {
    Loopback server([](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    Log log;
    log.setEcho(false);
    // The log is declared before the client that writes to it, so it is destroyed after it.
    auto http = warnOnceWhenUnreachable(makeCurlHttpClient(), log);
    auto warnings = [&log] {
        std::vector<std::string> out;
        for (const LogLine& l : log.history())
            if (l.level == LogLevel::Warning) out.push_back(l.text);
        return out;
    };
    Received answered;
    http->send(httpGet(server.url("/x.json?auth=s3cret")), into(answered));
    ASSERT_TRUE(pumpUntil(*http, answered.done));
    EXPECT_EQ(answered.answer.status, 503);
    EXPECT_TRUE(warnings().empty());

    // The address carries a user and a password, and the request adds a path and a query key, so
    // that the warning can be checked for leaking each of these parts.
    const std::string closed = "http://user:pw@127.0.0.1:" + std::to_string(zbtest::closedPort());
    // All three failures go through one client, since the wrapper remembers what it has already
    // said.
    for (int i = 0; i < 3; ++i) {
        Received refused;
        http->send(httpGet(closed + "/scores.json?auth=s3cret"), into(refused));
        ASSERT_TRUE(pumpUntil(*http, refused.done));
        EXPECT_EQ(refused.answer.status, 0);  // the handler still hears the failure
    }
    const auto said = warnings();
    // Has to be an ASSERT: said[0] is read right after it.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("cannot reach http://127.0.0.1:"), std::string::npos) << said[0];
    for (const char* hidden : {"s3cret", "pw", "scores.json"}) EXPECT_EQ(said[0].find(hidden), std::string::npos) << said[0];
}

TEST(Http, AnswersOverTheSizeCapFail) {
    const std::string big(64 * 1024, 'x');
    Loopback server([&](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/chunked") {
            // No length announced: the cap must bite while the answer streams in.
            res.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
                // This runs after the request handler has returned, so it may use only what
                // outlives that call, such as big. The text goes out as 16 pieces of 4096 bytes,
                // and the cap of 16384 is passed with the fifth, at 20480.
                if (offset >= big.size()) {
                    sink.done();
                } else {
                    sink.write(big.data(), 4096);
                }
                return true;
            });
        } else {
            res.set_content(req.path == "/small" ? std::string(1000, 'y') : big, "text/plain");
        }
    });
    HttpLimits limits;
    // A quarter of the 64 KiB text, yet well above the 1000 bytes of "/small", which shows that
    // the cap lets ordinary answers through.
    limits.maxAnswerBytes = 16 * 1024;
    auto http = makeCurlHttpClient(limits);
    for (const char* path : {"/big", "/chunked", "/small"}) {
        Received r;
        http->send(httpGet(server.url(path)), into(r));
        ASSERT_TRUE(pumpUntil(*http, r.done)) << path;
        const bool small = std::string(path) == "/small";
        EXPECT_EQ(r.answer.ok(), small) << path;
        // Holds for failures as well: whatever is kept of an oversized answer stays within the
        // cap.
        EXPECT_LE(r.answer.body.size(), limits.maxAnswerBytes) << path;
        if (!small) {
            EXPECT_EQ(r.answer.error, "answer too large") << path;
        }
    }
}

TEST(Http, AServiceThatNeverFinishesTimesOut) {
    // Atomic because the test sets it while the server's thread reads it.
    std::atomic<bool> release{false};
    Loopback server([&](const httplib::Request&, httplib::Response& res) {
        // 500 waits of 10 ms hold the answer back for about five seconds. That is longer than the
        // four the test waits below, so an end within that time is the client's own timeout. The
        // bound also lets the handler finish if the test stops before it sets release.
        for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    HttpLimits limits;
    limits.totalTimeoutMs = 300;
    auto http = makeCurlHttpClient(limits);
    Received r;
    http->send(httpGet(server.url("/slow")), into(r));
    ASSERT_TRUE(pumpUntil(*http, r.done, 4.0));
    // Lets the server's handler leave its loop now and not after the rest of its five seconds.
    release = true;
    EXPECT_FALSE(r.answer.ok());
    EXPECT_EQ(r.answer.status, 0);
    EXPECT_FALSE(r.answer.error.empty());
}

// The frame loop goes on at its pace while a request is held open for seconds, and the
// answer still comes.
TEST(Http, AHeldRequestNeverStallsAFrame) {
    std::atomic<bool> release{false};
    Loopback server([&](const httplib::Request&, httplib::Response& res) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content("at last", "text/plain");
    });
    Engine e(quiet());
    e.setHttp(makeCurlHttpClient());
    Received r;
    e.http().send(httpGet(server.url("/held")), into(r));

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto next = start;
    double longest = 0.0;
    int frames = 0;
    while (Clock::now() - start < std::chrono::seconds(2)) {
        auto t0 = Clock::now();
        e.frame();
        // Times the frame alone, without the sleep that follows.
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
        ++frames;
        // The next due time is counted from the last due time and not from now, so small delays do
        // not add up. After a late frame sleep_until() returns at once and the loop catches up.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    EXPECT_FALSE(r.done);
    // 120 frames are due in two seconds; a loaded machine may lose some, a stalled loop
    // would lose them all.
    EXPECT_GE(frames, 90);
    // The count alone would miss a short block, since the loop catches up after one. A single
    // frame held for 0.4 s could still leave more than 90 frames but fails here.
    EXPECT_LT(longest, 0.25);
    // The server's loop has no bound of its own and ends when this is set. The checks above are
    // EXPECTs, which carry on after a failure, so this line is still reached.
    release = true;
    ASSERT_TRUE(zbtest::framesUntil(e, [&] { return r.done; }));
    EXPECT_EQ(r.answer.body, "at last");
}

TEST(Http, CancelledOrOrphanedRequestsNeverRunTheirHandlers) {
    std::atomic<bool> release{false};
    Loopback server([&](const httplib::Request& req, httplib::Response& res) {
        while (!release && req.path == "/held") std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content("x", "text/plain");
    });
    // Declared outside the block so that it outlives the client whose handlers refer to it.
    bool called = false;
    {
        auto http = makeCurlHttpClient();
        HttpRequestId id = http->send(httpGet(server.url("/quick")), [&](const HttpAnswer&) { called = true; });
        // Cancelled before the first pump(), so its handler has had no chance to run.
        http->cancel(id);
        Received later;
        // Shows that the client still works after a cancel, and gives the cancelled answer time to
        // turn up if it were going to.
        http->send(httpGet(server.url("/quick")), into(later));
        ASSERT_TRUE(pumpUntil(*http, later.done));
        EXPECT_FALSE(called);
        // Going away with a request on the wire: no handler, and no wait for the service.
        http->send(httpGet(server.url("/held")), [&](const HttpAnswer&) { called = true; });
        auto t0 = std::chrono::steady_clock::now();
        // Destroys the client while "/held" is still waiting. The service answers only after
        // release is set further down, so a client that waited for it here would not come back in
        // time.
        http.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    }
    // Set once the client is gone: the late answer finds nobody, and called must still be false.
    release = true;
    EXPECT_FALSE(called);
}

TEST(Http, HttpsChecksTheCertificate) {
    namespace fs = std::filesystem;
    // The process id keeps test programs that run side by side out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("zb_tls_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // With -nodes the key is stored without a passphrase, so the server can load it unattended.
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " +
                      (dir / "key.pem").string() + " -out " + (dir / "cert.pem").string() + " >/dev/null 2>&1";
    // A missing or failing openssl skips the test, after removing the folder that was made for it.
    if (std::system(cmd.c_str()) != 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no openssl to make a certificate";
    }
    httplib::SSLServer tls((dir / "cert.pem").string().c_str(), (dir / "key.pem").string().c_str());
    tls.Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    // Binding comes before the thread starts, so the port is known here without waiting for the
    // server.
    int port = tls.bind_to_any_port("127.0.0.1");
    std::thread t([&] { tls.listen_after_bind(); });
    for (int i = 0; i < 5000 && !tls.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto http = makeCurlHttpClient();
    Received r;
    http->send(httpGet("https://127.0.0.1:" + std::to_string(port) + "/"), into(r));
    // Kept in a variable and asserted after the clean-up. An ASSERT here would return with the
    // thread still joinable, and its destructor would then end the whole test program.
    bool arrived = pumpUntil(*http, r.done);
    tls.stop();
    t.join();
    fs::remove_all(dir);
    ASSERT_TRUE(arrived);
    // A self-signed certificate is no proof of who answers: nothing is read from it.
    EXPECT_FALSE(r.answer.ok());
    EXPECT_TRUE(r.answer.body.empty());
}

TEST(Url, EncodingTable) {
    // The two encodings differ in the space alone: %20 in a component, + in a form. Letters
    // outside ASCII are escaped byte by byte, so Ç becomes %C3%87. A % is escaped too, turning
    // "%2F" into "%252F", so that decoding once gives back the text and not a slash.
    const struct {
        const char* text;
        const char* component;
        const char* form;
    } cases[] = {
        {"Scene01", "Scene01", "Scene01"},
        {"a b", "a%20b", "a+b"},
        {"a/b?c#d", "a%2Fb%3Fc%23d", "a%2Fb%3Fc%23d"},
        {"..", "%2E%2E", "%2E%2E"},
        {"%2F", "%252F", "%252F"},
        {"ÇÃO", "%C3%87%C3%83O", "%C3%87%C3%83O"},
        {"x=1&y+z", "x%3D1%26y%2Bz", "x%3D1%26y%2Bz"},
        {"-_~", "-_~", "-_~"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(encodeUriComponent(c.text), c.component) << c.text;
        EXPECT_EQ(formEncode(c.text), c.form) << c.text;
        std::string back;
        ASSERT_TRUE(percentDecode(c.component, back)) << c.text;
        EXPECT_EQ(back, c.text);
        // The last argument makes + read as a space. A real plus was written as %2B, so the two
        // cannot be mixed up.
        ASSERT_TRUE(percentDecode(c.form, back, true)) << c.text;
        EXPECT_EQ(back, c.text);
    }
    // No digits, one digit, a letter that is not hexadecimal, and an escape cut off at the end.
    // Even "a%2", which begins well, must leave the output as it was, so a result may be stored
    // only once the whole text has decoded.
    std::string out = "kept";
    for (const char* broken : {"%", "%4", "%G0", "a%2"}) {
        EXPECT_FALSE(percentDecode(broken, out)) << broken;
        EXPECT_EQ(out, "kept");
    }
}

TEST(Url, RedactedUrlsHoldNoSecret) {
    // Names are decoded, trimmed and compared without regard to case, but printed as they were
    // written: a%75th counts as auth and stays a%75th in the result. The part after # is searched
    // for pairs just like the query. User and password before the host are dropped altogether,
    // without a *** in their place.
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/ranking/.json?print=pretty&auth=S3CR3T", "https://h/ranking/.json?print=pretty&auth=***"},
        {"https://h/.json?auth=S3CR3T", "https://h/.json?auth=***"},
        {"http://u:S3CR3T@h:80/p?x=1", "http://h:80/p?x=1"},
        {"http://h/p?api_key=S3CR3T&board_id=1#auth=S3CR3T", "http://h/p?api_key=***&board_id=1#auth=***"},
        {"http://h/p?a%75th=S3CR3T", "http://h/p?a%75th=***"},
        // Whatever the case, the encoding or the spacing of its name.
        {"/ranking/.json?AUTH=S3CR3T", "/ranking/.json?AUTH=***"},
        {"/ranking/.json?Auth=S3CR3T&print=pretty", "/ranking/.json?Auth=***&print=pretty"},
        {"/ranking/.json?%41%55TH=S3CR3T", "/ranking/.json?%41%55TH=***"},
        {"/ranking/.json?+auth+=S3CR3T", "/ranking/.json?+auth+=***"},
        {"/ranking/.json?au%th=S3CR3T", "/ranking/.json?au%th=***"},
        {"/ranking/.json#&auth=S3CR3T", "/ranking/.json#&auth=***"},
        {"/ranking/.json?x=1#y=2&Api_Key=S3CR3T", "/ranking/.json?x=1#y=2&Api_Key=***"},
        {"http://h/p", "http://h/p"},
        {"http://h/p?print=pretty", "http://h/p?print=pretty"},
    };
    for (auto& [url, redacted] : cases) {
        EXPECT_EQ(redactUrl(url), redacted);
        // Does not lean on the table: it would also catch a secret left in the expected column by
        // mistake.
        EXPECT_EQ(redactUrl(url).find("S3CR3T"), std::string::npos);
    }
}
